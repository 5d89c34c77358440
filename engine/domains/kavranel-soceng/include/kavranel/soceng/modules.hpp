/*
 * Declares the social-engineering modules as kit::Module types whose caches, maps and blocks are
 * set up by member initialisers. Five of them share one shape: a FullSizes value whose
 * cache_capacity sizes a TextCache and whose whole value builds PairFull blocks. DeepfakeDetector
 * instead builds its Locked containers from its own constants. Counters are zeroed arrays.
 */
#pragma once
// The social-engineering domain: six modules without tables. Deepfake Detector keeps its own
// layout, with a ring of recent analyses.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::soceng {

// Four texts per campaign, stored in PhishingSimulator's campaigns map.
struct CampaignRecord {
  std::string name, template_id, sender, landing_page;
};

class OsintMonitor : public kit::Module<OsintMonitor> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"osint_cache", 4 * MiB}, kit::Component{"osint_audit", 256 * KiB});
  // Uses percent_above_0_8, where ImpersonationDetector and PretextingDetect use
  // percent_above_half_default_0.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000, .reducer = reduce::percent_above_0_8, .map_max = 10000};
  OsintMonitor();
  ~OsintMonitor();

  List<TextTriple> entries;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class DeepfakeDetector : public kit::Module<DeepfakeDetector> {
 public:
  // The only soceng budget with three components, 10 MiB in all.
  static constexpr auto budget =
      kit::budget(kit::Component{"deepfake_sigs", 4 * MiB}, kit::Component{"deepfake_analyses", 4 * MiB},
                  kit::Component{"deepfake_codec", 2 * MiB});
  static constexpr std::uint64_t cache_capacity = 20000;
  // ring_capacity and ring_window are passed together to ring below, so changing them here resizes
  // that ring.
  static constexpr std::uint64_t ring_capacity = 128;
  static constexpr std::uint64_t ring_window = 12;
  DeepfakeDetector();
  ~DeepfakeDetector();

  TextCache cache{cache_capacity};
  Locked<BucketRing<NumericRecord>> buckets{6u, 64u};
  Locked<SampleWindow<>> window{2048u, reduce::mean_value};
  Locked<RingBuffer<NumericRecord>> ring{ring_capacity, ring_window};
  Locked<FloatHistory> history{64u, &smooth::slow_ewma_smooth};
  Locked<RowTable> rows;
  // records is given a bound of 10000, half of the 20000 cache_capacity.
  Locked<BoundedMap<std::string, PlainRecord>> records{10000u};
  List<PlainRecord> analyses;
  TextKeyed<std::string> map_1, map_2;
  std::uint64_t counters[4] = {};
};

class AwarenessTracker : public kit::Module<AwarenessTracker> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"awareness_cache", 2 * MiB}, kit::Component{"awareness_audit", 1 * MiB});
  // map_max of 20000 is twice the cache's 10000; this is the only module here using
  // percent_at_least_70.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_at_least_70, .map_max = 20000};
  AwarenessTracker();
  ~AwarenessTracker();

  TextKeyed<std::pair<std::string, std::vector<PlainRecord>>> map_1;
  TextKeyed<std::string> map_2;
  Locked<HashMap<std::uint64_t, NumericRecord>> map_3;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[3] = {};
};

class ImpersonationDetector : public kit::Module<ImpersonationDetector> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"impersonation_cache", 2 * MiB},
                                             kit::Component{"impersonation_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  ImpersonationDetector();
  ~ImpersonationDetector();

  TextKeyed<std::string> map_1;
  List<TextTriple> entries;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class PhishingSimulator : public kit::Module<PhishingSimulator> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"sim_campaigns", 2 * MiB}, kit::Component{"sim_audit", 2 * MiB});
  // The only soceng FullSizes with a window_capacity, 2048, and the only one whose reducer is
  // mean_value.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 5000, .window_capacity = 2048, .reducer = reduce::mean_value, .map_max = 10000};
  PhishingSimulator();
  ~PhishingSimulator();

  TextKeyed<CampaignRecord> campaigns;
  TextKeyed<TextPair> targets;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  // results is declared after blocks, so it is built after them and destroyed before them.
  TextKeyed<std::string> results;
  std::uint64_t counters[5] = {};
};

class PretextingDetect : public kit::Module<PretextingDetect> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"pretext_cache", 2 * MiB}, kit::Component{"pretext_audit", 1 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  PretextingDetect();
  ~PretextingDetect();

  // text_set is default constructed, and the defaulted constructor adds nothing to it.
  TextSet text_set;
  List<TextTriple> entries;
  TextKeyed<std::string> map_1;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

}  // namespace kavranel::soceng
