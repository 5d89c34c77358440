/*
 * Declares six backup modules. Each is a kit::Module with a two-component budget, a FullSizes set,
 * a text cache sized from it and a PairFull block built from the same sizes. They differ in
 * reducer, capacities and the tables they keep. Those tables are snapshot and vault records,
 * baselines with change lists and scores, key ages and ciphers, manifests with check results, or
 * policy and expiry lists. ConfigDrift and GoldenImage have the same members, reducer and budget
 * sizes, and differ in cache capacity and component names.
 */
#pragma once
// The backup-security domain: six full-template modules without tables.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::backup {

using kit::Record;

class ImmutableBackup : public kit::Module<ImmutableBackup> {
 public:
  // 1 MiB of cache plus 512 KiB of audit, 1.5 MiB in all.
  static constexpr auto budget =
      kit::budget(kit::Component{"immutable_cache", 1 * MiB}, kit::Component{"immutable_audit", 512 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .window_capacity = 2048,
                                      .reducer = reduce::fraction_at_least_0_8,
                                      .map_max = 10000};
  ImmutableBackup();
  ~ImmutableBackup();

  TextKeyed<Record<2, 2>> snapshots;
  TextKeyed<Record<2, 0, 1>> vaults;
  // The cache is sized from sizes.cache_capacity, so the cache and the blocks built from sizes
  // always agree.
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[7] = {};
  TextKeyed<std::uint64_t> lock_times;
  TextKeyed<std::uint64_t> tamper_counts;
};

class ConfigDrift : public kit::Module<ConfigDrift> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"drift_cache", 2 * MiB}, kit::Component{"drift_audit", 1 * MiB});
  // Shares its reducer with GoldenImage and has twice GoldenImage's cache capacity.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_below_half_default_100, .map_max = 10000};
  ConfigDrift();
  ~ConfigDrift();

  TextKeyed<std::string> baselines;
  List<Record<3>> changes;
  TextKeyed<NumericRecord> scores;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class EncryptionAuditor : public kit::Module<EncryptionAuditor> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"enc_audit_cache", 1 * MiB}, kit::Component{"enc_audit_log", 1 * MiB});
  // EncryptionAuditor and IntegrityVerifier both use mean_value_default_100 with a map maximum of
  // 20000, twice the other backup modules'.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::mean_value_default_100, .map_max = 20000};
  EncryptionAuditor();
  ~EncryptionAuditor();

  TextKeyed<Record<4>> targets;
  TextKeyed<std::uint64_t> key_ages;
  TextKeyed<std::vector<std::string>> ciphers;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  TextKeyed<std::uint64_t> findings;
  // Eight counters, the most of any backup module.
  std::uint64_t counters[8] = {};
};

class GoldenImage : public kit::Module<GoldenImage> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"golden_cache", 2 * MiB}, kit::Component{"golden_audit", 1 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 5000, .reducer = reduce::percent_below_half_default_100, .map_max = 10000};
  GoldenImage();
  ~GoldenImage();

  TextKeyed<std::string> baselines;
  List<Record<3>> changes;
  TextKeyed<NumericRecord> scores;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class IntegrityVerifier : public kit::Module<IntegrityVerifier> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"integ_cache", 2 * MiB}, kit::Component{"integ_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::mean_value_default_100, .map_max = 20000};
  IntegrityVerifier();
  ~IntegrityVerifier();

  TextKeyed<Record<4, 2>> manifests;
  TextKeyed<NumericRecord> checks;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  TextKeyed<std::uint64_t> failures;
  std::uint64_t counters[6] = {};
};

class RetentionManager : public kit::Module<RetentionManager> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"ret_mgr_cache", 2 * MiB}, kit::Component{"ret_mgr_audit", 512 * KiB});
  // The only backup module reducing with percent_above_half_default_0.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  RetentionManager();
  ~RetentionManager();

  List<Record<1>> policies;
  List<Record<2>> expiries;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

}  // namespace kavranel::backup
