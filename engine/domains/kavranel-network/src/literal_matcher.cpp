// Building, storing and loading the literal matcher's databases. Scanning lives with the engine
// (ids.cpp); this part is also linked into the build-time tool that makes the stored matcher.

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <hs/hs.h>
#include <xxhash.h>

#include "kavranel/network/ids.hpp"

namespace kavranel::network {

namespace {

// A literal as a pattern: ASCII letters and digits as they are, every other byte as \xHH.
std::string escape_literal(std::string_view literal) {
  // Lowercase hex digits, indexed by each nibble.
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  // Each byte becomes at most four characters, for example '-' becomes \x2d.
  out.reserve(literal.size() * 4);
  for (unsigned char c : literal) {
    // Trace: a literal made of a zero byte followed by "a-" becomes \x00a\x2d. Every escaped form
    // is plain ASCII and holds no raw zero byte, so it passes through c_str() whole.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

// Vectorscan reports the failing expression by its position in the batch it was given. ids maps
// that position back to the pattern index, so the message names the pattern the caller knows. The
// error is freed here.
std::string compile_error_text(hs_compile_error_t* error, const std::vector<unsigned>& ids) {
  std::string message = error && error->message ? error->message : "compilation failed";
  if (error && error->expression >= 0 && static_cast<std::size_t>(error->expression) < ids.size())
    message += " (pattern " + std::to_string(ids[static_cast<std::size_t>(error->expression)]) + ")";
  hs_free_compile_error(error);
  return message;
}

// The pattern must not be empty. layout rejects empty patterns before any caller reaches this.
bool starts_with_zero(const std::string& pattern) { return pattern.front() == '\0'; }

// A stored database that this library cannot take, though nothing is wrong with it.
bool made_for_another_library(hs_error_t rc) { return rc == HS_DB_VERSION_ERROR || rc == HS_DB_PLATFORM_ERROR; }

// Includes the raw Vectorscan error code and whether the literal or escaped database failed.
std::string load_error_text(const char* which, hs_error_t rc) {
  return std::string("the stored ") + which + " database cannot be loaded (Vectorscan error " + std::to_string(rc) +
         ")";
}

}  // namespace

// Each pattern's length is hashed before its bytes, so boundaries count: ["ab","c"] and ["a","bc"]
// feed the lengths 2,1 and 1,2 and hash differently. Order matters as well.
std::uint64_t patterns_hash(std::span<const std::string> patterns) {
  XXH3_state_t* state = XXH3_createState();
  XXH3_64bits_reset(state);
  for (const std::string& p : patterns) {
    const std::uint64_t length = p.size();
    XXH3_64bits_update(state, &length, sizeof length);
    XXH3_64bits_update(state, p.data(), p.size());
  }
  const std::uint64_t h = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  return h;
}

// Records what scanning and loading need without compiling anything: each pattern's length by
// index, the longest length, and how many patterns begin with a zero byte. An empty list or an
// empty pattern is an error.
Result<LiteralMatcher> LiteralMatcher::layout(std::span<const std::string> patterns) {
  if (patterns.empty()) return unexpected("no patterns to compile");
  LiteralMatcher m;
  m.lengths_.reserve(patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    // The compiler does not survive an empty literal among others.
    if (patterns[i].empty()) return unexpected("pattern " + std::to_string(i) + " is empty");
    m.lengths_.push_back(patterns[i].size());
    m.longest_ = std::max(m.longest_, patterns[i].size());
    m.escaped_count_ += starts_with_zero(patterns[i]) ? 1 : 0;
  }
  return m;
}

// Splits the patterns by their first byte. Patterns that start with a zero byte are escaped and
// compiled as expressions. All others go to the literal compiler with explicit lengths. Both sets
// are caseless and keep their original indices as ids.
Result<LiteralMatcher> LiteralMatcher::build(std::span<const std::string> patterns, Target target) {
  auto laid = layout(patterns);
  if (!laid) return laid;
  LiteralMatcher& m = *laid;
  std::vector<const char*> literals;
  std::vector<std::size_t> literal_lengths;
  std::vector<unsigned> literal_ids;
  std::vector<std::string> escaped;
  std::vector<unsigned> escaped_ids;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (starts_with_zero(patterns[i])) {
      escaped.push_back(escape_literal(patterns[i]));
      escaped_ids.push_back(static_cast<unsigned>(i));
    } else {
      literals.push_back(patterns[i].data());
      literal_lengths.push_back(patterns[i].size());
      literal_ids.push_back(static_cast<unsigned>(i));
    }
  }
  // No processor features: the database runs wherever the library does.
  const hs_platform_info_t any_machine{HS_TUNE_FAMILY_GENERIC, 0, 0, 0};
  // A null platform makes Vectorscan target the host that compiles.
  const hs_platform_info_t* platform = target == Target::AnyMachine ? &any_machine : nullptr;
  hs_compile_error_t* error = nullptr;
  if (!literals.empty()) {
    const std::vector<unsigned> flags(literals.size(), HS_FLAG_CASELESS);
    if (hs_compile_lit_multi(literals.data(), flags.data(), literal_ids.data(), literal_lengths.data(),
                             static_cast<unsigned>(literals.size()), HS_MODE_BLOCK, platform, &m.literals_,
                             &error) != HS_SUCCESS)
      return unexpected(compile_error_text(error, literal_ids));
  }
  if (!escaped.empty()) {
    std::vector<const char*> expressions;
    for (const std::string& e : escaped) expressions.push_back(e.c_str());
    const std::vector<unsigned> flags(escaped.size(), HS_FLAG_CASELESS);
    if (hs_compile_multi(expressions.data(), flags.data(), escaped_ids.data(), static_cast<unsigned>(escaped.size()),
                         HS_MODE_BLOCK, platform, &m.escaped_, &error) != HS_SUCCESS)
      return unexpected(compile_error_text(error, escaped_ids));
  }
  // m refers into laid, so the compiled databases are returned inside it.
  return laid;
}

// Uses the stored databases only when they were made from exactly these patterns. Otherwise, or
// when the stored bytes come from another library version or platform, it compiles afresh, and the
// result does not carry the Loaded origin.
Result<LiteralMatcher> LiteralMatcher::load(std::span<const std::string> patterns, const StoredMatcher& stored) {
  if (stored.patterns_hash != patterns_hash(patterns)) return build(patterns);
  auto laid = layout(patterns);
  if (!laid) return laid;
  LiteralMatcher& m = *laid;
  m.origin_ = Origin::Loaded;
  // Literal bytes must be present exactly when some pattern does not start with a zero byte, and
  // escaped bytes exactly when some does. Any other mix is reported as HS_INVALID.
  const bool has_literals = m.escaped_count_ < patterns.size(), has_escaped = m.escaped_count_ > 0;
  if (stored.literals.empty() == has_literals) return unexpected(load_error_text("literal", HS_INVALID));
  if (stored.escaped.empty() == has_escaped) return unexpected(load_error_text("escaped", HS_INVALID));
  struct Part {
    std::string_view bytes;
    hs_database_t** db;
    const char* which;
  };
  for (const Part& part : {Part{stored.literals, &m.literals_, "literal"}, Part{stored.escaped, &m.escaped_, "escaped"}}) {
    if (part.bytes.empty()) continue;
    // hs_deserialize_database allocates a new database into m's handle.
    const hs_error_t rc = hs_deserialize_database(part.bytes.data(), part.bytes.size(), part.db);
    if (rc == HS_SUCCESS) continue;
    if (made_for_another_library(rc)) return build(patterns);
    return unexpected(load_error_text(part.which, rc));
  }
  return laid;
}

// Writes each compiled database as bytes, and leaves the string empty for a kind that has no
// database. This matches what load expects.
Result<SerializedMatcher> LiteralMatcher::serialize() const {
  SerializedMatcher out;
  for (auto [db, text] : {std::pair{literals_, &out.literals}, std::pair{escaped_, &out.escaped}}) {
    if (!db) continue;
    char* bytes = nullptr;
    std::size_t length = 0;
    if (const hs_error_t rc = hs_serialize_database(db, &bytes, &length); rc != HS_SUCCESS)
      return unexpected("the database cannot be serialized (Vectorscan error " + std::to_string(rc) + ")");
    text->assign(bytes, length);
    // Vectorscan hands back its own buffer. The bytes are copied into the string and the buffer is
    // freed here.
    std::free(bytes);
  }
  return out;
}

// The engine logs and throws this text when the matcher cannot be made.
std::string automaton_failure_message(std::string_view builder_error) {
  return "Failed to build Aho-Corasick automaton: " + std::string(builder_error);
}

void LiteralMatcher::release() {
  hs_free_database(literals_);
  hs_free_database(escaped_);
  // Nulling the handles keeps a later release, such as the destructor after a move-assignment,
  // from freeing them twice.
  literals_ = escaped_ = nullptr;
}

// Takes the handles and leaves other with nulls, so only this object frees them.
LiteralMatcher::LiteralMatcher(LiteralMatcher&& other) noexcept
    : literals_(std::exchange(other.literals_, nullptr)),
      escaped_(std::exchange(other.escaped_, nullptr)),
      lengths_(std::move(other.lengths_)),
      longest_(other.longest_),
      escaped_count_(other.escaped_count_),
      origin_(other.origin_) {}

LiteralMatcher& LiteralMatcher::operator=(LiteralMatcher&& other) noexcept {
  if (this != &other) {
    // The current databases are freed before the new ones are taken over, and self-assignment is
    // skipped so it does not free its own handles.
    release();
    literals_ = std::exchange(other.literals_, nullptr);
    escaped_ = std::exchange(other.escaped_, nullptr);
    lengths_ = std::move(other.lengths_);
    longest_ = other.longest_;
    escaped_count_ = other.escaped_count_;
    origin_ = other.origin_;
  }
  return *this;
}

LiteralMatcher::~LiteralMatcher() { release(); }

}  // namespace kavranel::network
