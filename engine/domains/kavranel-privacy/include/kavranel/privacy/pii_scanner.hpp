#pragma once
// The PII Scanner's table of 40 personal-data and secret patterns and the list they compile into.

#include <array>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kavranel/core/alert.hpp"
#include "kavranel/core/regex.hpp"
#include "kavranel/privacy/validators.hpp"

namespace kavranel::privacy {

enum class PiiClass : std::uint8_t { NationalId = 0, Financial = 2, Credential = 3 };

using Validator = bool (*)(std::string_view);

// One row of the built-in table.
struct PiiRow {
  std::string_view name;
  std::string_view pattern;
  std::optional<std::string_view> region;
  std::string_view category;
  PiiClass pii_class;
  Severity severity;
  double confidence;
  std::optional<Validator> validator;
};

// One compiled row. Its texts are the table's own.
struct PiiPattern {
  std::string_view name;
  Regex regex;
  PiiClass pii_class;
  std::string_view category;
  Severity severity;
  std::optional<std::string_view> region;
  double confidence;
  std::optional<Validator> validator;
};

// The largest compiled form a pattern may take.
inline constexpr std::size_t pii_max_compiled_bytes = 10 * 1024 * 1024;

// The log target of the scanner.
inline constexpr std::string_view pii_log_target = "kavranel_privacy::pii_scanner";

// Compiles the pattern and appends the row; a pattern that does not compile is left out with a
// warning in the log.
void add_pattern(std::vector<PiiPattern>& patterns, std::string_view name, std::string_view pattern,
                 PiiClass pii_class, std::string_view category, Severity severity,
                 std::optional<std::string_view> region, double confidence, std::optional<Validator> validator);

// Compiles every row of a table, in order.
std::vector<PiiPattern> compile_patterns(std::span<const PiiRow> rows);

using enum PiiClass;
inline constexpr Severity kMedium = Severity::Medium;
inline constexpr Severity kHigh = Severity::High;
inline constexpr Severity kCritical = Severity::Critical;

inline constexpr std::array<PiiRow, 40> pii_pattern_table{{
    {"US SSN", R"(\b(\d{3}-\d{2}-\d{4})\b)", "US", "national_id", NationalId, kCritical, 0.95, validate_us_ssn},
    {"Canadian SIN", R"(\b(\d{3}[\s-]\d{3}[\s-]\d{3})\b)", "CA", "national_id", NationalId, kCritical, 0.9,
     validate_ca_sin},
    {"UK NINO", R"(\b([A-CEGHJ-PR-TW-Z]{2}\s?\d{2}\s?\d{2}\s?\d{2}\s?[A-D])\b)", "UK", "national_id", NationalId,
     kCritical, 0.92, std::nullopt},
    {"UK NHS", R"(\b(\d{3}\s\d{3}\s\d{4})\b)", "UK", "national_id", NationalId, kCritical, 0.85, validate_uk_nhs},
    {"Indian Aadhaar", R"(\b([2-9]\d{3}\s?\d{4}\s?\d{4})\b)", "IN", "national_id", NationalId, kCritical, 0.88,
     validate_in_aadhaar},
    {"Brazilian CPF", R"(\b(\d{3}\.\d{3}\.\d{3}-\d{2})\b)", "BR", "national_id", NationalId, kCritical, 0.92,
     validate_br_cpf},
    {"German Steuer-ID", R"(\b(\d{2}\s?\d{3}\s?\d{3}\s?\d{3})\b)", "DE", "national_id", NationalId, kCritical, 0.7,
     std::nullopt},
    {"French NIR", R"(\b([12]\s?\d{2}\s?\d{2}\s?\d{2}\s?\d{3}\s?\d{3}\s?\d{2})\b)", "FR", "national_id", NationalId,
     kCritical, 0.85, std::nullopt},
    {"Korean RRN", R"(\b(\d{6}-[1-4]\d{6})\b)", "KR", "national_id", NationalId, kCritical, 0.9, std::nullopt},
    {"Japanese My Number", R"(\b(\d{4}\s?\d{4}\s?\d{4})\b)", "JP", "national_id", NationalId, kCritical, 0.7,
     validate_jp_my_number},
    {"Mexican CURP", R"(\b([A-Z]{4}\d{6}[HM][A-Z]{5}[A-Z\d]{2})\b)", "MX", "national_id", NationalId, kCritical, 0.92,
     std::nullopt},
    {"Australian TFN", R"(\b(\d{3}\s?\d{3}\s?\d{3})\b)", "AU", "national_id", NationalId, kCritical, 0.7,
     validate_au_tfn},
    {"Italian Codice Fiscale", R"(\b([A-Z]{6}\d{2}[A-EHLMPR-T]\d{2}[A-Z]\d{3}[A-Z])\b)", "IT", "national_id",
     NationalId, kCritical, 0.92, std::nullopt},
    {"Spanish DNI/NIE", R"(\b([0-9XYZ]\d{7}[A-Z])\b)", "ES", "national_id", NationalId, kCritical, 0.88,
     std::nullopt},
    {"Dutch BSN", R"(\b(\d{9})\b)", "NL", "national_id", NationalId, kCritical, 0.5, std::nullopt},
    {"Swiss AHV", R"(\b(756\.\d{4}\.\d{4}\.\d{2})\b)", "CH", "national_id", NationalId, kCritical, 0.95,
     std::nullopt},
    {"Credit Card", R"(\b([3-6]\d{3}[\s-]?\d{4}[\s-]?\d{4}[\s-]?\d{2,4})\b)", std::nullopt, "credit_card", Financial,
     kCritical, 0.95, validate_credit_card},
    {"IBAN", R"(\b([A-Z]{2}\d{2}\s?[\dA-Z]{4}\s?[\dA-Z]{4}\s?[\dA-Z]{4}(?:\s?[\dA-Z]{4}){0,5})\b)", std::nullopt,
     "iban", Financial, kCritical, 0.9, validate_iban},
    {"SWIFT/BIC", R"(\b([A-Z]{4}[A-Z]{2}[A-Z\d]{2}(?:[A-Z\d]{3})?)\b)", std::nullopt, "swift", Financial, kMedium,
     0.75, std::nullopt},
    {"US ABA Routing", R"(\b(0[0-9]\d{7}|1[0-2]\d{7}|2[1-9]\d{7}|3[0-2]\d{7})\b)", "US", "routing_number",
     Financial, kHigh, 0.8, validate_aba_routing},
    {"Bitcoin Address", R"(\b([13][a-km-zA-HJ-NP-Z1-9]{25,34}|bc1[a-zA-HJ-NP-Z0-9]{39,59})\b)", std::nullopt,
     "crypto_wallet", Financial, kHigh, 0.9, std::nullopt},
    {"Ethereum Address", R"(\b(0x[a-fA-F0-9]{40})\b)", std::nullopt, "crypto_wallet", Financial, kHigh, 0.92,
     std::nullopt},
    {"AWS Access Key", R"(\b(AKIA[0-9A-Z]{16})\b)", std::nullopt, "api_key", Credential, kCritical, 0.99,
     std::nullopt},
    {"AWS Secret Key", R"((?i)aws.{0,20}secret.{0,20}['"]([A-Za-z0-9/+=]{40})['"])", std::nullopt, "api_key",
     Credential, kCritical, 0.95, std::nullopt},
    {"GCP API Key", R"(\b(AIza[0-9A-Za-z_-]{35})\b)", std::nullopt, "api_key", Credential, kCritical, 0.98,
     std::nullopt},
    {"GitHub Token",
     R"(\b(ghp_[A-Za-z0-9]{36}|gho_[A-Za-z0-9]{36}|ghu_[A-Za-z0-9]{36}|ghs_[A-Za-z0-9]{36}|github_pat_[A-Za-z0-9_]{82})\b)",
     std::nullopt, "api_key", Credential, kCritical, 0.99, std::nullopt},
    {"Slack Token", R"(\b(xox[baprs]-[0-9]{10,13}-[0-9]{10,13}[a-zA-Z0-9-]*)\b)", std::nullopt, "api_key",
     Credential, kCritical, 0.98, std::nullopt},
    {"Stripe Key", R"(\b([rs]k_(?:live|test)_[A-Za-z0-9]{24,})\b)", std::nullopt, "api_key", Credential, kCritical,
     0.99, std::nullopt},
    {"Twilio Key", R"(\b(SK[a-f0-9]{32})\b)", std::nullopt, "api_key", Credential, kCritical, 0.9, std::nullopt},
    {"SendGrid Key", R"(\b(SG\.[A-Za-z0-9_-]{22}\.[A-Za-z0-9_-]{43})\b)", std::nullopt, "api_key", Credential,
     kCritical, 0.98, std::nullopt},
    {"Generic API Key", R"((?i)(?:api[_-]?key|apikey|access[_-]?key)\s*[:=]\s*['"]?([A-Za-z0-9_-]{20,})['"]?)",
     std::nullopt, "api_key", Credential, kHigh, 0.8, std::nullopt},
    {"RSA Private Key", R"(-----BEGIN (?:RSA )?PRIVATE KEY-----)", std::nullopt, "private_key", Credential,
     kCritical, 0.99, accept_any},
    {"EC Private Key", R"(-----BEGIN EC PRIVATE KEY-----)", std::nullopt, "private_key", Credential, kCritical, 0.99,
     accept_any},
    {"PGP Private Key", R"(-----BEGIN PGP PRIVATE KEY BLOCK-----)", std::nullopt, "private_key", Credential,
     kCritical, 0.99, accept_any},
    {"SSH Private Key", R"(-----BEGIN OPENSSH PRIVATE KEY-----)", std::nullopt, "private_key", Credential,
     kCritical, 0.99, accept_any},
    {"JWT Token", R"(\b(eyJ[A-Za-z0-9_-]{10,}\.eyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,})\b)", std::nullopt, "token",
     Credential, kHigh, 0.95, std::nullopt},
    {"Bearer Token", R"((?i)bearer\s+([A-Za-z0-9_-]{20,}))", std::nullopt, "token", Credential, kHigh, 0.85,
     std::nullopt},
    {"DB Connection String", R"((?i)(?:mysql|postgres|mongodb|redis|mssql)://[^\s'"]{10,})", std::nullopt,
     "connection_string", Credential, kCritical, 0.95, accept_any},
    {"Credential in URL", R"(://.+:([^@]{3,})@)", std::nullopt, "password", Credential, kCritical, 0.9,
     std::nullopt},
    {"Password Assignment", R"((?i)(?:password|passwd|pwd)\s*[:=]\s*['"]([^'"]{3,})['"])", std::nullopt, "password",
     Credential, kCritical, 0.85, std::nullopt},
}};

}  // namespace kavranel::privacy
