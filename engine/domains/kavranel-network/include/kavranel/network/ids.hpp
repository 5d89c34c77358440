#pragma once
// The intrusion-detection engine: its built-in signatures compiled into one caseless multi-literal
// matcher, a pattern store that keeps each distinct pattern once, and a cache pre-filled with a
// copy of every signature.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/error.hpp"
#include "kavranel/core/module.hpp"
#include "kavranel/core/result.hpp"
#include "kavranel/network/flows.hpp"

struct hs_database;

namespace kavranel::network {

enum class IdsSeverity : std::uint8_t { Info, Low, Medium, High, Critical };

enum class IdsCategory : std::uint8_t {
  SqlInjection, CrossSiteScripting, CommandInjection, PathTraversal, Shellcode, C2Beacon, ProtocolExploit,
  CredentialTheft, WebShell, CryptoMining, LateralMovement, DataExfiltration, BruteForce, Reconnaissance,
  DenialOfService, MalwareCallback,
};

std::string_view variant_name(IdsSeverity s);
std::string_view variant_name(IdsCategory c);

struct IdsSignature {
  std::uint32_t id = 0;
  std::string name;
  std::string pattern;
  IdsSeverity severity = IdsSeverity::Info;
  IdsCategory category = IdsCategory::SqlInjection;
  std::optional<std::string> cve;
  std::optional<std::string> mitre_id;
  bool enabled = true;

  IdsSignature clone() const { return *this; }
  // Compact JSON, members in field order, absent texts as null.
  std::string serialize() const;

  friend bool operator==(const IdsSignature&, const IdsSignature&) = default;
};

// The cold tier's form of a signature: its JSON text as one LZ4 block behind its length.
// A text that is not valid UTF-8 gives the serialization error, as the generic path does.
Compression compress_value(const IdsSignature& signature);

// Adds one signature: the counter moves on first and gives the new row its id.
void push_signature(std::vector<IdsSignature>& list, std::uint32_t& counter, std::string_view name,
                    std::string_view pattern, IdsSeverity severity, IdsCategory category,
                    std::optional<std::string_view> cve, std::optional<std::string_view> mitre_id);

// The built-in table: the web-attack run (room for 220) with the host and network run appended.
std::vector<IdsSignature> default_signatures();

// Distinct texts by content hash, the hash each key refers to, and how many keys refer to each
// hash; insertions and insertions whose text was already held.
struct PatternStore {
  HashMap<std::uint64_t, std::string> texts;
  HashMap<std::uint32_t, std::uint64_t> key_hashes;
  HashMap<std::uint64_t, std::uint64_t> references;
  std::uint64_t insertions = 0;
  std::uint64_t duplicates = 0;
};

// XXH3, 64 bits, seed 0.
std::uint64_t content_hash(std::string_view text);

// Stores the text under the key; a key that referred to another text lets go of it first.
void insert(PatternStore& store, std::uint32_t key, std::string text);

// A matcher's two databases in Vectorscan's serialized form (empty: no such database), with the
// hash of the pattern list they were compiled from.
struct StoredMatcher {
  std::uint64_t patterns_hash = 0;
  std::string_view literals;
  std::string_view escaped;
};

struct SerializedMatcher {
  std::string literals;
  std::string escaped;
};

// What the stored matcher is checked against: the lengths and bytes of every pattern, in order.
std::uint64_t patterns_hash(std::span<const std::string> patterns);

// Finds every occurrence of any of its literals, comparing ASCII letters without regard to case and
// every other byte exactly. The literals go into one Vectorscan literal database; the literal API
// refuses a literal that begins with a zero byte, so those few go, escaped byte by byte, into a
// second, pattern-mode database scanned alongside.
//
// The program's own matcher is compiled when the program is built (make_ids_database) and only
// loaded at start; the pattern list stays beside it.
class LiteralMatcher {
 public:
  struct Match {
    std::size_t pattern = 0;  // position in the list the matcher was built from
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Match&, const Match&) = default;
  };

  // This machine's processor, or any processor the library runs on (for a stored matcher).
  enum class Target { ThisMachine, AnyMachine };
  enum class Origin { Compiled, Loaded };

  // The matcher, or the builder's description of why it could not be built.
  static Result<LiteralMatcher> build(std::span<const std::string> patterns, Target target = Target::ThisMachine);
  // The stored matcher of these patterns. One made for other patterns, another library version or
  // a processor this one lacks is compiled afresh from the patterns; a damaged one is an error.
  static Result<LiteralMatcher> load(std::span<const std::string> patterns, const StoredMatcher& stored);
  Result<SerializedMatcher> serialize() const;
  Origin origin() const { return origin_; }

  LiteralMatcher(LiteralMatcher&& other) noexcept;
  LiteralMatcher& operator=(LiteralMatcher&& other) noexcept;
  ~LiteralMatcher();

  // The longest input one scan call takes; longer inputs are scanned in overlapping chunks.
  static constexpr std::size_t max_scan_length = 0xFFFFFFFFu;

  // Every match, ordered by end, then start, then pattern, or why the scan failed (no scratch
  // space, a scan error). Inputs longer than `chunk` bytes are
  // scanned chunk by chunk, each chunk overlapping the previous one by the longest literal's
  // length less one, so that no match is lost or reported twice.
  Result<std::vector<Match>> find_all(std::string_view input, std::size_t chunk = max_scan_length) const;
  std::size_t pattern_count() const { return lengths_.size(); }
  // How many literals the second database holds.
  std::size_t escaped_count() const { return escaped_count_; }

 private:
  LiteralMatcher() = default;
  // The lengths and the split between the two databases, as build() makes them.
  static Result<LiteralMatcher> layout(std::span<const std::string> patterns);
  void release();
  Result<void> scan(std::string_view chunk, std::size_t offset, std::size_t covered, std::vector<Match>& out) const;
  hs_database* literals_ = nullptr;
  hs_database* escaped_ = nullptr;
  std::vector<std::size_t> lengths_;
  std::size_t longest_ = 0;
  std::size_t escaped_count_ = 0;
  Origin origin_ = Origin::Compiled;
};

// The text start-up stops with when the matcher cannot be built.
std::string automaton_failure_message(std::string_view builder_error);

struct IdsStats {
  HashMap<std::string, std::int64_t> by_name;
  HashSet<IpAddress> sources;
  std::int64_t packets = 0, bytes = 0, matches = 0, alerts = 0, dropped = 0, errors = 0;
};

struct IdsEvent {
  std::string signature, source;
  std::optional<std::string> detail;
  std::int64_t timestamp = 0;
  std::uint32_t signature_id = 0;
};

struct EventQueue {
  explicit EventQueue(std::size_t max) : events(max), max_length(max) {}
  ReservedDeque<IdsEvent> events;
  std::size_t max_length;
};

struct LookupMaps {
  HashMap<std::string, std::uint32_t> by_name;
  HashMap<std::uint32_t, std::uint32_t> by_id;
  HashMap<std::string, HashSet<std::uint16_t>> ports;
  HashMap<std::uint32_t, std::string> notes;
};

class IdsEngine : public kit::Module<IdsEngine, kit::NoAlerts> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"ids", 32 * MiB});
  static constexpr std::size_t signature_room = 220;

  // Builds the matcher over the built-in signatures; stops start-up when it cannot be built.
  explicit IdsEngine(bool option_flag);
  ~IdsEngine();

  Locked<std::optional<LiteralMatcher>> automaton;
  List<IdsSignature> signatures;
  List<IdsSignature> secondary_signatures;
  Locked<PatternStore> pattern_store;
  TieredCache<std::uint32_t, IdsSignature> cache{10000};
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 10};
  Locked<IdsStats> stats;
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{50000, std::chrono::seconds(3600)};
  Locked<EventQueue> events{5000};
  Locked<LookupMaps> lookup_maps;
  std::uint64_t packets_seen = 0;
  std::uint64_t matches_seen = 0;
  std::uint64_t signature_count = 0;
  std::uint64_t alerts_raised = 0;
  std::uint64_t setting_a = 1000;
  std::uint64_t setting_b = 10;
  std::uint64_t setting_c = 25;
  bool option_flag;

 private:
  void load_default_signatures();
};

}  // namespace kavranel::network
