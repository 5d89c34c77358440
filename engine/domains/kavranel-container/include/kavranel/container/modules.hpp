/*
 * Declares five container modules and two constant tables. ImageScanner, SecretManager and
 * RegistryGuard hold a one-component budget, a fixed-size cache and one or two counters.
 * RuntimeMonitor and PolicyEnforcer add a two-component budget and a PairFull block built from
 * their sizes. RuntimeMonitor alone takes a constructor argument, its anomaly threshold, and also
 * carries fixed process and memory ceilings.
 */
#pragma once
// The container security domain: images, running containers, secrets, policies and registries.
// Registry Guard holds the public registry prefixes and the floating tag name.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::container {

// Public image registries: host name and slash; Docker Hub's official images add their namespace.
inline constexpr std::array<std::string_view, 7> registry_prefix_table{
    "docker.io/library/", "gcr.io/", "ghcr.io/", "quay.io/", "registry.k8s.io/", "mcr.microsoft.com/",
    "public.ecr.aws/"};

// One entry; the array size must match the initializers.
inline constexpr std::array<std::string_view, 1> tag_name_table{"latest"};

class ImageScanner : public kit::Module<ImageScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"image_scanner", 4 * MiB});
  ImageScanner();
  ~ImageScanner();

  List<TextPair> images;
  TextCache cache{10000};
  std::uint64_t counter = 0;
};

class RuntimeMonitor : public kit::Module<RuntimeMonitor> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"container_cache", 4 * MiB}, kit::Component{"container_audit", 4 * MiB});
  // Reduces with max_value and keeps a history of 256, with a cache and map of 50000 each.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::max_value, .history_capacity = 256, .map_max = 50000};
  explicit RuntimeMonitor(double anomaly_threshold);
  ~RuntimeMonitor();

  TextKeyed<PlainRecord> containers, processes, mounts;
  TextCache cache{sizes.cache_capacity};
  double anomaly_threshold;
  // The 1 is widened to 64 bits before the shift, giving 4294967296; shifting a plain int by 32
  // would be undefined.
  std::uint64_t memory_ceiling = std::uint64_t{1} << 32;
  kit::PairFull blocks{sizes};
  std::uint64_t counters[5] = {};
  TextKeyed<PlainRecord> syscalls, connections;
  std::uint64_t counters_2[2] = {};
  // A fixed default of 500 that the constructor does not change.
  std::uint32_t max_processes = 500;
};

class SecretManager : public kit::Module<SecretManager> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"secret_manager", 2 * MiB});
  SecretManager();
  ~SecretManager();

  TextKeyed<PlainRecord> secrets;
  TextCache cache{5000};
  std::uint64_t counter = 0;
};

class PolicyEnforcer : public kit::Module<PolicyEnforcer> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"policy_cache", 2 * MiB}, kit::Component{"policy_audit", 512 * KiB});
  // The same reducer as RetentionManager in the backup domain, with a 5000-entry cache.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 5000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  PolicyEnforcer();
  ~PolicyEnforcer();

  TextKeyed<PlainRecord> policies, exemptions;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class RegistryGuard : public kit::Module<RegistryGuard> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"registry_guard", 2 * MiB});
  RegistryGuard();
  ~RegistryGuard();

  TextSet registry_prefixes;
  List<std::string> tag_names;
  TextCache cache{10000};
  std::uint64_t counters[2] = {};
};

}  // namespace kavranel::container
