#include "kavranel/core/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace kavranel {
namespace {

// Unicode mode for the pattern and its classes, "$" at the very end only, and a subject that is
// not well-formed UTF-8 is matched safely instead of being refused.
constexpr std::uint32_t kOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF;

// A line feed is the only line end, whatever the library's build default is.
pcre2_compile_context* compile_context() {
  static pcre2_compile_context* const context = [] {
    pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
    if (c) pcre2_set_newline(c, PCRE2_NEWLINE_LF);
    return c;
  }();
  return context;
}

std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return fmt::format("error {}", code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// Unicode's classes (UTS #18, Annex C) in place of the engine's own. A word character is
// Alphabetic, any mark, a decimal digit, connector punctuation or one of the two joiners; PCRE2's
// "\w" in Unicode mode is letters, every number and "_" instead, and its "\s" also takes U+180E.
// "\d" is already Unicode's decimal digit. Every piece begins and ends with a property escape, as
// "\w" is one escape, so that a range that touches it is refused as the engine refuses "[a-\w]".
#define KV_WORD_SET R"(\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control})"
#define KV_WORD "[" KV_WORD_SET "]"
#define KV_NOT_WORD "[^" KV_WORD_SET "]"
constexpr std::string_view kWordSet = KV_WORD_SET;
constexpr std::string_view kWord = KV_WORD;
constexpr std::string_view kNotWord = KV_NOT_WORD;
constexpr std::string_view kSpace = R"(\p{White_Space})";
constexpr std::string_view kNotSpace = R"(\P{White_Space})";
// A boundary is where a word character and something else meet, the text's ends counting as
// something else. "A word character follows" is spelled "nothing else follows, nor the end", so
// that only look-behinds and negative look-aheads stand at the position: the engine then still
// reads the characters a match can start with from what comes after the boundary (a condition or a
// positive look-ahead would hide them, and every position of the text would be tried).
#define KV_WORD_FOLLOWS "(?!" KV_NOT_WORD R"(|\z))"
constexpr std::string_view kBoundary =
    "(?:(?<=" KV_WORD ")(?!" KV_WORD ")|(?<!" KV_WORD ")" KV_WORD_FOLLOWS ")";
constexpr std::string_view kNotBoundary =
    "(?:(?<=" KV_WORD ")" KV_WORD_FOLLOWS "|(?<!" KV_WORD ")(?!" KV_WORD "))";
#undef KV_WORD_FOLLOWS
#undef KV_NOT_WORD
#undef KV_WORD
#undef KV_WORD_SET

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The pattern with "\w", "\W", "\s", "\S", "\b" and "\B" spelled by those definitions, inside
// classes and out, and whether the engine must also see the pattern as written: where a spelling
// could accept what the engine refuses (a repeated "\b", a class holding "\W"), or where the
// spelled form is refused, the written pattern's own verdict and error text are the ones given.
struct Spelled {
  std::string text;
  bool check_written = false;
};

class UnicodeClasses {
 public:
  explicit UnicodeClasses(std::string_view pattern) : p_(pattern) { out_.text.reserve(pattern.size() + 256); }

  Spelled spell() && {
    while (i_ < p_.size()) {
      const char c = p_[i_];
      if (c == '\\') {
        escape();
      } else if (c == '[') {
        bracket();
      } else if (c == '(') {
        open_group();
      } else if (c == ')') {
        if (!saved_.empty()) {
          extended_ = saved_.back();
          saved_.pop_back();
        }
        copy(1);
      } else if (c == '#' && extended_) {
        copy(past("\n", i_) - i_);
      } else {
        copy(1);
      }
    }
    return std::move(out_);
  }

 private:
  // The place just after the first `mark` from `from` on, or the pattern's end.
  std::size_t past(std::string_view mark, std::size_t from) const {
    const std::size_t at = p_.find(mark, from);
    return at == std::string_view::npos ? p_.size() : at + mark.size();
  }

  void copy(std::size_t n) {
    n = std::min(n, p_.size() - i_);
    out_.text.append(p_.substr(i_, n));
    i_ += n;
  }

  // "\Q" up to "\E" (or the end) is literal text: copied as written, in a class as outside.
  bool literal_run() {
    if (p_.compare(i_, 2, R"(\Q)") != 0) return false;
    copy(past(R"(\E)", i_ + 2) - i_);
    return true;
  }

  void escape() {
    if (literal_run()) return;
    const char e = i_ + 1 < p_.size() ? p_[i_ + 1] : '\0';
    switch (e) {
      case 'w': out_.text += kWord; break;
      case 'W': out_.text += kNotWord; break;
      case 's': out_.text += kSpace; break;
      case 'S': out_.text += kNotSpace; break;
      case 'b':
      case 'B':
        out_.text += e == 'b' ? kBoundary : kNotBoundary;
        if (quantifier_follows(i_ + 2)) out_.check_written = true;
        break;
      case 'c': copy(3); return;  // "\c" takes the character after it as it stands
      default: copy(2); return;
    }
    i_ += 2;
  }

  bool quantifier_follows(std::size_t j) const {
    while (extended_ && j < p_.size()) {
      if (p_[j] == ' ' || p_[j] == '\t' || p_[j] == '\n' || p_[j] == '\r' || p_[j] == '\f' || p_[j] == '\v') {
        ++j;
      } else if (p_[j] == '#') {
        j = past("\n", j);
      } else {
        break;
      }
    }
    return j < p_.size() && (p_[j] == '*' || p_[j] == '+' || p_[j] == '?' || p_[j] == '{');
  }

  // A group's end gives back the settings of its start; "(?x)" and "(?x:" turn extended syntax on
  // (and "(?-x)", "(?^)" off), where "#" begins a comment.
  void open_group() {
    if (p_.compare(i_, 3, "(?#") == 0) {  // a comment runs to the first ")", escapes and all
      copy(past(")", i_) - i_);
      return;
    }
    std::size_t j = i_ + 1;
    if (j < p_.size() && p_[j] == '?') {
      std::size_t k = j + 1;
      while (k < p_.size() && (is_ascii_letter(p_[k]) || p_[k] == '-' || p_[k] == '^')) ++k;
      if (k < p_.size() && (p_[k] == ')' || p_[k] == ':')) {
        const bool group = p_[k] == ':';
        if (group) saved_.push_back(extended_);
        bool on = true;
        for (std::size_t m = j + 1; m < k; ++m) {
          if (p_[m] == '^') extended_ = false;
          else if (p_[m] == '-') on = false;
          else if (p_[m] == 'x') extended_ = on;
        }
        copy(k + 1 - i_);
        return;
      }
    }
    saved_.push_back(extended_);
    copy(1);
  }

  // A class "[...]": its escapes spelled in place. "\W" in a class is a complement inside a union,
  // which one class cannot hold: the class becomes "(?:[rest]|[^word])", or for "[^...]"
  // "(?:(?![rest])[word])", each one character long like the class.
  void bracket() {
    std::string body;
    bool negated = false, not_word = false;
    std::size_t j = i_ + 1;
    if (j < p_.size() && p_[j] == '^') {
      negated = true;
      ++j;
    }
    const std::size_t first = j;
    while (j < p_.size() && (p_[j] != ']' || j == first)) {
      const std::size_t start = j;
      if (p_[j] == '\\') {
        const char e = j + 1 < p_.size() ? p_[j + 1] : '\0';
        if (e == 'Q') {
          j = past(R"(\E)", j + 2);
        } else if (e == 'w' || e == 's' || e == 'S' || e == 'W') {
          if (e == 'w') body += kWordSet;
          if (e == 's') body += kSpace;
          if (e == 'S') body += kNotSpace;
          if (e == 'W') not_word = true;
          j += 2;
          continue;
        } else {
          j = std::min(p_.size(), j + (e == 'c' ? 3 : 2));
        }
      } else if (const std::size_t end = posix_class_end(j)) {
        j = end;
      } else {
        ++j;
      }
      body.append(p_.substr(start, j - start));
    }
    if (j >= p_.size()) {  // no closing "]": the engine refuses the pattern as written
      out_.check_written = true;
      out_.text.append(p_.substr(i_));
      i_ = p_.size();
      return;
    }
    i_ = j + 1;
    std::string& o = out_.text;
    if (!not_word) {
      o.append(negated ? "[^" : "[").append(body).append("]");
      return;
    }
    out_.check_written = true;
    const std::string_view lead = !body.empty() && body.front() == '^' ? R"(\)" : "";
    if (body.empty()) {
      o += negated ? kWord : kNotWord;
    } else if (!negated) {
      o.append("(?:[").append(lead).append(body).append("]|").append(kNotWord).append(")");
    } else {
      o.append("(?:(?![").append(lead).append(body).append("])").append(kWord).append(")");
    }
  }

  // The end of a POSIX class such as "[:alpha:]" or "[:^space:]" that starts at j, or 0.
  std::size_t posix_class_end(std::size_t j) const {
    if (p_[j] != '[' || j + 1 >= p_.size()) return 0;
    const char kind = p_[j + 1];
    if (kind != ':' && kind != '.' && kind != '=') return 0;
    std::size_t k = j + 2;
    if (k < p_.size() && p_[k] == '^') ++k;
    while (k < p_.size() && is_ascii_letter(p_[k])) ++k;
    if (k + 1 < p_.size() && p_[k] == kind && p_[k + 1] == ']') return k + 2;
    return 0;
  }

  std::string_view p_;
  std::size_t i_ = 0;
  Spelled out_;
  bool extended_ = false;
  std::vector<bool> saved_;
};

pcre2_code* compile_text(std::string_view text, int& code) {
  PCRE2_SIZE offset = 0;
  return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), kOptions, &code, &offset,
                       compile_context());
}

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

void Regex::Free::operator()(pcre2_code* code) const { pcre2_code_free(code); }

std::size_t Regex::capture_count() const {
  std::uint32_t n = 0;
  pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &n);
  return n;
}

std::size_t Regex::compiled_size() const {
  std::size_t n = 0;
  pcre2_pattern_info(code_.get(), PCRE2_INFO_SIZE, &n);
  return n;
}

std::optional<RegexMatch> Regex::find(std::string_view text) const {
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
  if (!data) throw std::bad_alloc();
  const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                             data.get(), nullptr);
  if (rc == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
  if (rc < 0) return std::nullopt;  // no match, or a match limit reached
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  RegexMatch match{text.substr(ovector[0], ovector[1] - ovector[0]), std::nullopt};
  if (rc >= 2 && ovector[2] != PCRE2_UNSET) match.group = text.substr(ovector[2], ovector[3] - ovector[2]);
  return match;
}

Result<Regex> compile_regex(std::string_view pattern, std::size_t max_compiled_bytes) {
  const Spelled spelled = UnicodeClasses(pattern).spell();
  int code = 0;
  std::unique_ptr<pcre2_code, CodeFree> compiled(compile_text(spelled.text, code));
  if (!compiled || spelled.check_written) {
    int written_code = 0;
    if (!std::unique_ptr<pcre2_code, CodeFree>(compile_text(pattern, written_code))) {
      code = written_code;
      compiled.reset();
    }
  }
  if (!compiled) {
    if (code == PCRE2_ERROR_HEAP_FAILED) throw std::bad_alloc();
    return unexpected(error_text(code));
  }
  Regex regex(compiled.release(), pattern);
  if (const std::size_t size = regex.compiled_size(); size > max_compiled_bytes)
    return unexpected(
        fmt::format("compiled pattern of {} bytes exceeds the limit of {} bytes", size, max_compiled_bytes));
  return regex;
}

}  // namespace kavranel
