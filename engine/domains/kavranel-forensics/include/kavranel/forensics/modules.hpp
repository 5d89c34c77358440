#pragma once
// The Digital Forensics domain.

#include <cstdint>

#include "kavranel/core/module.hpp"

namespace kavranel::forensics {

class EvidenceCollector : public kit::Module<EvidenceCollector> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"evidence_cache", 8 * MiB}, kit::Component{"evidence_audit", 4 * MiB});
  EvidenceCollector();
  ~EvidenceCollector();
};

class TimelineBuilder : public kit::Module<TimelineBuilder> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"timeline_cache", 16 * MiB}, kit::Component{"timeline_audit", 4 * MiB});
  TimelineBuilder();
  ~TimelineBuilder();
};

class ArtifactExtractor : public kit::Module<ArtifactExtractor> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"artifact_extractor", 4 * MiB});
  ArtifactExtractor();
  ~ArtifactExtractor();
};

class ReportWriter : public kit::Module<ReportWriter> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"report_writer", 4 * MiB});
  ReportWriter();
  ~ReportWriter();
};

class ChainOfCustody : public kit::Module<ChainOfCustody> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"custody_cache", 4 * MiB}, kit::Component{"custody_audit", 2 * MiB});
  ChainOfCustody();
  ~ChainOfCustody();
};

class DiskImager : public kit::Module<DiskImager> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"imager_cache", 4 * MiB}, kit::Component{"imager_audit", 2 * MiB});
  DiskImager();
  ~DiskImager();
};

class MemoryAnalyzer : public kit::Module<MemoryAnalyzer> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"mem_artifact_cache", 8 * MiB}, kit::Component{"mem_artifacts", 8 * MiB}, kit::Component{"mem_snippets", 16 * MiB}, kit::Component{"mem_dedup", 4 * MiB});
  MemoryAnalyzer();
  ~MemoryAnalyzer();
};

}  // namespace kavranel::forensics
