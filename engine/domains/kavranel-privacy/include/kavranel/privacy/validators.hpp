#pragma once
// Checksum and plausibility tests of the PII patterns: pure functions of a text. The digit tests
// first reduce the text to its ASCII digits, so that any other character (a separator, a letter, a
// digit of another script) is dropped and only the digits left are counted and tested. The IBAN
// test strips white space and accepts nothing but capitals and digits.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavranel::privacy {

// The characters "0" to "9" of the text, in order; everything else is dropped.
std::string ascii_digits(std::string_view text);
// The values 0 to 9 of the text's characters "0" to "9".
std::vector<std::uint8_t> digit_values(std::string_view text);
// The text without the characters Unicode classes as white space.
std::string strip_whitespace(std::string_view text);
// Each capital "A" to "Z" replaced by its number, "10" to "35"; other characters kept.
std::string iban_letters_to_digits(std::string_view text);

bool validate_us_ssn(std::string_view text);
bool validate_ca_sin(std::string_view text);
bool validate_uk_nhs(std::string_view text);
bool validate_in_aadhaar(std::string_view text);
bool validate_br_cpf(std::string_view text);
bool validate_jp_my_number(std::string_view text);
bool validate_au_tfn(std::string_view text);
bool validate_credit_card(std::string_view text);
bool validate_iban(std::string_view text);
bool validate_aba_routing(std::string_view text);
bool accept_any(std::string_view text);

}  // namespace kavranel::privacy
