#pragma once
// UTF-8 decoding, one sequence at a time, on ICU's well-formedness rules (no overlong forms, no
// surrogates, nothing above U+10FFFF), and encoding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/utf8.h>

namespace kavranel::utf8 {

// The code point at the front of a text and the bytes it takes. Where no well-formed sequence
// starts, no code point and the length of the ill-formed part: its longest well-formed prefix,
// at least one byte (the part that one replacement character stands for).
struct Step {
  std::optional<char32_t> code_point;
  std::size_t length = 1;
};

// Decodes at `at`, which is below the text's size.
inline Step decode(std::string_view text, std::size_t at) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data()) + at;
  const auto left = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - at, U8_MAX_LENGTH));
  std::int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(p, i, left, c);
  if (c < 0) return {std::nullopt, static_cast<std::size_t>(i)};
  return {static_cast<char32_t>(c), static_cast<std::size_t>(i)};
}

// Appends the code point, which is a Unicode scalar value (no surrogate, at most U+10FFFF).
inline void append(std::string& to, char32_t code_point) {
  char buffer[U8_MAX_LENGTH];
  std::int32_t n = 0;
  U8_APPEND_UNSAFE(buffer, n, static_cast<UChar32>(code_point));
  to.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace kavranel::utf8
