/*
 * Declares the forensics record structs and the modules that store them in List or TextKeyed
 * members. EvidenceCollector, TimelineBuilder, ChainOfCustody and DiskImager each size their cache
 * and their kit::TextFull blocks from a single static sizes value. ArtifactExtractor and
 * ReportWriter size their cache from a lone cache_capacity. MemoryAnalyzer lays out its locked
 * members one by one from its sizes. Every module declares a static budget of named components.
 */
#pragma once
// The digital forensics domain: four full-template modules, two light-template modules and the
// Memory Analyzer with a state of its own; no tables.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::forensics {

// Value type of EvidenceCollector::keyed_records. notes and location are optional, so an absent
// value stays distinct from an empty string. collected_at and size start at zero.
struct EvidenceItem {
  std::string id;
  std::string case_id;
  std::string kind;
  std::string source;
  std::string collector;
  std::string hash;
  std::vector<std::string> tags;
  std::optional<std::string> notes;
  std::optional<std::string> location;
  HashMap<std::string, std::string> attributes;
  std::int64_t collected_at = 0;
  std::uint64_t size = 0;
};

// Stored as per-key vectors in TimelineBuilder::keyed_record_lists. It carries a signed timestamp
// and a separate unsigned sequence.
struct TimelineEvent {
  std::string source;
  std::string kind;
  std::string description;
  std::vector<std::string> related;
  std::optional<std::string> actor;
  std::optional<std::string> host;
  std::optional<std::string> file;
  std::optional<std::string> process;
  std::int64_t timestamp = 0;
  std::uint64_t sequence = 0;
};

// Element of ArtifactExtractor::record_list.
struct Artifact {
  std::string kind;
  std::string path;
  std::string hash;
  std::string source;
  std::string description;
  std::uint64_t size = 0;
};

// Element of ReportWriter::record_list. Its created_at is unsigned, while the other records'
// timestamps are signed std::int64_t, so mixing them needs a cast.
struct ForensicReport {
  std::string title;
  std::string case_id;
  std::string author;
  std::string summary;
  std::vector<std::string> findings;
  std::vector<std::string> attachments;
  std::uint64_t created_at = 0;
};

// Kept as per-evidence vectors in ChainOfCustody::keyed_record_lists. hash_before and hash_after
// sit side by side for comparison, and only the signature is optional.
struct CustodyTransfer {
  std::string evidence_id;
  std::string from;
  std::string to;
  std::string purpose;
  std::string location;
  std::string hash_before;
  std::string hash_after;
  std::optional<std::string> signature;
  std::int64_t transferred_at = 0;
  std::uint64_t sequence = 0;
};

// Value type of DiskImager::keyed_records. It carries both an md5 and a sha256 text, and
// bad_sectors holds 64-bit numbers.
struct DiskImage {
  std::string id;
  std::string device;
  std::string format;
  std::string path;
  std::string md5;
  std::string sha256;
  std::string examiner;
  std::vector<std::uint64_t> bad_sectors;
  std::optional<std::string> notes;
  std::optional<std::string> verified_by;
  std::int64_t created_at = 0;
  std::uint64_t bytes = 0;
};

// Value type of DiskImager::keyed_records_2, kept apart from the DiskImage records.
struct ImageJob {
  std::string source;
  std::string target;
  std::vector<std::string> steps;
  std::int64_t started_at = 0;
  std::uint64_t progress = 0;
};

// The Memory Analyzer's bucket record.
struct MemoryRegionCounts {
  std::string region;
  CountMap counts;
  std::int64_t timestamp = 0;
  std::uint64_t total = 0;
};

// Element of MemoryAnalyzer::record_list. score defaults to 0.0.
struct MemoryArtifact {
  std::string process;
  std::string kind;
  std::string snippet;
  std::vector<std::string> indicators;
  std::uint64_t address = 0;
  std::uint64_t length = 0;
  double score = 0.0;
};

// Its two budget components come to 12 MiB together.
class EvidenceCollector : public kit::Module<EvidenceCollector> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"evidence_cache", 8 * MiB}, kit::Component{"evidence_audit", 4 * MiB});
  // The cache and the blocks below both read this value, so changing cache_capacity or map_max
  // affects both.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::mean_value, .history_capacity = 256, .map_max = 50000};
  EvidenceCollector();
  ~EvidenceCollector();

  TextKeyed<EvidenceItem> keyed_records;
  TextKeyed<std::vector<std::string>> text_lists;
  TextKeyed<std::string> text_pairs;
  PlainCache cache{sizes.cache_capacity};
  // CountingRecord<4> with the slow EWMA smoothing. TimelineBuilder uses the same smoothing, while
  // ChainOfCustody and DiskImager use smooth::ewma_smooth.
  kit::TextFull<CountingRecord<4>> blocks{sizes, smooth::ewma_smooth_slow};
  std::uint64_t counters[4] = {};
  Locked<CountMap> extra_numbers_1;
  Locked<CountMap> extra_numbers_2;
  Locked<CountMap> extra_numbers_3;
  // A second counter array kept apart from counters, so an index into one never reaches the other.
  std::uint64_t later_counters[2] = {};
};

class TimelineBuilder : public kit::Module<TimelineBuilder> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"timeline_cache", 16 * MiB}, kit::Component{"timeline_audit", 4 * MiB});
  // history_capacity is twice EvidenceCollector's 256, and map_max is a fifth of its 50000.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::mean_value, .history_capacity = 512, .map_max = 10000};
  TimelineBuilder();
  ~TimelineBuilder();

  TextKeyed<std::vector<TimelineEvent>> keyed_record_lists;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<2>> blocks{sizes, smooth::ewma_smooth_slow};
  std::uint64_t counters[3] = {};
  Locked<CountMap> extra_numbers_1;
  Locked<CountMap> extra_numbers_2;
  std::uint64_t later_counters[2] = {};
};

class ArtifactExtractor : public kit::Module<ArtifactExtractor> {
 public:
  // One budget component and no FullSizes, so no blocks are built and only the cache is sized.
  static constexpr auto budget = kit::budget(kit::Component{"artifact_extractor", 4 * MiB});
  static constexpr std::uint64_t cache_capacity = 50000;
  ArtifactExtractor();
  ~ArtifactExtractor();

  List<Artifact> record_list;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[1] = {};
};

class ReportWriter : public kit::Module<ReportWriter> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"report_writer", 4 * MiB});
  // The cache holds 10000 entries, a fifth of ArtifactExtractor's.
  static constexpr std::uint64_t cache_capacity = 10000;
  ReportWriter();
  ~ReportWriter();

  List<ForensicReport> record_list;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[1] = {};
};

class ChainOfCustody : public kit::Module<ChainOfCustody> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"custody_cache", 4 * MiB}, kit::Component{"custody_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::mean_value, .history_capacity = 256, .map_max = 50000};
  ChainOfCustody();
  ~ChainOfCustody();

  TextKeyed<std::vector<CustodyTransfer>> keyed_record_lists;
  TextKeyed<std::string> text_pairs;
  // keyed_numbers plus three extra count maps give this module four locked CountMap members.
  Locked<CountMap> keyed_numbers;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<3>> blocks{sizes, smooth::ewma_smooth};
  std::uint64_t counters[4] = {};
  Locked<CountMap> extra_numbers_1;
  Locked<CountMap> extra_numbers_2;
  Locked<CountMap> extra_numbers_3;
  std::uint64_t later_counters[4] = {};
};

class DiskImager : public kit::Module<DiskImager> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"imager_cache", 4 * MiB}, kit::Component{"imager_audit", 2 * MiB});
  // The only forensics sizes that set window_capacity. The rest leave it at the FullSizes default.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .window_capacity = 1024,
                                      .reducer = reduce::mean_value,
                                      .history_capacity = 64,
                                      .map_max = 5000};
  DiskImager();
  ~DiskImager();

  TextKeyed<DiskImage> keyed_records;
  TextKeyed<ImageJob> keyed_records_2;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<1>> blocks{sizes, smooth::ewma_smooth};
  // Seven counters, the most of any module here.
  std::uint64_t counters[7] = {};
  Locked<CountMap> extra_numbers_1;
};

// The full template's blocks in an order of its own, with a ring of recent readings and a list of
// artifacts where the template keeps texts. Four budget components; only the first is charged.
class MemoryAnalyzer : public kit::Module<MemoryAnalyzer> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"mem_artifact_cache", 8 * MiB}, kit::Component{"mem_artifacts", 8 * MiB},
                  kit::Component{"mem_snippets", 16 * MiB}, kit::Component{"mem_dedup", 4 * MiB});
  // reducer is max_value here, where the other forensics modules use mean_value.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::max_value, .history_capacity = 256, .map_max = 10000};
  static constexpr std::uint64_t ring_capacity = 128;
  static constexpr std::uint64_t ring_window = 8;
  MemoryAnalyzer();
  ~MemoryAnalyzer();

  PlainCache cache{sizes.cache_capacity};
  // bucket_count and per_bucket are not set in sizes, so they come from kit::FullSizes defaults.
  Locked<BucketRing<MemoryRegionCounts>> buckets{sizes.bucket_count, sizes.per_bucket};
  // window_capacity is likewise unset, so the default applies, while the reducer is max_value.
  Locked<SampleWindow<>> samples{sizes.window_capacity, sizes.reducer};
  // 128 slots with a window of 8 give sixteen windows' worth of readings.
  Locked<RingBuffer<NumericRecord>> ring{ring_capacity, ring_window};
  // Smoothed with running_max, matching the max_value reducer rather than an EWMA.
  Locked<FloatHistory> history{sizes.history_capacity, smooth::running_max};
  Locked<RowTable> rows;
  // Holds at most 10000 entries, and the retention comes from kit::retention_of on sizes, which
  // sets no retention_secs.
  Locked<BoundedMap<std::string, NumericRecord>> tracked{sizes.map_max, kit::retention_of(sizes)};
  Locked<AuditState> audit;
  Locked<TextMap> lookup;
  List<MemoryArtifact> record_list;
  TextKeyed<std::string> text_pairs;
  std::uint64_t counters[5] = {};
  Locked<CountMap> extra_numbers_1;
  std::uint64_t later_counters[2] = {};
};

}  // namespace kavranel::forensics
