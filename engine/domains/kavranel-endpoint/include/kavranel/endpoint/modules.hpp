/*
 * Declares the endpoint modules as kit::Module subclasses over EndpointAlert, each owning its
 * stores, limits and zeroed counters. Sized modules build cache and blocks from one FullSizes, so
 * cache_capacity and map_max stay in step; RansomwareDetector has no sizes and gives its stores
 * literal capacities. Limits and thresholds are default member values, and only ScreenLock and
 * AppControl require constructor arguments.
 */
#pragma once
// The endpoint domain: one light and eleven full-template modules, keeping EndpointAlert records.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/clock.hpp"
#include "kavranel/core/module.hpp"
#include "kavranel/endpoint/alert.hpp"
#include "kavranel/endpoint/tables.hpp"

namespace kavranel::endpoint {

class UsbGuard : public kit::Module<UsbGuard, EndpointAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"usb_cache", 2 * MiB}, kit::Component{"usb_audit", 64 * KiB});
  // One-day retention (86400 seconds) with a 64-entry history; the shaped blocks below are built
  // from these sizes.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 10000,
                                      .retention_secs = 86400};
  UsbGuard();
  ~UsbGuard();

  TextKeyed<PlainRecord> entries;
  TextCache cache{sizes.cache_capacity};
  // text_map_first with Counting shapes the blocks, the same shape FileIntegrity, KernelMonitor,
  // PrivilegeMonitor, ProcessMonitor, RegistryMonitor and AppControl use.
  kit::ShapedBlocks<kit::text_map_first, kit::Counting> blocks{sizes};
  List<std::string> second_text_list;
  List<std::uint8_t> byte_codes;
  std::uint64_t device_limit = 5000;
  // Four counters, zeroed by the empty braces.
  std::uint64_t counters[4] = {};
};

class RansomwareDetector : public kit::Module<RansomwareDetector, EndpointAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"ransomware_detect", 4 * MiB});
  RansomwareDetector();
  ~RansomwareDetector();

  TextKeyed<PlainRecord> entries;
  TextCache cache{50000};
  // A locked bounded map built with a 50000 capacity and a 300-second duration, the same capacity
  // as the cache.
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{50000, std::chrono::seconds(300)};
  List<TextPair> record_list;
  // A set holds one copy of any name given twice, such as ".krab" in ransomware_extensions, while
  // the note_names vector keeps repeats.
  HashSet<std::string> extensions;
  std::vector<std::string> note_names;
  HashSet<std::string> indicator_names;
  // Rename and write thresholds, window, entropy, file count and cooldown are default values that
  // no constructor parameter sets.
  std::uint64_t rename_threshold = 50;
  std::uint64_t write_threshold = 20;
  std::uint64_t window_secs = 30;
  double entropy_threshold = 7.5;
  std::uint64_t min_files = 10;
  std::uint64_t cooldown_secs = 60;
  std::uint64_t history_limit = 5000;
  std::uint64_t counters[3] = {};
};

class ClipboardMonitor : public kit::Module<ClipboardMonitor, EndpointAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"clip_cache", 2 * MiB}, kit::Component{"clip_audit", 256 * KiB});
  // The 1000-entry cache matches queue_limit, though the two are set separately.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 1000, .reducer = reduce::percent_above_half_or_zero, .map_max = 10000};
  ClipboardMonitor();
  ~ClipboardMonitor();

  Queue<PlainRecord> queue;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t queue_limit = 1000;
  std::uint64_t counters[2] = {};
};

class FileIntegrity : public kit::Module<FileIntegrity, EndpointAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"fim_cache", 8 * MiB}, kit::Component{"fim_audit", 256 * KiB});
  // A per_bucket of 10 is set only here and in PrivilegeMonitor and ProcessMonitor.
  static constexpr kit::FullSizes sizes{.cache_capacity = 100000,
                                      .per_bucket = 10,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 100000};
  FileIntegrity();
  ~FileIntegrity();

  TextKeyed<PlainRecord> entries;
  TextCache cache{sizes.cache_capacity};
  kit::ShapedBlocks<kit::text_map_first, kit::Counting> blocks{sizes};
  List<std::string> record_list;
  List<std::string> patterns;
  // file_limit is 10000, a tenth of the 100000 cache and map_max.
  std::uint64_t file_limit = 10000;
  std::uint64_t counters[5] = {};
};

class KernelMonitor : public kit::Module<KernelMonitor, EndpointAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"kern_cache", 2 * MiB}, kit::Component{"kern_audit", 64 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 10000,
                                      .retention_secs = 86400};
  KernelMonitor();
  ~KernelMonitor();

  TextKeyed<PlainRecord> entries;
  TextCache cache{sizes.cache_capacity};
  kit::ShapedBlocks<kit::text_map_first, kit::Counting> blocks{sizes};
  TextSet text_set;
  // module_limit of 5000 is half the 10000 cache capacity.
  std::uint64_t module_limit = 5000;
  std::uint64_t counters[3] = {};
  // Defaults to true, and no constructor argument changes it.
  bool watch_modules = true;
};

class LoginMonitor : public kit::Module<LoginMonitor, EndpointAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"login_cache", 2 * MiB}, kit::Component{"login_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::percent_above_half_or_zero, .map_max = 10000};
  LoginMonitor();
  ~LoginMonitor();

  // Each key maps to a vector of signed 64-bit values rather than a single record, so one key can
  // hold many entries.
  TextKeyed<std::vector<std::int64_t>> entries;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t window_secs = 300;
  std::uint64_t counters[3] = {};
  std::uint32_t failure_limit = 5;
};

class PrivilegeMonitor : public kit::Module<PrivilegeMonitor, EndpointAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"priv_cache", 4 * MiB}, kit::Component{"priv_audit", 128 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 50000,
                                      .per_bucket = 10,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 86400};
  PrivilegeMonitor();
  ~PrivilegeMonitor();

  List<PlainRecord> records;
  TextCache cache{sizes.cache_capacity};
  kit::ShapedBlocks<kit::text_map_first, kit::Counting> blocks{sizes};
  // Each text key maps to a list of texts; group_limit defaults to 10000, while record_limit
  // matches map_max at 50000.
  TextKeyed<std::vector<std::string>> text_groups;
  std::uint64_t record_limit = 50000;
  std::uint64_t group_limit = 10000;
  std::uint64_t counters[4] = {};
};

class ProcessMonitor : public kit::Module<ProcessMonitor, EndpointAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"proc_cache", 8 * MiB}, kit::Component{"proc_audit", 256 * KiB});
  // A retention of 3600 seconds keeps one hour, shorter than the one day used by UsbGuard,
  // KernelMonitor, PrivilegeMonitor and RegistryMonitor.
  static constexpr kit::FullSizes sizes{.cache_capacity = 50000,
                                      .per_bucket = 10,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 3600};
  ProcessMonitor();
  ~ProcessMonitor();

  TextKeyed<PlainRecord> entries;
  TextCache cache{sizes.cache_capacity};
  kit::ShapedBlocks<kit::text_map_first, kit::Counting> blocks{sizes};
  List<std::string> tool_names;
  std::uint64_t process_limit = 10000;
  // 4294967296 bytes is 4 GiB, 2 to the 32nd, which needs the 64-bit type.
  std::uint64_t memory_limit = 4294967296;
  std::uint64_t counters[4] = {};
  // A float percentage, defaulting to 90.
  float cpu_percent_limit = 90.0f;
};

class RegistryMonitor : public kit::Module<RegistryMonitor, EndpointAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"reg_cache", 4 * MiB}, kit::Component{"reg_audit", 128 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 50000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 86400};
  RegistryMonitor();
  ~RegistryMonitor();

  // Entries map a text key to a plain string value.
  TextKeyed<std::string> entries;
  TextCache cache{sizes.cache_capacity};
  kit::ShapedBlocks<kit::text_map_first, kit::Counting> blocks{sizes};
  List<PlainRecord> record_list;
  List<std::string> paths;
  // entry_limit equals map_max at 50000; change_limit is lower at 10000.
  std::uint64_t entry_limit = 50000;
  std::uint64_t change_limit = 10000;
  std::uint64_t counters[2] = {};
};

class ScheduledTasks : public kit::Module<ScheduledTasks, EndpointAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"task_cache", 2 * MiB}, kit::Component{"task_audit", 256 * KiB});
  // A mean_value reducer, with a 10000-entry cache and map_max.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000, .reducer = reduce::mean_value, .map_max = 10000};
  ScheduledTasks();
  ~ScheduledTasks();

  TextKeyed<PlainRecord> entries;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  List<std::string> second_text_list;
  std::uint64_t counters[3] = {};
};

// Records when it was built, read from the wall clock it is given.
class ScreenLock : public kit::Module<ScreenLock, EndpointAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"screen_lock_cache", 1 * MiB},
                                             kit::Component{"screen_lock_audit", 512 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 1000, .reducer = reduce::mean_value, .map_max = 10000};
  // explicit keeps a bare integer from converting to a ScreenLock; the clock defaults to
  // system_now, and passing another WallClock makes started_at come from that clock instead.
  explicit ScreenLock(std::int64_t idle_timeout_secs, WallClock clock = &system_now);
  ~ScreenLock();

  TextCache cache{sizes.cache_capacity};
  std::uint8_t lock_mode = 3;
  std::int64_t idle_timeout_secs;
  // It has no default member initializer, so only the constructor gives it a value.
  std::int64_t started_at;
  bool locked = false;
  // Four values, zeroed like the counters.
  std::uint64_t values[4] = {};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[2] = {};
};

class AppControl : public kit::Module<AppControl, EndpointAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"app_cache", 4 * MiB}, kit::Component{"app_audit", 128 * KiB});
  // Hour-long retention like ProcessMonitor, with a 50000-entry cache and map.
  static constexpr kit::FullSizes sizes{.cache_capacity = 50000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 3600};
  // mode has no default, so every AppControl must be given one; explicit keeps a bare byte from
  // converting to a module.
  explicit AppControl(std::uint8_t mode);
  ~AppControl();

  TextSet text_set;
  List<std::string> leading_text_list;
  TextCache cache{sizes.cache_capacity};
  kit::ShapedBlocks<kit::text_map_first, kit::Counting> blocks{sizes};
  // app_limit defaults to 10000, a fifth of map_max.
  std::uint64_t app_limit = 10000;
  std::uint64_t counters[3] = {};
  std::uint8_t mode;
};

}  // namespace kavranel::endpoint
