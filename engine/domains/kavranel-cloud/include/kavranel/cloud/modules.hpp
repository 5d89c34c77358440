/*
 * Declares eight cloud modules. StorageExposure, OauthAuditor and CredentialLeak each hold a
 * one-component budget, a 10000-entry cache and two counters beside their records.
 * NetworkExposure, ServerlessMonitor, ShadowIt and StorageScanner size their caches from
 * full_cache_capacity and build a PairFull block from their sizes. IamAuditor has no budget
 * member. Instead it carries private_budget, whose four components sum to 36 MiB under a
 * private_total of 64 MiB. It also holds locked buckets, a window, a ring, rows and bounded
 * records.
 */
#pragma once
// The cloud domain: storage and network exposure, OAuth grants, leaked credentials, IAM policies,
// serverless functions, unsanctioned services and storage contents. IAM Auditor keeps its budget
// in a registry of its own.

#include <cstdint>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::cloud {

// The cache capacity of the four full modules.
inline constexpr std::uint64_t full_cache_capacity = 10000;

class StorageExposure : public kit::Module<StorageExposure> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"storage_exposure", 2 * MiB});
  StorageExposure();
  ~StorageExposure();

  TextKeyed<PlainRecord> buckets_seen;
  // A hard-coded 10000 rather than full_cache_capacity, so changing that constant leaves the three
  // light modules as they are.
  TextCache cache{10000};
  std::uint64_t counters[2] = {};
};

class OauthAuditor : public kit::Module<OauthAuditor> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"oauth_auditor", 2 * MiB});
  OauthAuditor();
  ~OauthAuditor();

  TextKeyed<PlainRecord> grants;
  TextCache cache{10000};
  std::uint64_t counters[2] = {};
};

class CredentialLeak : public kit::Module<CredentialLeak> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"credential_leak_detector", 2 * MiB});
  CredentialLeak();
  ~CredentialLeak();

  List<TextPair> leaks;
  TextCache cache{10000};
  std::uint64_t counters[2] = {};
};

class IamAuditor : public kit::Module<IamAuditor> {
 public:
  // Registered in the module's own registry, never in the shared one.
  static constexpr std::uint64_t private_total = 64 * MiB;
  // 16 + 8 + 8 + 4 = 36 MiB of components, below private_total's 64 MiB.
  static constexpr auto private_budget =
      kit::budget(kit::Component{"iam_policies", 16 * MiB}, kit::Component{"iam_findings", 8 * MiB},
                  kit::Component{"iam_cache", 8 * MiB}, kit::Component{"iam_diffs", 4 * MiB});
  // The flag is stored only after the private registry is set up.
  explicit IamAuditor(bool enabled);
  ~IamAuditor();

  // 4096 entries, fewer than any other cloud cache.
  TextCache cache{4096};
  Locked<BucketRing<NumericRecord>> buckets{6u, 64u};
  Locked<SampleWindow<std::uint32_t, std::uint64_t>> window{4096u, &reduce::mean_u32};
  Locked<RingBuffer<NumericRecord>> ring{256u, 16u};
  Locked<RowTable> rows;
  Locked<BoundedMap<std::string, PlainRecord>> records{8192u};
  TextKeyed<PlainRecord> policies;
  List<TextPair> diffs;
  std::uint64_t counters[3] = {};
  TextKeyed<PlainRecord> findings;
};

class NetworkExposure : public kit::Module<NetworkExposure> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"exposure_cache", 2 * MiB}, kit::Component{"exposure_audit", 1 * MiB});
  // The only cloud sizes with a window capacity, 2048.
  static constexpr kit::FullSizes sizes{.cache_capacity = full_cache_capacity,
                                      .window_capacity = 2048,
                                      .reducer = reduce::mean_value,
                                      .map_max = 10000};
  NetworkExposure();
  ~NetworkExposure();

  TextKeyed<PlainRecord> resources, security_groups;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[6] = {};
  TextKeyed<PlainRecord> open_ports, public_endpoints;
};

class ServerlessMonitor : public kit::Module<ServerlessMonitor> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"sless_cache", 2 * MiB}, kit::Component{"sless_audit", 2 * MiB});
  // Reduces with mean_value_default_100, while ShadowIt and StorageScanner use plain mean_value.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = full_cache_capacity, .reducer = reduce::mean_value_default_100, .map_max = 20000};
  ServerlessMonitor();
  ~ServerlessMonitor();

  TextKeyed<PlainRecord> functions, invocations;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  TextKeyed<PlainRecord> permissions;
  // Ten counters, as many as StorageScanner has.
  std::uint64_t counters[10] = {};
};

class ShadowIt : public kit::Module<ShadowIt> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"shadow_cache", 2 * MiB}, kit::Component{"shadow_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = full_cache_capacity, .reducer = reduce::mean_value, .map_max = 20000};
  ShadowIt();
  ~ShadowIt();

  TextSet sanctioned;
  List<TextPair> discoveries;
  TextKeyed<PlainRecord> services, users;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  TextKeyed<PlainRecord> usage;
  std::uint64_t counters[4] = {};
};

class StorageScanner : public kit::Module<StorageScanner> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"storage_cache", 2 * MiB}, kit::Component{"storage_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = full_cache_capacity, .reducer = reduce::mean_value, .map_max = 20000};
  StorageScanner();
  ~StorageScanner();

  TextKeyed<PlainRecord> objects, classifications;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[10] = {};
  TextKeyed<PlainRecord> scans;
};

}  // namespace kavranel::cloud
