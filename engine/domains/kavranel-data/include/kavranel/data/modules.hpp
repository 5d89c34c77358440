/*
 * Declares the domain's modules, each with a memory budget, a TextCache and zeroed counters. The
 * full-template ones also hold a kit::PairFull block set, built from a FullSizes whose
 * cache_capacity also sizes their cache. The light ones give their cache capacity directly. The
 * Masking Engine turns the table of sensitive field names into its sensitive_fields set when
 * constructed.
 */
#pragma once
// The data-protection domain: nine modules, four light and five full-template, and the Masking
// Engine's list of sensitive field names.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::data {

using kit::Record;

// Field names the Masking Engine treats as sensitive, in insertion order.
inline constexpr std::array<std::string_view, 38> sensitive_field_names{
    "password",      "passwd",         "pass",           "pwd",           "secret",
    "token",         "api_key",        "apikey",         "api_secret",    "access_token",
    "refresh_token", "ssn",            "social_security", "credit_card",  "cc_number",
    "cvv",           "cvc",            "card_number",    "account_number", "routing_number",
    "email",         "phone",          "phone_number",   "mobile",        "address",
    "date_of_birth", "dob",            "birth_date",     "driver_license", "passport",
    "national_id",   "private_key",    "encryption_key", "session_id",    "cookie",
    "authorization", "auth_header",    "bearer"};

class Tokenizer : public kit::Module<Tokenizer> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"tokenizer", 8 * MiB});
  Tokenizer();
  ~Tokenizer();

  TextKeyed<std::string> tokens;
  TextKeyed<std::string> detokens;
  TextCache cache{100000};
  std::uint64_t counters[1] = {};
};

class DlpScanner : public kit::Module<DlpScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dlp_scanner", 8 * MiB});
  DlpScanner();
  ~DlpScanner();

  List<Record<2>> rules;
  List<Record<2>> findings;
  TextCache cache{50000};
  std::uint64_t counters[2] = {};
};

class DataAccessController : public kit::Module<DataAccessController> {
 public:
  // 12 MiB in all, the audit part twice the size of the cache part.
  static constexpr auto budget =
      kit::budget(kit::Component{"acl_cache", 4 * MiB}, kit::Component{"acl_audit", 8 * MiB});
  // cache_capacity 100000 sizes both the cache member and the block set, and the history keeps 256
  // entries.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 100000, .reducer = reduce::max_value, .history_capacity = 256, .map_max = 50000};
  DataAccessController();
  ~DataAccessController();

  TextKeyed<PlainRecord> grants;
  TextCache cache{sizes.cache_capacity};
  // The only block set in this domain given a smoothing function; the others pass sizes alone.
  kit::PairFull blocks{sizes, smooth::ewma_smooth_95};
  TextKeyed<std::vector<std::uint64_t>> access_times;
  TextKeyed<std::uint64_t> denials;
  std::uint64_t counters[6] = {};
};

class BackupManager : public kit::Module<BackupManager> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"backup_cache", 4 * MiB}, kit::Component{"backup_audit", 2 * MiB});
  // EncryptionEngine shares this reducer; KeyManager uses the _default_0 variant.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_above_half_or_hundred, .map_max = 10000};
  BackupManager();
  ~BackupManager();

  List<Record<2>> jobs;
  TextKeyed<std::uint64_t> last_run;
  TextKeyed<PlainRecord> targets;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class ClassificationEngine : public kit::Module<ClassificationEngine> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"classification_engine", 4 * MiB});
  ClassificationEngine();
  ~ClassificationEngine();

  List<std::pair<std::vector<std::string>, std::uint64_t>> rules;
  TextKeyed<std::uint64_t> labels;
  TextCache cache{100000};
  std::uint64_t counters[1] = {};
};

class EncryptionEngine : public kit::Module<EncryptionEngine> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"enc_cache", 8 * MiB}, kit::Component{"enc_audit", 2 * MiB});
  // Same reducer and map_max as BackupManager, but ten times its cache capacity: 100000 against
  // 10000.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 100000, .reducer = reduce::percent_above_half_or_hundred, .map_max = 10000};
  EncryptionEngine();
  ~EncryptionEngine();

  List<PlainRecord> operations;
  TextKeyed<std::uint64_t> key_uses;
  TextSet algorithms;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[1] = {};
};

class IntegrityChecker : public kit::Module<IntegrityChecker> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"integrity_cache", 4 * MiB}, kit::Component{"integrity_audit", 2 * MiB});
  // map_max 50000 matches DataAccessController; the other full-template modules here use 10000.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 100000, .reducer = reduce::fraction_at_least_1, .map_max = 50000};
  IntegrityChecker();
  ~IntegrityChecker();

  TextKeyed<Record<4>> baselines;
  TextKeyed<Record<1, 0, 1>> chains;
  TextKeyed<std::vector<std::uint64_t>> check_times;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  TextKeyed<std::uint64_t> mismatches;
  TextKeyed<std::uint64_t> verified;
  std::uint64_t counters[6] = {};
};

class KeyManager : public kit::Module<KeyManager> {
 public:
  // 4 MiB for the cache and 512 KiB for audit.
  static constexpr auto budget =
      kit::budget(kit::Component{"key_mgr_cache", 4 * MiB}, kit::Component{"key_mgr_audit", 512 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  KeyManager();
  ~KeyManager();

  TextKeyed<Record<1>> keys;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[1] = {};
};

class MaskingEngine : public kit::Module<MaskingEngine> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"masking_engine", 2 * MiB});
  MaskingEngine();
  ~MaskingEngine();

  // Starts with the 38 names of sensitive_field_names, each in lowercase with underscores, such as
  // "api_key" and "credit_card".
  TextSet sensitive_fields;
  TextCache cache{10000};
  std::uint64_t counters[1] = {};
};

}  // namespace kavranel::data
