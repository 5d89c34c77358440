/*
 * Defines the signature records, builds the built-in signature table and runs literal matching
 * over input, and it loads all of these into IdsEngine. default_signatures numbers rows from two
 * tables. IdsEngine's constructor stores each pattern text in a PatternStore that shares equal
 * texts by content hash, and it caches a clone of each signature. It then installs a
 * LiteralMatcher, which is loaded from a stored form or built. LiteralMatcher::find_all splits
 * input into overlapping chunks, and scan runs each Vectorscan database over one chunk. Before a
 * signature is serialized to JSON and compressed, its texts are checked as UTF-8.
 */
#include "kavranel/network/ids.hpp"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <hs/hs.h>
#include <xxhash.h>

#include "kavranel/core/json.hpp"
#include "kavranel/core/log.hpp"
#include "kavranel/network/ids_signatures.hpp"

namespace kavranel::network {

std::string_view variant_name(IdsSeverity s) {
  switch (s) {
    case IdsSeverity::Info: return "Info";
    case IdsSeverity::Low: return "Low";
    case IdsSeverity::Medium: return "Medium";
    case IdsSeverity::High: return "High";
    case IdsSeverity::Critical: return "Critical";
  }
  // Reached only for a value that matches none of the five enumerators, such as one cast from an
  // out-of-range integer, and such a value reads as Info.
  return "Info";
}

std::string_view variant_name(IdsCategory c) {
  switch (c) {
    case IdsCategory::SqlInjection: return "SqlInjection";
    case IdsCategory::CrossSiteScripting: return "CrossSiteScripting";
    case IdsCategory::CommandInjection: return "CommandInjection";
    case IdsCategory::PathTraversal: return "PathTraversal";
    case IdsCategory::Shellcode: return "Shellcode";
    case IdsCategory::C2Beacon: return "C2Beacon";
    case IdsCategory::ProtocolExploit: return "ProtocolExploit";
    case IdsCategory::CredentialTheft: return "CredentialTheft";
    case IdsCategory::WebShell: return "WebShell";
    case IdsCategory::CryptoMining: return "CryptoMining";
    case IdsCategory::LateralMovement: return "LateralMovement";
    case IdsCategory::DataExfiltration: return "DataExfiltration";
    case IdsCategory::BruteForce: return "BruteForce";
    case IdsCategory::Reconnaissance: return "Reconnaissance";
    case IdsCategory::DenialOfService: return "DenialOfService";
    case IdsCategory::MalwareCallback: return "MalwareCallback";
  }
  // As above, a value outside the listed categories falls back to the first category's name.
  return "SqlInjection";
}

// Members are written in a fixed order, ending with enabled. An absent cve or mitre_id is written
// as JSON null rather than left out, so every object has all eight keys.
std::string IdsSignature::serialize() const {
  json::Writer w;
  w.begin_object().member("id", id).member("name", std::string_view(name)).member("pattern", std::string_view(pattern));
  w.member("severity", variant_name(severity)).member("category", variant_name(category));
  w.key("cve");
  // The conditional writes either the value or null for the key just opened. Both branches must
  // return the same writer type.
  cve ? w.value(std::string_view(*cve)) : w.null();
  w.key("mitre_id");
  mitre_id ? w.value(std::string_view(*mitre_id)) : w.null();
  w.member("enabled", enabled).end_object();
  return std::move(w).str();
}

// Checks name and pattern first, then cve and mitre_id only when present, and returns the first
// UTF-8 error found. Only a signature whose texts are all valid reaches serialization and
// compression.
Compression compress_value(const IdsSignature& signature) {
  // The JSON writer would replace a byte that is not UTF-8; the cold tier refuses such a text as
  // the generic path does, and the value stays uncompressed.
  for (const std::string* text : {&signature.name, &signature.pattern})
    if (auto error = json::utf8_error(*text)) return std::move(*error);
  for (const std::optional<std::string>* text : {&signature.cve, &signature.mitre_id})
    if (*text)
      if (auto error = json::utf8_error(**text)) return std::move(*error);
  std::string text;
  text.reserve(128);
  text += signature.serialize();
  return compress_text(text);
}

// The counter is incremented before use, so a counter that starts at 100 gives the new signature
// id 101 and leaves the counter at 101. Every signature pushed here starts enabled.
void push_signature(std::vector<IdsSignature>& list, std::uint32_t& counter, std::string_view name,
                    std::string_view pattern, IdsSeverity severity, IdsCategory category,
                    std::optional<std::string_view> cve, std::optional<std::string_view> mitre_id) {
  ++counter;
  list.push_back(IdsSignature{counter, std::string(name), std::string(pattern), severity, category,
                              cve ? std::optional<std::string>(*cve) : std::nullopt,
                              mitre_id ? std::optional<std::string>(*mitre_id) : std::nullopt, true});
}

namespace {

// The counter is a copy, so each call numbers its rows from its own base and never advances the
// caller's value. For example, the first web-attack row gets web_attack_first_id + 1. An empty cve
// in a row becomes no CVE.
template <std::size_t N>
void push_rows(std::vector<IdsSignature>& list, std::uint32_t counter, const std::array<SignatureRow, N>& rows) {
  for (const SignatureRow& r : rows)
    push_signature(list, counter, r.name, r.pattern, r.severity, r.category,
                   r.cve.empty() ? std::nullopt : std::optional(r.cve), r.mitre_id);
}

}  // namespace

// Web-attack rows come first and host and network rows follow. Each table counts from its own
// base, so ids need not be consecutive where the two tables meet.
std::vector<IdsSignature> default_signatures() {
  std::vector<IdsSignature> table;
  table.reserve(IdsEngine::signature_room);
  push_rows(table, web_attack_first_id, signature_rows::web_attacks);
  std::vector<IdsSignature> second;
  second.reserve(100);
  push_rows(second, host_network_first_id, signature_rows::host_and_network);
  table.insert(table.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
  return table;
}

std::uint64_t content_hash(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }

// Texts are shared by content hash, and each hash keeps a count of the keys that point at it. For
// example, key 7 with "abc" stores the text with count 1. Key 8 with "abc" counts one duplicate
// and raises the count to 2. If key 7 is then given "xyz", the count of "abc" drops to 1 and its
// text stays.
void insert(PatternStore& store, std::uint32_t key, std::string text) {
  ++store.insertions;
  const std::uint64_t h = content_hash(text);
  if (auto old = store.key_hashes.find(key); old != store.key_hashes.end()) {
    if (auto refs = store.references.find(old->second); refs != store.references.end()) {
      const std::uint64_t before = refs->second;
      // The guard keeps a zero count from wrapping below zero.
      if (refs->second > 0) --refs->second;
      // When the count was 1 or less before the decrement, this key was the last holder, so the
      // text and its count are dropped. Re-inserting a key with the same sole text therefore
      // erases the text and stores it again without counting a duplicate.
      if (before <= 1) {
        store.texts.erase(old->second);
        store.references.erase(refs);
      }
    }
  }
  // Texts are identified by their 64-bit hash alone.
  if (store.texts.contains(h)) {
    ++store.duplicates;
  } else {
    store.texts.emplace(h, std::move(text));
  }
  // Overwrites an earlier mapping for the key, whose count was released above.
  store.key_hashes.insert_or_assign(key, h);
  ++store.references[h];
}

// offset is the chunk's position in the whole input, and covered is the end of what earlier chunks
// scanned. A reported end is in whole-input coordinates.
Result<void> LiteralMatcher::scan(std::string_view chunk, std::size_t offset, std::size_t covered,
                                  std::vector<Match>& out) const {
  struct Context {
    const std::vector<std::size_t>* lengths;
    std::vector<Match>* out;
    std::size_t offset, covered;
  } context{&lengths_, &out, offset, covered};
  // Without a start-of-match flag every match reports start 0: the start is the end minus the
  // literal's length. A match that ends inside what an earlier chunk covered was reported then.
  auto on_match = [](unsigned id, unsigned long long, unsigned long long to, unsigned, void* ctx) -> int {
    auto* c = static_cast<Context*>(ctx);
    const std::size_t end = c->offset + static_cast<std::size_t>(to);
    // Match ids are pattern indices, because build compiles each pattern with its index as its id,
    // so lengths_ can be indexed by id.
    if (end > c->covered) c->out->push_back(Match{id, end - (*c->lengths)[id], end});
    // Returning 0 tells Vectorscan to keep scanning after this match.
    return 0;
  };
  // The plain-literal database runs first and the escaped one second. A null database means that
  // kind of pattern does not exist and is skipped.
  for (hs_database_t* db : {literals_, escaped_}) {
    if (!db) continue;
    // Scratch is allocated and freed for each database on each call, so this const method keeps no
    // scratch between calls.
    hs_scratch_t* scratch = nullptr;
    if (const hs_error_t e = hs_alloc_scratch(db, &scratch); e != HS_SUCCESS)
      return unexpected("scratch allocation failed (error " + std::to_string(e) + ")");
    const hs_error_t e = hs_scan(db, chunk.data(), static_cast<unsigned>(chunk.size()), 0, scratch, on_match, &context);
    hs_free_scratch(scratch);
    if (e != HS_SUCCESS) return unexpected("scan failed (error " + std::to_string(e) + ")");
  }
  return {};
}

Result<std::vector<LiteralMatcher::Match>> LiteralMatcher::find_all(std::string_view input, std::size_t chunk) const {
  std::vector<Match> out;
  // The chunk is made at least as long as the longest literal and at most max_scan_length. For
  // example, with longest 4 a requested chunk of 2 becomes 4, and a requested 0 with no literals
  // becomes 1.
  chunk = std::clamp<std::size_t>(chunk, std::max<std::size_t>(longest_, 1), max_scan_length);
  // Consecutive chunks overlap by longest - 1 bytes, so a match that crosses a boundary lies whole
  // in the next chunk.
  const std::size_t overlap = longest_ > 0 ? longest_ - 1 : 0;
  std::size_t begin = 0, covered = 0;
  // Trace with a 10-byte input, longest 4 and chunk 6: scan [0,6) and covered becomes 6; begin 3,
  // scan [3,9) and covered becomes 9; begin 6, scan [6,10) and covered becomes 10, which stops the
  // loop. A 2-byte match at [3,5) is seen twice but kept only from the first scan, because 5 is
  // not greater than 6.
  while (true) {
    const std::string_view slice = input.substr(begin, chunk);
    if (auto scanned = scan(slice, begin, covered, out); !scanned) return unexpected(std::move(scanned).error());
    covered = begin + slice.size();
    // An empty input gets one scan of an empty slice, after which covered is 0 and the loop stops.
    if (covered >= input.size()) break;
    begin = covered - overlap;
  }
  // Within one chunk the literal matches come before the escaped ones, so results are ordered by
  // end, then start, then pattern index.
  std::sort(out.begin(), out.end(), [](const Match& a, const Match& b) {
    return std::tie(a.end, a.start, a.pattern) < std::tie(b.end, b.start, b.pattern);
  });
  return out;
}

// Construction loads the built-in signatures, and it throws if the matcher cannot be built.
IdsEngine::IdsEngine(bool option_flag) : option_flag(option_flag) { load_default_signatures(); }
IdsEngine::~IdsEngine() = default;

void IdsEngine::load_default_signatures() {
  std::vector<IdsSignature> table = default_signatures();
  auto built = LiteralMatcher::load(default_patterns(), stored_ids_matcher());
  // The failure is logged under the network IDS target and then thrown, so no engine is
  // constructed without a matcher.
  if (!built) {
    const std::string message = automaton_failure_message(built.error());
    log::target("kavranel_network::ids").error("{}", message);
    throw std::runtime_error(message);
  }

  // All store, cache, matcher and list updates happen inside pattern_store's write callback, with
  // the matcher and list updated through their own nested writes.
  pattern_store.write([&](PatternStore& store) {
    for (const IdsSignature& s : table) {
      insert(store, s.id, s.pattern);
      // Each cache entry is charged sizeof(IdsSignature), not the length of its strings.
      cache.insert(s.id, s.clone(), sizeof(IdsSignature));
    }
    automaton.write([&](std::optional<LiteralMatcher>& a) { a.emplace(std::move(*built)); });
    // The count is read before the table is moved into the list.
    const std::size_t count = table.size();
    signatures.write([&](std::vector<IdsSignature>& list) { list = std::move(table); });
    signature_count = count;
  });
}

}  // namespace kavranel::network
