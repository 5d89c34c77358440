/*
 * Declares the decoy and canary record structs and the six modules that keep them. Each module
 * holds a keyed map or list of those records, a PlainCache of 10000 and two zeroed counters.
 * AttackerProfiler instead lays out the full template's parts by hand: buckets, a sample window, a
 * counting history, row and text tables, a bounded map with retention, and audit state. All of
 * these are sized from its static FullSizes.
 */
#pragma once
// The deception domain: five light-template modules and the full-template Attacker Profiler, no
// tables. Only the DNS Canary and the Honey File take part in the budget; the other four keep an
// empty cache name and no registry handle.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::deception {

struct CanaryRecord {
  std::string hostname;
  std::string token;
  std::string resolver;
  std::optional<std::string> last_client;
  std::int64_t created = 0;
  std::int64_t last_hit = 0;
  std::uint64_t hits = 0;
};

struct HoneyFileRecord {
  std::string path;
  std::string marker;
  std::optional<std::string> last_accessor;
  std::int64_t planted = 0;
  std::uint64_t accesses = 0;
};

struct AttackerProfile {
  std::string alias;
  std::vector<std::string> addresses;
  std::vector<std::string> techniques;
  std::vector<std::string> tools;
  std::uint64_t sightings = 0;
  std::int64_t first_seen = 0;
  std::int64_t last_seen = 0;
  double score = 0.0;
};

struct DecoyHost {
  std::string name;
  std::string address;
  std::vector<std::string> services;
  std::int64_t deployed = 0;
  std::uint64_t probes = 0;
};

struct DecoySegment {
  std::vector<std::uint16_t> ports;
  std::vector<std::string> hosts;
  std::uint64_t contacts = 0;
  std::int64_t last_contact = 0;
};

struct TokenRecord {
  std::string kind;
  std::string value;
  std::int64_t issued = 0;
  std::uint64_t uses = 0;
};

struct TokenUse {
  std::string token;
  std::string source;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
};

struct Honeypot {
  std::uint64_t id = 0;
  std::string name;
  std::string kind;
  std::vector<std::string> services;
  std::uint64_t sessions = 0;
  std::int64_t started = 0;
};

struct HoneypotSession {
  std::string source;
  std::vector<std::string> commands;
  std::int64_t started = 0;
  std::uint64_t bytes = 0;
};

// The Attacker Profiler's history state: the count of values seen, and a second number beside it.
struct CountPair {
  std::uint64_t counted = 0;
  // count_values never writes this, so it keeps its initial value.
  std::uint64_t other = 0;
  // Compares both numbers, so two states with equal counts but a different other are unequal.
  friend bool operator==(const CountPair&, const CountPair&) = default;
};
using CountingHistory = SmoothedHistory<std::uint64_t, CountPair>;

// Adds the number of values in the run to the first number (wrapping); the values are not read.
inline void count_values(CountPair& state, std::span<const std::uint64_t> run) {
  // Only counted is passed on. A run of 5 values after 10 leaves counted at 15 and other
  // unchanged.
  smooth::count_values<std::uint64_t>(state.counted, run);
}

class DnsCanary : public kit::Module<DnsCanary> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dns_canary", 2 * MiB});
  static constexpr std::uint64_t cache_capacity = 10000;
  DnsCanary();
  ~DnsCanary();

  TextKeyed<CanaryRecord> keyed_records;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

class HoneyFile : public kit::Module<HoneyFile> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"honey_file", 1 * MiB});
  static constexpr std::uint64_t cache_capacity = 10000;
  HoneyFile();
  ~HoneyFile();

  TextKeyed<HoneyFileRecord> keyed_records;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

// The full template in an order of its own, with a counting history; no budget step.
class AttackerProfiler : public kit::Module<AttackerProfiler> {
 public:
  // retention_secs 86400 is one day, and tracked takes it through kit::retention_of.
  // history_capacity 64 bounds the counting history.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 86400};
  AttackerProfiler();
  ~AttackerProfiler();

  TextKeyed<AttackerProfile> keyed_records;
  // Declared before cache, whereas the light modules put their counters last. Every member size
  // comes from static values, so this order changes nothing in construction.
  std::uint64_t counters[2] = {};
  PlainCache cache{sizes.cache_capacity};
  // bucket_count, per_bucket and window_capacity are not set in sizes, so the FullSizes defaults
  // apply.
  Locked<BucketRing<NumericRecord>> buckets{sizes.bucket_count, sizes.per_bucket};
  Locked<SampleWindow<>> samples{sizes.window_capacity, sizes.reducer};
  // count_values is the state update, so each run only adds to CountPair::counted.
  Locked<CountingHistory> history{sizes.history_capacity, &count_values};
  Locked<RowTable> rows;
  Locked<TextMap> lookup;
  // Holds at most map_max, 50000 entries.
  Locked<BoundedMap<std::string, NumericRecord>> tracked{sizes.map_max, kit::retention_of(sizes)};
  Locked<AuditState> audit;
  List<std::string> texts;
};

class DecoyNetwork : public kit::Module<DecoyNetwork> {
 public:
  static constexpr std::uint64_t cache_capacity = 10000;
  DecoyNetwork();
  ~DecoyNetwork();

  List<DecoyHost> record_list;
  TextKeyed<DecoySegment> keyed_records;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

class HoneyToken : public kit::Module<HoneyToken> {
 public:
  static constexpr std::uint64_t cache_capacity = 10000;
  HoneyToken();
  ~HoneyToken();

  TextKeyed<TokenRecord> keyed_records;
  List<TokenUse> record_list;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

class HoneypotManager : public kit::Module<HoneypotManager> {
 public:
  static constexpr std::uint64_t cache_capacity = 10000;
  HoneypotManager();
  ~HoneypotManager();

  TextKeyed<Honeypot> keyed_records;
  TextKeyed<HoneypotSession> keyed_records_2;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

}  // namespace kavranel::deception
