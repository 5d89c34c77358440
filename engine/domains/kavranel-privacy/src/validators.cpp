#include "kavranel/privacy/validators.hpp"

#include <array>
#include <cstddef>

#include "kavranel/core/utf8.hpp"

namespace kavranel::privacy {
namespace {

// The code point at the front of the text and its length in bytes; a byte that does not start a
// well-formed UTF-8 sequence is returned alone, as a value no Unicode character has.
struct CodePoint {
  char32_t value;
  std::size_t length;
};

constexpr char32_t kNotACharacter = 0xFFFFFFFF;

CodePoint next_code_point(std::string_view s) {
  const utf8::Step step = utf8::decode(s, 0);
  if (!step.code_point) return {kNotACharacter, 1};
  return {*step.code_point, step.length};
}

// The Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

template <class F>
void for_each_code_point(std::string_view s, F&& f) {
  while (!s.empty()) {
    const CodePoint cp = next_code_point(s);
    f(cp.value, s.substr(0, cp.length));
    s.remove_prefix(cp.length);
  }
}

// The digit values left once the text is reduced to its ASCII digits, as ascii_digits reduces it:
// separators, letters and digits of other scripts are all dropped.
std::vector<std::uint8_t> reduced_digits(std::string_view text) { return digit_values(text); }

template <std::size_t N>
unsigned weighted_sum(const std::vector<std::uint8_t>& d, const std::array<unsigned, N>& weights) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < N; ++i) sum += weights[i] * d[i];
  return sum;
}

// Doubling every second digit from the right; true when the sum is a multiple of 10.
bool luhn(const std::vector<std::uint8_t>& d) {
  unsigned sum = 0;
  bool doubled = false;
  for (auto it = d.rbegin(); it != d.rend(); ++it) {
    unsigned v = *it;
    if (doubled) {
      v *= 2;
      if (v > 9) v -= 9;
    }
    sum += v;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

}  // namespace

std::string ascii_digits(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

std::vector<std::uint8_t> digit_values(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (char c : text)
    if (c >= '0' && c <= '9') out.push_back(static_cast<std::uint8_t>(c - '0'));
  return out;
}

std::string strip_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t cp, std::string_view bytes) {
    if (!is_white_space(cp)) out.append(bytes);
  });
  return out;
}

std::string iban_letters_to_digits(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      out += std::to_string(c - 'A' + 10);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool validate_us_ssn(std::string_view text) {
  const auto d = reduced_digits(text);
  if (d.size() != 9) return false;
  const unsigned area = d[0] * 100u + d[1] * 10u + d[2];
  const unsigned group = d[3] * 10u + d[4];
  const unsigned serial = d[5] * 1000u + d[6] * 100u + d[7] * 10u + d[8];
  return area >= 1 && area <= 899 && area != 666 && group != 0 && serial != 0;
}

bool validate_ca_sin(std::string_view text) {
  const auto d = reduced_digits(text);
  if (d.size() != 9 || d[0] == 0 || d[0] == 8) return false;
  return luhn(d);
}

bool validate_uk_nhs(std::string_view text) {
  const auto d = reduced_digits(text);
  if (d.size() != 10) return false;
  const unsigned r = weighted_sum(d, std::array<unsigned, 9>{10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  const unsigned check = r == 0 ? 0 : 11 - r;
  return check == d[9];
}

bool validate_in_aadhaar(std::string_view text) {
  const auto d = reduced_digits(text);
  return d.size() == 12 && d[0] >= 2;
}

bool validate_br_cpf(std::string_view text) {
  const auto d = reduced_digits(text);
  if (d.size() != 11) return false;
  bool all_equal = true;
  for (std::uint8_t v : d) all_equal = all_equal && v == d[0];
  if (all_equal) return false;
  const unsigned r1 = weighted_sum(d, std::array<unsigned, 9>{10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  const unsigned c1 = r1 < 2 ? 0 : 11 - r1;
  if (c1 != d[9]) return false;
  const unsigned r2 = (weighted_sum(d, std::array<unsigned, 9>{11, 10, 9, 8, 7, 6, 5, 4, 3}) + 2 * c1) % 11;
  const unsigned c2 = r2 < 2 ? 0 : 11 - r2;
  return c2 == d[10];
}

bool validate_jp_my_number(std::string_view text) {
  const auto d = reduced_digits(text);
  if (d.size() != 12) return false;
  const unsigned r = weighted_sum(d, std::array<unsigned, 11>{6, 5, 4, 3, 2, 7, 6, 5, 4, 3, 2}) % 11;
  const unsigned check = r < 2 ? 0 : 11 - r;
  return check == d[11];
}

bool validate_au_tfn(std::string_view text) {
  const auto d = reduced_digits(text);
  if (d.size() != 9) return false;
  return weighted_sum(d, std::array<unsigned, 9>{1, 4, 3, 7, 5, 8, 6, 9, 10}) % 11 == 0;
}

bool validate_credit_card(std::string_view text) {
  const auto d = reduced_digits(text);
  if (d.size() < 13 || d.size() > 19 || d[0] < 3 || d[0] > 6) return false;
  return luhn(d);
}

bool validate_iban(std::string_view text) {
  const std::string s = strip_whitespace(text);
  if (s.size() < 15 || s.size() > 34) return false;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!upper(s[0]) || !upper(s[1]) || !digit(s[2]) || !digit(s[3])) return false;
  // An IBAN is capital letters and digits only; any other character fails rather than being
  // folded in as a zero.
  for (char c : s)
    if (!upper(c) && !digit(c)) return false;
  const std::string u = iban_letters_to_digits(s.substr(4) + s.substr(0, 4));
  unsigned r = 0;
  for (char c : u) r = (10 * r + static_cast<unsigned>(c - '0')) % 97;
  return r == 1;
}

bool validate_aba_routing(std::string_view text) {
  const auto d = reduced_digits(text);
  if (d.size() != 9) return false;
  const unsigned sum = 3 * (d[0] + d[3] + d[6]) + 7 * (d[1] + d[4] + d[7]) + (d[2] + d[5] + d[8]);
  return sum % 10 == 0;
}

bool accept_any(std::string_view) { return true; }

}  // namespace kavranel::privacy
