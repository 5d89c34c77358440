#include "kavranel/core/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <new>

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
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kOptions,
                                       &code, &offset, compile_context());
  if (!compiled) {
    if (code == PCRE2_ERROR_HEAP_FAILED) throw std::bad_alloc();
    return unexpected(error_text(code));
  }
  Regex regex(compiled, pattern);
  if (const std::size_t size = regex.compiled_size(); size > max_compiled_bytes)
    return unexpected(
        fmt::format("compiled pattern of {} bytes exceeds the limit of {} bytes", size, max_compiled_bytes));
  return regex;
}

}  // namespace kavranel
