#pragma once
// The regulatory domain: six full-template modules; the PCI Scanner carries the twelve principal
// PCI DSS requirements.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::regulatory {

using kit::Record;

struct PciRequirementRow {
  std::string_view number;
  std::string_view title;
  double weight;
};

// The twelve principal requirements of PCI DSS.
inline constexpr std::array<PciRequirementRow, 12> pci_requirements{{
    {"1", "Install and maintain network security controls", 1.0},
    {"2", "Apply secure configurations to all system components", 1.0},
    {"3", "Protect stored account data", 1.5},
    {"4", "Protect cardholder data with strong cryptography during transmission", 1.5},
    {"5", "Protect all systems and networks from malicious software", 1.0},
    {"6", "Develop and maintain secure systems and software", 1.2},
    {"7", "Restrict access to system components and cardholder data by business need-to-know", 1.0},
    {"8", "Identify users and authenticate access to system components", 1.2},
    {"9", "Restrict physical access to cardholder data", 0.8},
    {"10", "Log and monitor all access to system components and cardholder data", 1.0},
    {"11", "Test security of systems and networks regularly", 1.0},
    {"12", "Support information security with organizational policies and programs", 0.8},
}};

// A requirement's standing: its weight, and what an assessment would add to it.
struct PciRequirement {
  double weight = 0.0;
  double score = 0.0;
  std::uint64_t controls_passed = 0;
  std::uint64_t controls_failed = 0;
  std::int64_t last_assessed = 0;
};

// A map of named numbers, the value of one Cross-Border map.
struct TransferTally {
  HashMap<std::string, std::uint64_t> counts;
};

class GdprMapper : public kit::Module<GdprMapper> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"gdpr_cache", 2 * MiB}, kit::Component{"gdpr_audit", 1 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .window_capacity = 2048, .reducer = reduce::mean_value, .map_max = 10000};
  GdprMapper();
  ~GdprMapper();

  TextKeyed<Record<3, 0, 5>> processing_activities;
  TextKeyed<Record<1, 0, 1>> lawful_bases;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[7] = {};
  TextKeyed<std::uint64_t> article_hits;
  TextKeyed<std::uint64_t> subject_requests;
};

class LegalHold : public kit::Module<LegalHold> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"legalhold_cache", 1 * MiB}, kit::Component{"legalhold_audit", 1 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 5000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  LegalHold();
  ~LegalHold();

  TextKeyed<Record<2, 0, 2>> holds;
  TextKeyed<NumericRecord> custodians;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[3] = {};
};

class CrossBorder : public kit::Module<CrossBorder> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"xborder_cache", 2 * MiB}, kit::Component{"xborder_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_above_half_or_hundred, .map_max = 20000};
  CrossBorder();
  ~CrossBorder();

  List<Record<4, 1>> transfers;
  TextKeyed<std::vector<std::string>> adequacy;
  TextKeyed<TransferTally> flows;
  TextKeyed<std::uint64_t> volumes;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[5] = {};
};

class GdprMonitor : public kit::Module<GdprMonitor> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"gdpr_cache", 4 * MiB}, kit::Component{"gdpr_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  GdprMonitor();
  ~GdprMonitor();

  TextKeyed<std::vector<Record<2>>> consents;
  TextKeyed<Record<3, 0, 1>> breaches;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class HipaaMonitor : public kit::Module<HipaaMonitor> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"hipaa_cache", 4 * MiB}, kit::Component{"hipaa_audit", 4 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 50000,
                                      .reducer = reduce::mean_value_default_100,
                                      .history_capacity = 256,
                                      .map_max = 50000};
  HipaaMonitor();
  ~HipaaMonitor();

  List<Record<6>> phi_access;
  TextKeyed<NumericRecord> safeguards;
  TextKeyed<std::uint64_t> disclosures;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes, smooth::ewma_smooth_95};
  TextKeyed<std::uint64_t> user_access;
  TextKeyed<std::uint64_t> record_access;
  std::uint64_t counters[6] = {};
};

class PciScanner : public kit::Module<PciScanner> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"pci_cache", 2 * MiB}, kit::Component{"pci_audit", 1 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 5000, .reducer = reduce::percent_above_half_or_hundred, .map_max = 20000};
  PciScanner();
  ~PciScanner();

  TextKeyed<Record<3>> assets;
  TextKeyed<PciRequirement> requirements;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

}  // namespace kavranel::regulatory
