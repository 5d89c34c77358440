/*
 * Declares the mobile domain's record types, five full-template modules and a fixed list of rogue
 * store hosts. Each module keys its records by text in TextKeyed maps, sizes its cache from
 * sizes.cache_capacity and keeps a zeroed counter array; four of them also hold Locked<CountMap>
 * tallies. RogueAppStore alone starts with data, because its constructor turns rogue_store_hosts
 * into its hosts set.
 */
#pragma once
// The mobile domain: five full-template modules; the rogue-store module holds the hosts of
// unofficial app stores.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::mobile {

// Stores for sideloaded or jailbroken iOS devices first, then alternative Android stores and APK
// download sites.
inline constexpr std::array<std::string_view, 16> rogue_store_hosts{
    "cydia.saurik.com", "tutuapp.com",   "tweakbox.app",  "appvalley.vip", "ignition.fun", "iosgods.com",
    "altstore.io",      "apkpure.com",   "aptoide.com",   "apkmirror.com", "uptodown.com", "mobogenie.com",
    "9apps.com",        "apkmonk.com",   "happymod.com",  "acmarket.net"};

// Five text fields and four text lists describe one app; timestamp and risk start at zero until
// set.
struct AppRecord {
  std::string package, name, version, installer, signer;
  std::vector<std::string> granted, denied, requested, dangerous;
  std::int64_t timestamp = 0;
  double risk = 0.0;
};
// One permission's three text fields, three lists of app texts, and a count that starts at zero.
struct PermissionRecord {
  std::string permission, group, level;
  std::vector<std::string> apps, granted_to, denied_to;
  std::uint64_t count = 0;
};
// A mobile-side flow keyed by app and host texts; it is a different type from network::FlowRecord,
// which lives in another namespace and uses addresses and ports.
struct FlowRecord {
  std::string app, host;
  std::uint64_t bytes_in = 0, bytes_out = 0;
  std::int64_t timestamp = 0;
};
// compliant starts true, so a device reads as compliant until it is set false; violations starts
// empty.
struct DeviceRecord {
  std::string id, model, os, os_version, owner, policy;
  std::vector<std::string> violations;
  std::int64_t timestamp = 0;
  bool compliant = true;
};
struct InstallRecord {
  std::string app, store, source;
  std::int64_t timestamp = 0;
};
// apps is a HashSet, so an app added twice is held once, while count is a separate counter that
// the set's size does not update.
struct StoreRecord {
  std::string host;
  HashSet<std::string> apps;
  std::uint64_t count = 0;
};
struct SimRecord {
  std::string number, carrier, iccid, imsi, device;
  std::int64_t timestamp = 0;
};
// Change history for one number: each change pairs a text with an int64 timestamp, and count
// starts at zero.
struct SimHistory {
  std::string number;
  std::vector<std::pair<std::string, std::int64_t>> changes;
  std::uint64_t count = 0;
};

class AppPermissions : public kit::Module<AppPermissions> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"perm_audit_cache", 4 * MiB}, kit::Component{"perm_audit_log", 2 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000, .reducer = reduce::mean_value, .map_max = 20000};
  AppPermissions();
  ~AppPermissions();

  TextKeyed<AppRecord> apps;
  TextKeyed<PermissionRecord> permissions;
  // The only mobile cache that maps a text to a list of texts; TrafficMonitor, MdmLite and
  // RogueAppStore cache one uint64 per text, and SimSwapDetect uses a TextCache.
  TieredCache<std::string, std::vector<std::string>> cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  Locked<CountMap> counts;
  std::uint64_t counters[8] = {};
};

class TrafficMonitor : public kit::Module<TrafficMonitor> {
 public:
  // The only mobile budget with a KiB-sized component: 4 MiB plus 256 KiB.
  static constexpr auto budget = kit::budget(kit::Component{"mobile_traffic_cache", 4 * MiB},
                                             kit::Component{"mobile_traffic_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000, .reducer = reduce::mean_value, .map_max = 10000};
  TrafficMonitor();
  ~TrafficMonitor();

  TextKeyed<FlowRecord> flows;
  TieredCache<std::string, std::uint64_t> cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[2] = {};
};

class MdmLite : public kit::Module<MdmLite> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"mdm_cache", 4 * MiB}, kit::Component{"mdm_audit", 2 * MiB});
  // MdmLite reduces with mean_or_hundred; the other four mobile modules use mean_value.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000, .reducer = reduce::mean_or_hundred, .map_max = 20000};
  MdmLite();
  ~MdmLite();

  TextKeyed<DeviceRecord> devices;
  Locked<CountMap> counts_1;
  TieredCache<std::string, std::uint64_t> cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  Locked<CountMap> counts_2;
  std::uint64_t counters[10] = {};
};

class RogueAppStore : public kit::Module<RogueAppStore> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"rogue_cache", 2 * MiB}, kit::Component{"rogue_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000, .reducer = reduce::mean_value, .map_max = 20000};
  RogueAppStore();
  ~RogueAppStore();

  // Filled at construction from rogue_store_hosts; every other member starts empty.
  TextSet hosts;
  List<InstallRecord> installs;
  TextKeyed<StoreRecord> stores;
  Locked<CountMap> counts;
  TieredCache<std::string, std::uint64_t> cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[5] = {};
};

class SimSwapDetect : public kit::Module<SimSwapDetect> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"simswap_cache", 2 * MiB}, kit::Component{"simswap_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000, .reducer = reduce::mean_value, .map_max = 20000};
  SimSwapDetect();
  ~SimSwapDetect();

  TextKeyed<SimRecord> sims;
  TextKeyed<SimHistory> histories;
  Locked<CountMap> counts;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[7] = {};
};

}  // namespace kavranel::mobile
