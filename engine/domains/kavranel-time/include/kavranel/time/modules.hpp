/*
 * Declares three clock-checking module types and the record structs that their text-keyed maps and
 * list hold. Each module pairs its records with a cache and a fixed counters array. NtpIntegrity
 * sizes its cache from its own constant, while the other two build their cache and their TextFull
 * block from one FullSizes setting, with ewma_smooth.
 */
#pragma once
// The time security domain: one light-template module and two full-template modules, no tables.

#include <cstdint>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::time {

struct NtpServerRecord {
  std::string server;
  std::string reference_id;
  std::int64_t last_sync = 0;
  double offset_ms = 0.0;
  std::uint64_t stratum = 0;
};

struct TimestampFigures {
  std::uint64_t checked = 0;
  std::uint64_t rejected = 0;
  double max_skew_secs = 0.0;
};

struct TimestampCheck {
  std::string source;
  std::int64_t claimed = 0;
  std::int64_t observed = 0;
  double skew_secs = 0.0;
};

struct NtpPeer {
  std::string address;
  std::string reference_id;
  std::string mode;
  std::string status;
  double offset_ms = 0.0;
  double delay_ms = 0.0;
  std::uint64_t stratum = 0;
};

struct NtpSampleSeries {
  std::string source;
  std::vector<std::uint64_t> offsets;
  std::int64_t last_sample = 0;
  double jitter_ms = 0.0;
};

class NtpIntegrity : public kit::Module<NtpIntegrity> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"ntp_integrity", 1 * MiB});
  // The only size NtpIntegrity has: 1000 cache entries, set here rather than through a FullSizes
  // setting.
  static constexpr std::uint64_t cache_capacity = 1000;
  NtpIntegrity();
  ~NtpIntegrity();

  TextKeyed<NtpServerRecord> keyed_records;
  PlainCache cache{cache_capacity};
  // The empty braces zero-fill the counters; NtpIntegrity keeps two, TimestampValidator eight and
  // NtpMonitor eleven.
  std::uint64_t counters[2] = {};
};

class TimestampValidator : public kit::Module<TimestampValidator> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"tsval_cache", 2 * MiB}, kit::Component{"tsval_audit", 2 * MiB});
  // One setting sizes both the cache and the blocks map, so editing cache_capacity or map_max here
  // changes both members.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::mean_value, .history_capacity = 128, .map_max = 20000};
  // The size is kept as a setting only; the cache and the tracked map keep their own sizes.
  explicit TimestampValidator(std::uint64_t size);
  ~TimestampValidator();

  TextKeyed<TimestampFigures> keyed_values;
  List<TimestampCheck> record_list;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<1>> blocks{sizes, smooth::ewma_smooth};
  std::uint64_t size_limit;
  std::uint64_t counters[8] = {};
};

class NtpMonitor : public kit::Module<NtpMonitor> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"ntp_cache", 2 * MiB}, kit::Component{"ntp_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::mean_or_hundred, .history_capacity = 128, .map_max = 20000};
  NtpMonitor();
  ~NtpMonitor();

  TextKeyed<NtpPeer> keyed_records;
  TextKeyed<NtpSampleSeries> keyed_number_lists;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<TextListRecord> blocks{sizes, smooth::ewma_smooth};
  std::uint64_t counters[11] = {};
};

}  // namespace kavranel::time
