#pragma once
// Regular expressions with Unicode classes. "\d", "\s", "\w" and "\b" follow the Unicode
// definitions (UTS #18, Annex C), inside classes and out: a digit is a decimal number, white space
// is the White_Space property, a word character is Alphabetic, a mark, a decimal number, connector
// punctuation or a joiner (ZWNJ, ZWJ), and "\b" lies where a word character meets anything else
// or the text's end. "(?i)" folds case by Unicode rules, "." matches any character but a line
// feed and "$" matches only at the very end of the text. The pattern text is kept as written.
// Subject texts are UTF-8; a byte sequence that is not well-formed is matched by nothing, not even
// "." or a negated class, and no match reaches over it, but one may begin right after it, and the
// text's end still counts as its end ("$" on "ab\xFF" matches there). Bytes at the very start
// that continue a character are taken as the end of one cut off before the text: no match begins
// before or among them, so "^" holds nowhere in such a text.
//
// The patterns accepted are UTF-8 texts of this dialect, and nothing else:
//   - a character stands for itself, blanks and "#" included, except \ ^ $ . [ ] ( ) | ? * + { };
//   - escapes: \d \D \w \W \s \S \b \B; \n \r \t \f; \xhh (two hex digits) and \x{h...} (a code
//     point, no surrogate); "\" before ASCII punctuation for the character itself;
//   - "." any character but a line feed, "^" the text's start, "$" its end;
//   - classes [...] and [^...] of characters, ranges a-z in order, and the six class escapes (not
//     \b or \B); a "-" stands for itself only first or last, "]" and "[" are written \] and \[;
//   - groups (...) (capturing) and (?:...), nested up to 250 deep; (?i) turns case folding on to
//     the end of its group, (?i:...) within it; alternatives a|b, empty ones too;
//   - repeats ? * + {n} {n,} {n,m} (counts up to 65535), each lazy with a "?" after it, on a
//     character, an escape, a class, "." or a group.
// Everything else (other escapes, look-arounds, back-references, named groups, other options,
// possessive repeats, a repeat of a repeat or of "^", "$", \b, \B, (?i), POSIX classes, verbs)
// is refused with a message that names what is not supported. Every accepted pattern is also the
// engine's (PCRE2) syntax, with the same meaning but for the Unicode classes above; where the
// engine (10.42) answers a pattern wrongly, it is given to it in a form it answers rightly: one that
// begins with ".*" beside ill-formed bytes, and an item repeated zero times ({0}, {0,0}), which
// matches the empty text and sets none of the groups it holds, whatever it holds ("^" included).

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

// Compiles the pattern on its own: the expression, or why it is refused: a message naming what
// the dialect does not hold, or the engine's error text where the pattern is past one of its
// limits (saying so where only the spelled Unicode classes take it past). A compiled form larger
// than max_compiled_bytes is refused like a syntax error.
Result<Regex> compile_regex(std::string_view pattern, std::size_t max_compiled_bytes = kNoCompiledSizeLimit);

}  // namespace kavranel
