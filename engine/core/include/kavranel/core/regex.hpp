#pragma once
// Regular expressions with Unicode classes. "\d", "\s", "\w" and "\b" follow the Unicode
// definitions (UTS #18, Annex C), inside classes and out: a digit is a decimal number, white space
// is the White_Space property, a word character is Alphabetic, a mark, a decimal number, connector
// punctuation or a joiner (ZWNJ, ZWJ), and "\b" lies where a word character meets anything else
// or the text's end. "(?i)" folds case by Unicode rules, "." matches any character but a line
// feed and "$" matches only at the very end of the text. The pattern text is kept as written.
// Subject texts are UTF-8; a byte sequence that is not well-formed never matches a character class.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kavranel/core/result.hpp"

struct pcre2_real_code_8;

namespace kavranel {

// One match: the whole matched text and, when the pattern has a capture group that took part in
// the match, the first group's text. Both view the subject text.
struct RegexMatch {
  std::string_view whole;
  std::optional<std::string_view> group;
};

// A compiled expression. Read-only after compilation, so one can be matched from several threads.
class Regex {
 public:
  // The first match in the text, searched from its start.
  std::optional<RegexMatch> find(std::string_view text) const;
  bool matches(std::string_view text) const { return find(text).has_value(); }
  // Number of capture groups.
  std::size_t capture_count() const;
  // Size of the compiled form in bytes.
  std::size_t compiled_size() const;
  // The pattern text it was compiled from.
  const std::string& pattern() const { return pattern_; }

 private:
  struct Free {
    void operator()(pcre2_real_code_8* code) const;
  };
  Regex(pcre2_real_code_8* code, std::string_view pattern) : code_(code), pattern_(pattern) {}
  std::unique_ptr<pcre2_real_code_8, Free> code_;
  std::string pattern_;

  friend Result<Regex> compile_regex(std::string_view pattern, std::size_t max_compiled_bytes);
};

inline constexpr std::size_t kNoCompiledSizeLimit = static_cast<std::size_t>(-1);

// Compiles the pattern on its own: the expression, or the engine's error text. A compiled form
// larger than max_compiled_bytes is refused like a syntax error.
Result<Regex> compile_regex(std::string_view pattern, std::size_t max_compiled_bytes = kNoCompiledSizeLimit);

}  // namespace kavranel
