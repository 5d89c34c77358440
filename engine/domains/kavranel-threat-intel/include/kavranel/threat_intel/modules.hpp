#pragma once
// The Threat Intelligence domain.

#include <cstdint>

#include "kavranel/core/module.hpp"

namespace kavranel::threat_intel {

class StixParser : public kit::Module<StixParser> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"stix_parser", 4 * MiB});
  StixParser();
  ~StixParser();
};

class EnrichmentEngine : public kit::Module<EnrichmentEngine> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"enrichment_engine", 8 * MiB});
  EnrichmentEngine();
  ~EnrichmentEngine();
};

class FeedManager : public kit::Module<FeedManager> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"feed_cache", 4 * MiB}, kit::Component{"feed_audit", 256 * KiB});
  FeedManager();
  ~FeedManager();
};

class IocStore : public kit::Module<IocStore> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"ioc_cache", 32 * MiB}, kit::Component{"ioc_audit", 2 * MiB});
  IocStore();
  ~IocStore();
};

class ReputationEngine : public kit::Module<ReputationEngine> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"rep_cache", 16 * MiB}, kit::Component{"rep_audit", 4 * MiB});
  ReputationEngine();
  ~ReputationEngine();
};

class SharingHub : public kit::Module<SharingHub> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"sharing_hub", 2 * MiB});
  SharingHub();
  ~SharingHub();
};

class ThreatCorrelator : public kit::Module<ThreatCorrelator> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"correlator_cache", 16 * MiB}, kit::Component{"correlator_audit", 256 * KiB});
  explicit ThreatCorrelator(std::uint64_t param);
  ~ThreatCorrelator();
  std::uint64_t param;
};

}  // namespace kavranel::threat_intel
