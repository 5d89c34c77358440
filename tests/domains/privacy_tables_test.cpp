// The PII Scanner holds the table of personal-data patterns row by row as it is written here: a
// verbatim copy of the table, compared with the scanner a constructor builds.

#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavranel/privacy/modules.hpp"

namespace kavranel::privacy {
namespace {

using kavranel::domain_test::between;
using kavranel::domain_test::lines;

// Rows whose pattern holds a vendor's prefix or a key-block marker give its shape in words only;
// their pattern is not compared here.
constexpr std::string_view kRows = R"rows(
1. "US SSN": pattern "\b(\d{3}-\d{2}-\d{4})\b"; region "US"; category "national_id"; class NationalId; severity Critical; confidence 0.95; validator `validate_us_ssn`.
2. "Canadian SIN": pattern "\b(\d{3}[\s-]\d{3}[\s-]\d{3})\b"; region "CA"; category "national_id"; class NationalId; severity Critical; confidence 0.9; validator `validate_ca_sin`.
3. "UK NINO": pattern "\b([A-CEGHJ-PR-TW-Z]{2}\s?\d{2}\s?\d{2}\s?\d{2}\s?[A-D])\b"; region "UK"; category "national_id"; class NationalId; severity Critical; confidence 0.92; no validator.
4. "UK NHS": pattern "\b(\d{3}\s\d{3}\s\d{4})\b"; region "UK"; category "national_id"; class NationalId; severity Critical; confidence 0.85; validator `validate_uk_nhs`.
5. "Indian Aadhaar": pattern "\b([2-9]\d{3}\s?\d{4}\s?\d{4})\b"; region "IN"; category "national_id"; class NationalId; severity Critical; confidence 0.88; validator `validate_in_aadhaar`.
6. "Brazilian CPF": pattern "\b(\d{3}\.\d{3}\.\d{3}-\d{2})\b"; region "BR"; category "national_id"; class NationalId; severity Critical; confidence 0.92; validator `validate_br_cpf`.
7. "German Steuer-ID": pattern "\b(\d{2}\s?\d{3}\s?\d{3}\s?\d{3})\b"; region "DE"; category "national_id"; class NationalId; severity Critical; confidence 0.7; no validator.
8. "French NIR": pattern "\b([12]\s?\d{2}\s?\d{2}\s?\d{2}\s?\d{3}\s?\d{3}\s?\d{2})\b"; region "FR"; category "national_id"; class NationalId; severity Critical; confidence 0.85; no validator.
9. "Korean RRN": pattern "\b(\d{6}-[1-4]\d{6})\b"; region "KR"; category "national_id"; class NationalId; severity Critical; confidence 0.9; no validator.
10. "Japanese My Number": pattern "\b(\d{4}\s?\d{4}\s?\d{4})\b"; region "JP"; category "national_id"; class NationalId; severity Critical; confidence 0.7; validator `validate_jp_my_number`.
11. "Mexican CURP": pattern "\b([A-Z]{4}\d{6}[HM][A-Z]{5}[A-Z\d]{2})\b"; region "MX"; category "national_id"; class NationalId; severity Critical; confidence 0.92; no validator.
12. "Australian TFN": pattern "\b(\d{3}\s?\d{3}\s?\d{3})\b"; region "AU"; category "national_id"; class NationalId; severity Critical; confidence 0.7; validator `validate_au_tfn`.
13. "Italian Codice Fiscale": pattern "\b([A-Z]{6}\d{2}[A-EHLMPR-T]\d{2}[A-Z]\d{3}[A-Z])\b"; region "IT"; category "national_id"; class NationalId; severity Critical; confidence 0.92; no validator.
14. "Spanish DNI/NIE": pattern "\b([0-9XYZ]\d{7}[A-Z])\b"; region "ES"; category "national_id"; class NationalId; severity Critical; confidence 0.88; no validator.
15. "Dutch BSN": pattern "\b(\d{9})\b"; region "NL"; category "national_id"; class NationalId; severity Critical; confidence 0.5; no validator.
16. "Swiss AHV": pattern "\b(756\.\d{4}\.\d{4}\.\d{2})\b"; region "CH"; category "national_id"; class NationalId; severity Critical; confidence 0.95; no validator.
17. "Credit Card": pattern "\b([3-6]\d{3}[\s-]?\d{4}[\s-]?\d{4}[\s-]?\d{2,4})\b"; no region; category "credit_card"; class Financial; severity Critical; confidence 0.95; validator `validate_credit_card`.
18. "IBAN": pattern "\b([A-Z]{2}\d{2}\s?[\dA-Z]{4}\s?[\dA-Z]{4}\s?[\dA-Z]{4}(?:\s?[\dA-Z]{4}){0,5})\b"; no region; category "iban"; class Financial; severity Critical; confidence 0.9; validator `validate_iban`.
19. "SWIFT/BIC": pattern "\b([A-Z]{4}[A-Z]{2}[A-Z\d]{2}(?:[A-Z\d]{3})?)\b"; no region; category "swift"; class Financial; severity Medium; confidence 0.75; no validator.
20. "US ABA Routing": pattern "\b(0[0-9]\d{7}|1[0-2]\d{7}|2[1-9]\d{7}|3[0-2]\d{7})\b"; region "US"; category "routing_number"; class Financial; severity High; confidence 0.8; validator `validate_aba_routing`.
21. "Bitcoin Address": pattern "\b([13][a-km-zA-HJ-NP-Z1-9]{25,34}|bc1[a-zA-HJ-NP-Z0-9]{39,59})\b"; no region; category "crypto_wallet"; class Financial; severity High; confidence 0.9; no validator.
22. "Ethereum Address": pattern "\b(0x[a-fA-F0-9]{40})\b"; no region; category "crypto_wallet"; class Financial; severity High; confidence 0.92; no validator.
23. "AWS Access Key": pattern of this shape: a word boundary; one capture group holding the vendor's fixed four-character upper-case key prefix followed by exactly 16 characters from 0-9 and A-Z; a word boundary. No region; category "api_key"; class Credential; severity Critical; confidence 0.99; no validator.
24. "AWS Secret Key": pattern `(?i)aws.{0,20}secret.{0,20}['"]([A-Za-z0-9/+=]{40})['"]`; no region; category "api_key"; class Credential; severity Critical; confidence 0.95; no validator.
25. "GCP API Key": pattern of this shape: a word boundary; one capture group holding the vendor's fixed four-character key prefix (letters of both cases) followed by exactly 35 characters from 0-9, A-Z, a-z, "_" and "-"; a word boundary. No region; category "api_key"; class Credential; severity Critical; confidence 0.98; no validator.
26. "GitHub Token": pattern of this shape: a word boundary; one capture group holding five alternatives: four short vendor prefixes (three lower-case letters and an underscore each), each followed by exactly 36 characters from A-Z, a-z and 0-9, and one long vendor prefix of eleven characters (lower-case letters and underscores, ending with an underscore) followed by exactly 82 characters from A-Z, a-z, 0-9 and "_"; a word boundary. No region; category "api_key"; class Credential; severity Critical; confidence 0.99; no validator.
27. "Slack Token": pattern of this shape: a word boundary; one capture group holding the vendor's fixed three-letter lower-case prefix, one letter out of a set of five lower-case letters, a hyphen, 10 to 13 digits 0-9, a hyphen, 10 to 13 digits 0-9, then any number of characters from a-z, A-Z, 0-9 and "-"; a word boundary. No region; category "api_key"; class Credential; severity Critical; confidence 0.98; no validator.
28. "Stripe Key": pattern of this shape: a word boundary; one capture group holding a vendor prefix (one of two lower-case letters, then a fixed lower-case letter and an underscore), one of two fixed lower-case mode words followed by an underscore (a non-capturing alternation), then 24 or more characters from A-Z, a-z and 0-9; a word boundary. No region; category "api_key"; class Credential; severity Critical; confidence 0.99; no validator.
29. "Twilio Key": pattern of this shape: a word boundary; one capture group holding the vendor's fixed two-letter upper-case prefix followed by exactly 32 characters from a-f and 0-9; a word boundary. No region; category "api_key"; class Credential; severity Critical; confidence 0.9; no validator.
30. "SendGrid Key": pattern of this shape: a word boundary; one capture group holding the vendor's fixed two-letter upper-case prefix and a literal dot, exactly 22 characters from A-Z, a-z, 0-9, "_" and "-", a literal dot, exactly 43 characters from the same set; a word boundary. No region; category "api_key"; class Credential; severity Critical; confidence 0.98; no validator.
31. "Generic API Key": pattern `(?i)(?:api[_-]?key|apikey|access[_-]?key)\s*[:=]\s*['"]?([A-Za-z0-9_-]{20,})['"]?`; no region; category "api_key"; class Credential; severity High; confidence 0.8; no validator.
32. "RSA Private Key": pattern of this shape: a plain literal, the opening marker line of a PEM private-key block (five hyphens, the begin word, the key-type words, five hyphens), in which the key-type word of the PKCS #1 RSA form together with its following space is optional (a non-capturing optional group), so that both the PKCS #1 RSA form and the generic PKCS #8 form match; no anchors, no capture group, case-sensitive. No region; category "private_key"; class Credential; severity Critical; confidence 0.99; validator `accept_any`.
33. "EC Private Key": pattern of this shape: a plain literal, the opening marker line of a PEM EC private-key block; no anchors, no group. No region; category "private_key"; class Credential; severity Critical; confidence 0.99; validator `accept_any`.
34. "PGP Private Key": pattern of this shape: a plain literal, the opening armour line of an OpenPGP private-key block; no anchors, no group. No region; category "private_key"; class Credential; severity Critical; confidence 0.99; validator `accept_any`.
35. "SSH Private Key": pattern of this shape: a plain literal, the opening marker line of an OpenSSH private-key block; no anchors, no group. No region; category "private_key"; class Credential; severity Critical; confidence 0.99; validator `accept_any`.
36. "JWT Token": pattern "\b(eyJ[A-Za-z0-9_-]{10,}\.eyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,})\b"; no region; category "token"; class Credential; severity High; confidence 0.95; no validator.
37. "Bearer Token": pattern "(?i)bearer\s+([A-Za-z0-9_-]{20,})"; no region; category "token"; class Credential; severity High; confidence 0.85; no validator.
38. "DB Connection String": pattern `(?i)(?:mysql|postgres|mongodb|redis|mssql)://[^\s'"]{10,}`; no region; category "connection_string"; class Credential; severity Critical; confidence 0.95; validator `accept_any`.
39. "Credential in URL": pattern "://.+:([^@]{3,})@"; no region; category "password"; class Credential; severity Critical; confidence 0.9; no validator.
40. "Password Assignment": pattern `(?i)(?:password|passwd|pwd)\s*[:=]\s*['"]([^'"]{3,})['"]`; no region; category "password"; class Credential; severity Critical; confidence 0.85; no validator.
)rows";

struct Row {
  std::string name;
  std::optional<std::string> pattern;
  std::optional<std::string> region;
  std::string category, pii_class, severity;
  double confidence = 0;
  std::optional<std::string> validator;
};

std::vector<Row> parse_rows() {
  std::vector<Row> rows;
  for (const std::string& line : lines(kRows)) {
    Row r;
    r.name = between(line, ". \"", "\":");
    const std::string_view after_name = std::string_view(line).substr(line.find("\": pattern ") + 11);
    if (after_name.starts_with('"')) {
      r.pattern = std::string(after_name.substr(1, after_name.find("\"; ") - 1));
    } else if (after_name.starts_with('`')) {
      r.pattern = std::string(after_name.substr(1, after_name.find("`; ") - 1));
    }
    const std::string region = between(line, "; region \"", "\"");
    if (!region.empty()) r.region = region;
    r.category = between(line, "; category \"", "\"");
    r.pii_class = between(line, "; class ", ";");
    r.severity = between(line, "; severity ", ";");
    r.confidence = std::stod(between(line, "; confidence ", ";"));
    const std::string validator = between(line, "; validator `", "`");
    if (!validator.empty()) r.validator = validator;
    rows.push_back(r);
  }
  return rows;
}

std::string class_text(PiiClass c) {
  switch (c) {
    case PiiClass::NationalId: return "NationalId";
    case PiiClass::Financial: return "Financial";
    case PiiClass::Credential: return "Credential";
  }
  return "?";
}

TEST(PiiTableRows, TheScannerHoldsEveryRowAsWritten) {
  const std::map<std::string, Validator> validators{
      {"validate_us_ssn", validate_us_ssn},           {"validate_ca_sin", validate_ca_sin},
      {"validate_uk_nhs", validate_uk_nhs},           {"validate_in_aadhaar", validate_in_aadhaar},
      {"validate_br_cpf", validate_br_cpf},           {"validate_jp_my_number", validate_jp_my_number},
      {"validate_au_tfn", validate_au_tfn},           {"validate_credit_card", validate_credit_card},
      {"validate_iban", validate_iban},               {"validate_aba_routing", validate_aba_routing},
      {"accept_any", accept_any}};
  const std::vector<Row> rows = parse_rows();
  ASSERT_EQ(rows.size(), 40u);
  const PiiScanner scanner;
  ASSERT_EQ(scanner.patterns.size(), rows.size());
  int patterns_compared = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& want = rows[i];
    const PiiPattern& have = scanner.patterns[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(have.name, want.name);
    if (want.pattern) {
      EXPECT_EQ(have.regex.pattern(), *want.pattern);
      ++patterns_compared;
    }
    EXPECT_EQ(have.region, want.region);
    EXPECT_EQ(have.category, want.category);
    EXPECT_EQ(class_text(have.pii_class), want.pii_class);
    EXPECT_EQ(severity_text(have.severity), want.severity);
    EXPECT_EQ(have.confidence, want.confidence);
    ASSERT_EQ(have.validator.has_value(), want.validator.has_value());
    if (want.validator) {
      ASSERT_TRUE(validators.contains(*want.validator)) << *want.validator;
      EXPECT_EQ(*have.validator, validators.at(*want.validator));
    }
  }
  EXPECT_EQ(patterns_compared, 29);
}

// The rows given by their shape: the pattern must have that shape.
TEST(PiiTableRows, RowsGivenByShape) {
  const PiiScanner scanner;
  struct Shape {
    std::size_t row;
    std::string pattern_shape;  // a pattern that states the shape
  };
  const std::vector<Shape> shapes{
      {23, R"(^\\b\([A-Z0-9]{4}\[0-9A-Z\]\{16\}\)\\b$)"},
      {25, R"(^\\b\([A-Za-z]{4}\[0-9A-Za-z_-\]\{35\}\)\\b$)"},
      {29, R"(^\\b\([A-Z]{2}\[a-f0-9\]\{32\}\)\\b$)"},
      {32, R"(^-----BEGIN \(\?:RSA \)\?PRIVATE KEY-----$)"},
      {33, R"(^-----BEGIN EC PRIVATE KEY-----$)"},
      {34, R"(^-----BEGIN PGP PRIVATE KEY BLOCK-----$)"},
      {35, R"(^-----BEGIN OPENSSH PRIVATE KEY-----$)"},
  };
  for (const Shape& s : shapes) {
    const Result<Regex> shape = compile_regex(s.pattern_shape);
    ASSERT_TRUE(shape) << shape.error();
    EXPECT_TRUE(shape->matches(scanner.patterns[s.row - 1].regex.pattern()))
        << s.row << ": " << scanner.patterns[s.row - 1].regex.pattern();
  }
}

}  // namespace
}  // namespace kavranel::privacy
