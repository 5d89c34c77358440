#include "kavranel/privacy/modules.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "domain_test_support.hpp"
#include "kavranel/core/log.hpp"

namespace kavranel::privacy {
namespace {

using namespace kavranel::domain_test;

const PiiPattern* pattern_named(const PiiScanner& s, std::string_view name) {
  for (const auto& p : s.patterns)
    if (p.name == name) return &p;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The pattern table

TEST(PiiTable, EveryRowCompilesInTableOrder) {
  const PiiScanner scanner;
  ASSERT_EQ(scanner.patterns.size(), 40u);
  for (std::size_t i = 0; i < pii_pattern_table.size(); ++i) {
    EXPECT_EQ(scanner.patterns[i].name, pii_pattern_table[i].name);
    EXPECT_EQ(scanner.patterns[i].category, pii_pattern_table[i].category);
    EXPECT_EQ(scanner.patterns[i].confidence, pii_pattern_table[i].confidence);
    EXPECT_EQ(scanner.patterns[i].regex.pattern(), pii_pattern_table[i].pattern);
  }
}

TEST(PiiTable, ClassesSeveritiesRegionsAndCategoriesStandAsListed) {
  std::map<PiiClass, int> classes;
  std::set<std::string_view> names, regions, categories;
  std::vector<std::size_t> high;
  for (std::size_t i = 0; i < pii_pattern_table.size(); ++i) {
    const PiiRow& r = pii_pattern_table[i];
    const std::size_t row = i + 1;
    names.insert(r.name);
    categories.insert(r.category);
    ++classes[r.pii_class];
    EXPECT_EQ(r.pii_class, row <= 16 ? PiiClass::NationalId : row <= 22 ? PiiClass::Financial : PiiClass::Credential)
        << r.name;
    if (r.severity == Severity::High) high.push_back(row);
    EXPECT_NE(r.severity, Severity::Low) << r.name;
    if (row == 19) {
      EXPECT_EQ(r.severity, Severity::Medium);
    }
    EXPECT_EQ(r.region.has_value(), row <= 16 || row == 20) << r.name;
    if (r.region) {
      regions.insert(*r.region);
      EXPECT_EQ(r.region->size(), 2u);
    }
    EXPECT_GE(r.confidence, 0.5);
    EXPECT_LE(r.confidence, 0.99);
  }
  EXPECT_EQ(names.size(), 40u);
  EXPECT_EQ(classes[PiiClass::NationalId], 16);
  EXPECT_EQ(classes[PiiClass::Financial], 6);
  EXPECT_EQ(classes[PiiClass::Credential], 18);
  EXPECT_EQ(high, (std::vector<std::size_t>{20, 21, 22, 31, 36, 37}));
  EXPECT_EQ(regions, (std::set<std::string_view>{"US", "CA", "UK", "IN", "BR", "DE", "FR", "KR", "JP", "MX", "AU",
                                                 "IT", "ES", "NL", "CH"}));
  EXPECT_EQ(categories, (std::set<std::string_view>{"national_id", "credit_card", "iban", "swift", "routing_number",
                                                    "crypto_wallet", "api_key", "private_key", "token",
                                                    "connection_string", "password"}));
  EXPECT_EQ(static_cast<int>(PiiClass::Financial), 2);
  EXPECT_EQ(static_cast<int>(PiiClass::Credential), 3);
}

TEST(PiiTable, ValidatorsSitOnTheirRows) {
  const std::map<std::string_view, Validator> expected{
      {"US SSN", validate_us_ssn},           {"Canadian SIN", validate_ca_sin},
      {"UK NHS", validate_uk_nhs},           {"Indian Aadhaar", validate_in_aadhaar},
      {"Brazilian CPF", validate_br_cpf},    {"Japanese My Number", validate_jp_my_number},
      {"Australian TFN", validate_au_tfn},   {"Credit Card", validate_credit_card},
      {"IBAN", validate_iban},               {"US ABA Routing", validate_aba_routing},
      {"RSA Private Key", accept_any},       {"EC Private Key", accept_any},
      {"PGP Private Key", accept_any},       {"SSH Private Key", accept_any},
      {"DB Connection String", accept_any}};
  int with_validator = 0;
  for (const PiiRow& r : pii_pattern_table) {
    auto it = expected.find(r.name);
    ASSERT_EQ(r.validator.has_value(), it != expected.end()) << r.name;
    if (r.validator) {
      ++with_validator;
      EXPECT_EQ(*r.validator, it->second) << r.name;
    }
  }
  EXPECT_EQ(with_validator, 15);
}

TEST(PiiTable, PatternTextsKeepTheirEscapes) {
  EXPECT_EQ(pii_pattern_table[0].pattern, "\\b(\\d{3}-\\d{2}-\\d{4})\\b");
  EXPECT_EQ(pii_pattern_table[38].pattern, "://.+:([^@]{3,})@");
  EXPECT_EQ(pii_pattern_table[23].pattern, "(?i)aws.{0,20}secret.{0,20}['\"]([A-Za-z0-9/+=]{40})['\"]");
  EXPECT_EQ(pii_pattern_table[39].pattern, "(?i)(?:password|passwd|pwd)\\s*[:=]\\s*['\"]([^'\"]{3,})['\"]");
}

struct MatchCase {
  std::string_view row;
  std::string text;
  std::string capture;  // empty: the pattern has no group and matches as a whole
  bool matches = true;
};

TEST(PiiTable, PatternsFindWhatTheirRowsName) {
  const std::string key40 = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
  const std::vector<MatchCase> cases{
      {"US SSN", "ssn: 123-45-6789.", "123-45-6789"},
      {"US SSN", "ssn: 123456789", "", false},
      {"Canadian SIN", "sin 130 692 544", "130 692 544"},
      {"UK NINO", "NI AB 12 34 56 C", "AB 12 34 56 C"},
      {"UK NINO", "NI DA123456C", "", false},  // D is not a first letter
      {"Brazilian CPF", "cpf 529.982.247-25", "529.982.247-25"},
      {"Korean RRN", "rrn 900101-1234567", "900101-1234567"},
      {"Mexican CURP", "GODE561231HDFRRN09", "GODE561231HDFRRN09"},
      {"Swiss AHV", "756.1234.5678.97", "756.1234.5678.97"},
      {"Credit Card", "card 4111 1111 1111 1111 exp", "4111 1111 1111 1111"},
      // The groups after the fourth come in fours only: a shorter last group stays outside the match.
      {"IBAN", "GB82 WEST 1234 5698 7654 32", "GB82 WEST 1234 5698 7654"},
      {"IBAN", "NL91ABNA0417164300", "", false},
      {"US ABA Routing", "aba 021000021", "021000021"},
      {"US ABA Routing", "aba 451000021", "", false},
      {"Ethereum Address", "0x52908400098527886E0F7030069857D2E4169EE7", "0x52908400098527886E0F7030069857D2E4169EE7"},
      {"AWS Access Key", "id=AKIAIOSFODNN7EXAMPLE", "AKIAIOSFODNN7EXAMPLE"},
      {"AWS Secret Key", "AWS_SECRET_ACCESS_KEY = \"" + key40 + "\"", key40},
      {"GCP API Key", "AIza" + std::string(35, 'x'), "AIza" + std::string(35, 'x')},
      {"GitHub Token", "ghp_" + std::string(36, 'a'), "ghp_" + std::string(36, 'a')},
      {"GitHub Token", "ghs_" + std::string(36, 'Z'), "ghs_" + std::string(36, 'Z')},
      {"GitHub Token", "github_pat_" + std::string(82, '_'), "github_pat_" + std::string(82, '_')},
      {"GitHub Token", "ghp_" + std::string(35, 'a'), "", false},
      {"Slack Token", "xoxb-1234567890-1234567890-abcDEF", "xoxb-1234567890-1234567890-abcDEF"},
      {"Stripe Key", "sk_live_" + std::string(24, '4'), "sk_live_" + std::string(24, '4')},
      {"Stripe Key", "rk_test_" + std::string(30, 'q'), "rk_test_" + std::string(30, 'q')},
      {"Twilio Key", "SK" + std::string(32, 'f'), "SK" + std::string(32, 'f')},
      {"SendGrid Key", "SG." + std::string(22, 'a') + "." + std::string(43, 'b'),
       "SG." + std::string(22, 'a') + "." + std::string(43, 'b')},
      {"Generic API Key", "API-KEY: 'abcdefghij0123456789'", "abcdefghij0123456789"},
      {"RSA Private Key", "-----BEGIN RSA PRIVATE KEY-----\nMII", ""},
      {"RSA Private Key", "-----BEGIN PRIVATE KEY-----\nMII", ""},
      {"RSA Private Key", "-----begin rsa private key-----", "", false},
      {"EC Private Key", "-----BEGIN EC PRIVATE KEY-----", ""},
      {"PGP Private Key", "-----BEGIN PGP PRIVATE KEY BLOCK-----", ""},
      {"SSH Private Key", "-----BEGIN OPENSSH PRIVATE KEY-----", ""},
      {"JWT Token", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N",
       "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N"},
      {"Bearer Token", "Authorization: BEARER abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"},
      {"DB Connection String", "url=postgres://app:pw@db.internal/prod", ""},
      {"Credential in URL", "https://admin:s3cret@example.com/", "s3cret"},
      {"Password Assignment", "PASSWD = \"hunter22\"", "hunter22"},
  };
  const PiiScanner scanner;
  for (const MatchCase& c : cases) {
    const PiiPattern* p = pattern_named(scanner, c.row);
    ASSERT_NE(p, nullptr) << c.row;
    const auto found = p->regex.find(c.text);
    EXPECT_EQ(found.has_value(), c.matches) << c.row << ": " << c.text;
    if (found && c.matches) {
      EXPECT_EQ(found->group.value_or(""), c.capture) << c.row;
      EXPECT_EQ(found->group.has_value(), p->regex.capture_count() > 0) << c.row;
    }
  }
}

// "\d" matches the decimal digits of every script, but the validators count ASCII digits only.
TEST(PiiTable, DigitsOfOtherScriptsMatchButFailTheValidator) {
  const PiiScanner scanner;
  const std::string arabic_indic = "\xD9\xA1\xD9\xA2\xD9\xA3-\xD9\xA4\xD9\xA5-\xD9\xA6\xD9\xA7\xD9\xA8\xD9\xA9";
  const auto found = pattern_named(scanner, "US SSN")->regex.find(arabic_indic);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->group, arabic_indic);
  EXPECT_FALSE(validate_us_ssn(arabic_indic));
}

// ---------------------------------------------------------------------------------------------
// A pattern that does not compile

class LogCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = std::make_shared<std::ostringstream>();
    log::install({std::make_shared<spdlog::sinks::ostream_sink_mt>(*out_)}, log::Level::Info);
  }
  void TearDown() override { log::uninstall(); }
  std::string text() const { return out_->str(); }
  std::shared_ptr<std::ostringstream> out_;
};

TEST_F(LogCapture, AFailingPatternIsLeftOutWithOneWarning) {
  static constexpr std::string_view broken = "\\b(\\d{3}-\\d{2}";
  std::array<PiiRow, 40> rows = pii_pattern_table;
  rows[4].pattern = broken;
  const auto patterns = compile_patterns(rows);
  ASSERT_EQ(patterns.size(), 39u);
  std::size_t j = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i == 4) continue;
    EXPECT_EQ(patterns[j++].name, rows[i].name);
  }
  const Result<Regex> reference = compile_regex(broken);
  ASSERT_FALSE(reference);
  ASSERT_FALSE(reference.error().empty());
  const std::string line = "[kavranel_privacy::pii_scanner][WARN] Failed to compile PII regex 'Indian Aadhaar': " +
                           reference.error() + "\n";
  const std::string logged = text();
  EXPECT_NE(logged.find(line), std::string::npos) << logged;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);
}

TEST_F(LogCapture, NamesWithBracesAreLoggedAsTheyAre) {
  std::vector<PiiPattern> patterns;
  add_pattern(patterns, "Row {0} {}", "(?<name>x", PiiClass::Credential, "token", Severity::High, std::nullopt, 0.5,
              std::nullopt);
  add_pattern(patterns, "Range {}", "[z-a]", PiiClass::Credential, "token", Severity::High, std::nullopt, 0.5,
              std::nullopt);
  add_pattern(patterns, "Fine", "ab+", PiiClass::Credential, "token", Severity::High, "US", 0.5, accept_any);
  ASSERT_EQ(patterns.size(), 1u);
  EXPECT_EQ(patterns[0].name, "Fine");
  EXPECT_EQ(patterns[0].region, std::optional<std::string_view>("US"));
  const std::string logged = text();
  EXPECT_NE(logged.find("Failed to compile PII regex 'Row {0} {}': "), std::string::npos) << logged;
  EXPECT_NE(logged.find("Failed to compile PII regex 'Range {}': "), std::string::npos) << logged;
}

TEST_F(LogCapture, TheBuiltInTableLogsNothing) {
  const PiiScanner scanner;
  EXPECT_EQ(scanner.patterns.size(), 40u);
  EXPECT_TRUE(text().empty()) << text();
}

// ---------------------------------------------------------------------------------------------
// Validators

struct ValidatorCase {
  const char* what;
  Validator validator;
  std::string text;
  bool passes;
};

TEST(PiiValidators, ChecksumsAndPlausibility) {
  const std::vector<ValidatorCase> cases{
      {"ssn with hyphens", validate_us_ssn, "123-45-6789", true},
      {"ssn with spaces", validate_us_ssn, "123 45 6789", true},
      {"ssn with dots", validate_us_ssn, "123.45.6789", true},
      {"ssn bare", validate_us_ssn, "123456789", true},
      {"ssn 8 digits", validate_us_ssn, "12345678", false},
      {"ssn 10 digits", validate_us_ssn, "1234567890", false},
      {"ssn area 000", validate_us_ssn, "000-12-3456", false},
      {"ssn area 666", validate_us_ssn, "666-12-3456", false},
      {"ssn area 665", validate_us_ssn, "665-12-3456", true},
      {"ssn area 899", validate_us_ssn, "899-12-3456", true},
      {"ssn area 900", validate_us_ssn, "900-12-3456", false},
      {"ssn area 999", validate_us_ssn, "999-12-3456", false},
      {"ssn group 00", validate_us_ssn, "123-00-4567", false},
      {"ssn serial 0000", validate_us_ssn, "123-45-0000", false},
      {"ssn with a letter", validate_us_ssn, "123-45-6789X", true},
      {"ssn with a label", validate_us_ssn, "SSN 123-45-6789", true},
      {"ssn with slashes", validate_us_ssn, "123/45/6789", true},
      {"ssn with a digit of another script", validate_us_ssn, "123-45-6789\xD9\xA3", true},
      {"ssn empty", validate_us_ssn, "", false},

      {"sin luhn", validate_ca_sin, "130 692 544", true},
      {"sin luhn hyphens", validate_ca_sin, "130-692-544", true},
      {"sin bad luhn", validate_ca_sin, "130 692 545", false},
      {"sin first digit 0", validate_ca_sin, "030 692 545", false},
      {"sin first digit 8", validate_ca_sin, "830 692 547", false},
      {"sin 10 digits", validate_ca_sin, "1306925440", false},

      {"nhs valid", validate_uk_nhs, "943 476 5919", true},
      {"nhs wrong check", validate_uk_nhs, "943 476 5918", false},
      {"nhs check value 10, 0", validate_uk_nhs, "4000000080", false},
      {"nhs check value 10, 9", validate_uk_nhs, "4000000089", false},
      {"nhs 9 digits", validate_uk_nhs, "943476591", false},

      {"aadhaar starts with 2", validate_in_aadhaar, "2345 6789 0123", true},
      {"aadhaar starts with 9", validate_in_aadhaar, "999999999999", true},
      {"aadhaar starts with 1", validate_in_aadhaar, "1234 5678 9012", false},
      {"aadhaar starts with 0", validate_in_aadhaar, "0234 5678 9012", false},
      {"aadhaar 11 digits", validate_in_aadhaar, "23456789012", false},

      {"cpf valid", validate_br_cpf, "529.982.247-25", true},
      {"cpf bare", validate_br_cpf, "52998224725", true},
      {"cpf first check wrong", validate_br_cpf, "529.982.247-35", false},
      {"cpf second check wrong", validate_br_cpf, "529.982.247-26", false},
      {"cpf eleven equal digits", validate_br_cpf, "111.111.111-11", false},
      {"cpf eleven zeros", validate_br_cpf, "000.000.000-00", false},

      {"my number valid", validate_jp_my_number, "1234 5678 9018", true},
      {"my number wrong check", validate_jp_my_number, "1234 5678 9017", false},
      {"my number 11 digits", validate_jp_my_number, "12345678901", false},

      {"tfn valid", validate_au_tfn, "123 456 782", true},
      {"tfn invalid", validate_au_tfn, "123 456 789", false},
      {"tfn nine zeros", validate_au_tfn, "000000000", true},

      {"card visa", validate_credit_card, "4111 1111 1111 1111", true},
      {"card amex", validate_credit_card, "3782-822463-10005", true},
      {"card bad luhn", validate_credit_card, "4111 1111 1111 1112", false},
      {"card 12 digits", validate_credit_card, "411111111117", false},
      {"card 20 digits", validate_credit_card, "41111111111111111115", false},
      {"card first digit 7", validate_credit_card, "7111111111111114", false},

      {"aba valid", validate_aba_routing, "021000021", true},
      {"aba wrong", validate_aba_routing, "021000022", false},
      {"aba nine zeros", validate_aba_routing, "000000000", true},
      {"aba 10 digits", validate_aba_routing, "0210000210", false},

      {"accept empty", accept_any, "", true},
      {"accept anything", accept_any, "\xff not text", true},
  };
  for (const ValidatorCase& c : cases) EXPECT_EQ(c.validator(c.text), c.passes) << c.what << ": " << c.text;
}

TEST(PiiValidators, Iban) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"GB82 WEST 1234 5698 7654 32", true},
      {"GB82WEST12345698765432", true},
      {"DE89 3704 0044 0532 0130 00", true},
      {"GB82\xC2\xA0WEST\xC2\xA0" "1234\xC2\xA0" "5698\xC2\xA0" "7654\xC2\xA0" "32", true},  // no-break spaces
      {"GB82\tWEST\n1234\xE3\x80\x80" "5698 7654 32", true},                            // tab, line feed, ideographic space
      {"GB82 WEST 1234 5698 7654 33", false},                                           // check digits off
      {"gb82 west 1234 5698 7654 32", false},                                           // lower-case letters
      {"GB82 west 1234 5698 7654 32", false},
      {"GBX2 WEST 1234 5698 7654 32", false},  // third character not a digit
      {"GB8X WEST 1234 5698 7654 32", false},  // fourth character not a digit
      {"GB\xD9\xA8" "2WEST12345698765432", false},
      {"GB82WEST123456", false},                            // 14 characters
      {"GB82WEST1234569", false},                           // 15 characters, wrong check
      {"GB39WEST1234569876543" + std::string(14, '0'), false},  // 35 characters
      {"GB39WEST12345698765430", true},
      // A stray character is not an IBAN character, even where counting it as a zero would give
      // the right remainder.
      {"GB39WEST1234569876543!", false},
      {"GB39WEST1234569876543-", false},
      {"", false},
  };
  for (const auto& [text, passes] : cases) EXPECT_EQ(validate_iban(text), passes) << text;
}

TEST(PiiValidators, OnlyTheAsciiDigitsCount) {
  // Other characters around and between the digits are dropped before the test: the same digits
  // give the same result, and a digit of another script never adds to the count.
  const std::vector<std::pair<Validator, std::string>> valid{
      {validate_us_ssn, "123-45-6789"},       {validate_ca_sin, "130 692 544"},
      {validate_uk_nhs, "943 476 5919"},      {validate_in_aadhaar, "2345 6789 0123"},
      {validate_br_cpf, "529.982.247-25"},    {validate_jp_my_number, "1234 5678 9018"},
      {validate_au_tfn, "123 456 782"},       {validate_credit_card, "4111 1111 1111 1111"},
      {validate_aba_routing, "021000021"}};
  for (const auto& [v, text] : valid) {
    EXPECT_TRUE(v(text)) << text;
    EXPECT_TRUE(v(text + "x")) << text;
    EXPECT_TRUE(v("#" + text)) << text;
    EXPECT_TRUE(v(text + "\xD9\xA3")) << text;  // a digit of another script
    EXPECT_TRUE(v("\xff" + text + "\xC2")) << text;  // bytes that are not UTF-8
    // One digit replaced by a digit of another script leaves too few.
    EXPECT_FALSE(v(text.substr(0, text.size() - 1) + "\xD9\xA3")) << text;
    EXPECT_FALSE(v(text.substr(0, text.size() - 1) + "\xff")) << text;
  }
}

TEST(PiiValidators, Helpers) {
  EXPECT_EQ(ascii_digits("a1-2.3 \xD9\xA4" "4"), "1234");
  EXPECT_EQ(digit_values("9x0-5"), (std::vector<std::uint8_t>{9, 0, 5}));
  EXPECT_EQ(strip_whitespace("a b\tc\xC2\xA0" "d\xE2\x80\x83" "e\xE3\x80\x80" "f\xE2\x80\x8B" "g"),
            "abcdef\xE2\x80\x8Bg");  // the zero-width space is not white space
  EXPECT_EQ(strip_whitespace("\xff \xC2"), "\xff\xC2");
  EXPECT_EQ(iban_letters_to_digits("AZ09a-"), "103509a-");
}

// ---------------------------------------------------------------------------------------------
// Modules

TEST(TrackerTable, SixteenDistinctHostsInFourCategories) {
  std::map<std::string_view, int> per_category;
  std::set<std::string_view> hosts;
  for (const TrackerRow& r : tracker_table) {
    hosts.insert(r.host);
    ++per_category[r.category];
    EXPECT_EQ(r.host.find_first_of(":/ ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string_view::npos) << r.host;
    EXPECT_NE(r.host.find('.'), std::string_view::npos) << r.host;
  }
  EXPECT_EQ(hosts.size(), 16u);
  EXPECT_EQ(per_category, (std::map<std::string_view, int>{
                              {"analytics", 3}, {"social", 2}, {"advertising", 7}, {"session_replay", 4}}));
  const std::vector<std::string_view> order{"analytics", "analytics", "social", "social", "advertising",
                                            "advertising"};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(tracker_table[i].category, order[i]);
  for (std::size_t i = 6; i < 10; ++i) EXPECT_EQ(tracker_table[i].category, "session_replay");
  for (std::size_t i = 10; i < 15; ++i) EXPECT_EQ(tracker_table[i].category, "advertising");
  EXPECT_EQ(tracker_table[15].category, "analytics");
  // Row 4 is one label below row 3.
  const std::string sdk(tracker_table[3].host);
  EXPECT_EQ(sdk.substr(sdk.find('.') + 1), tracker_table[2].host);
}

TEST(TrackerBlocker, LoadsItsTableBeforeItsBudgetStep) {
  auto reg = MemoryMetrics::create(512 * MiB);
  auto m = std::make_shared<TrackerBlocker>();
  EXPECT_EQ(m->metrics(), nullptr);
  m->with_metrics(reg);
  m->trackers.read([](const auto& set) {
    EXPECT_EQ(set.size(), 16u);
    for (const TrackerRow& r : tracker_table) EXPECT_TRUE(set.contains(std::string(r.host)));
  });
  m->categories.read([](const auto& map) {
    EXPECT_EQ(map.size(), 16u);
    for (const TrackerRow& r : tracker_table) EXPECT_EQ(map.at(std::string(r.host)), r.category);
  });
  EXPECT_EQ(reg->report().total_used, 0u);
  EXPECT_EQ(m->cache.capacities(), split_of(100000));
  // Smoothed flavour: 256 values folded at 0.95 / 0.05, records kept without a time limit.
  m->blocks.history.read([](const auto& h) {
    EXPECT_EQ(h.capacity, 256u);
    double x = 0.0;
    const std::vector<double> values{1.0, 1.0};
    h.smoother(x, values);
    EXPECT_EQ(x, 0.0975);
  });
  m->blocks.records.read([](const auto& rec) {
    EXPECT_EQ(rec.max_entries, 50000u);
    EXPECT_FALSE(rec.retention.has_value());
  });
  EXPECT_EQ(reduce_window(*m, {}), 100.0);
  EXPECT_EQ(reduce_window(*m, {0.5, 0.6}), 50.0);
}

TEST(DsarHandler, CountingFlavourKeepsRecordsNinetyDays) {
  DsarHandler m;
  m.blocks.records.read([](const auto& rec) {
    EXPECT_EQ(rec.max_entries, 50000u);
    EXPECT_EQ(rec.retention, std::optional<std::chrono::seconds>(7776000));
  });
  m.blocks.history.read([](const auto& h) {
    EXPECT_EQ(h.capacity, 64u);
    std::uint64_t n = 0;
    const std::vector<std::uint64_t> values{7, 0, 9};
    h.smoother(n, values);
    EXPECT_EQ(n, 3u);
  });
  m.blocks.window.read([](const auto& w) { EXPECT_EQ(w.capacity, 4096u); });
  EXPECT_EQ(reduce_window(m, {}), 0.0);
  EXPECT_EQ(reduce_window(m, {0.0, 2.0, -1.0, 0.1}), 50.0);
}

TEST(PrivacyModules, OnlyTheTrackerBlockerHasABudget) {
  expect_unbudgeted<ConsentManager>(split_of(10000));
  expect_unbudgeted<RetentionEnforcer>(split_of(10000));
  expect_unbudgeted<DsarHandler>(split_of(10000));
  expect_unbudgeted<PiiScanner>(split_of(10000));
  expect_unbudgeted<Anonymizer>(split_of(10000));
  static_assert(requires { TrackerBlocker::budget; });
  TrackerBlocker t;
  EXPECT_TRUE(t.alerts().empty());
}

}  // namespace
}  // namespace kavranel::privacy
