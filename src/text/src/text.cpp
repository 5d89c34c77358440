/*
 * UTF-8 helpers built on ICU's macros and converters. Validation and trimming step through the
 * bytes one code point at a time with U8_NEXT and U8_PREV, which give a negative code point for an
 * ill-formed sequence. Lower-casing uses a plain byte fold when every byte is ASCII. Otherwise it
 * converts UTF-8 to UTF-16, lowers the text in the root locale and converts back, and returns the
 * input unchanged if any ICU step reports a failure.
 */
#include "app/text/text.hpp"

#include <algorithm>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "kavranel/core/ascii.hpp"

namespace app {

bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::string trim_unicode(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  std::int32_t begin = 0;
  while (begin < n) {
    std::int32_t next = begin;
    UChar32 c;
    U8_NEXT(p, next, n, c);
    // An ill-formed sequence stops the trim just as a non-space character does, so the bytes from
    // there on are kept.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  std::int32_t end = n;
  while (end > begin) {
    std::int32_t prev = end;
    UChar32 c;
    U8_PREV(p, begin, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string to_lower_unicode(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return kavranel::ascii::to_lower(text);
  UErrorCode err = U_ZERO_ERROR;
  std::int32_t len16 = 0;
  // This call only measures. With no buffer, ICU puts the UTF-16 length in len16 and sets an
  // overflow error, which is cleared before the real conversion. Ill-formed bytes become U+FFFD.
  u_strFromUTF8WithSub(nullptr, 0, &len16, text.data(), static_cast<std::int32_t>(text.size()), 0xFFFD, nullptr, &err);
  err = U_ZERO_ERROR;
  std::vector<UChar> src(static_cast<std::size_t>(len16) + 1);
  u_strFromUTF8WithSub(src.data(), len16 + 1, nullptr, text.data(), static_cast<std::int32_t>(text.size()), 0xFFFD,
                       nullptr, &err);
  if (U_FAILURE(err)) return std::string(text);
  // "" is ICU's root locale: no Turkish or Lithuanian rules, final sigma handled by context.
  std::vector<UChar> low(static_cast<std::size_t>(len16) * 3 + 8);
  err = U_ZERO_ERROR;
  // The output buffer has three UTF-16 units for each input unit plus some slack, because the full
  // lower-case mapping can make the text longer.
  const std::int32_t low_len =
      u_strToLower(low.data(), static_cast<std::int32_t>(low.size()), src.data(), len16, "", &err);
  if (U_FAILURE(err)) return std::string(text);
  std::int32_t len8 = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &len8, low.data(), low_len, &err);
  std::string out(static_cast<std::size_t>(len8), '\0');
  err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), len8, nullptr, low.data(), low_len, &err);
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return std::string(text);
  return out;
}

std::string trim_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace app
