#pragma once
// The engine's shared memory-budget registry: named component budgets inside one total.

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "kavranel/core/error.hpp"

namespace kavranel {

struct ComponentBudget {
  std::string name;
  std::uint64_t budget = 0;
  std::uint64_t used = 0;
  std::uint64_t peak = 0;
  std::uint64_t allocations = 0;
  std::uint64_t violations = 0;

  friend bool operator==(const ComponentBudget&, const ComponentBudget&) = default;
};

struct MemoryReport {
  std::vector<ComponentBudget> components;  // sorted by used, largest first
  std::vector<std::string> warnings;        // one per component above its bound
  std::uint64_t total_budget = 0;
  std::uint64_t total_used = 0;
  double utilization_percent = 0.0;
};

// The text of the over-budget warning for one component.
std::string over_budget_warning(const ComponentBudget& c);

class MemoryMetrics {
 public:
  // Registries are shared through handles; copies of a handle share one registry.
  static std::shared_ptr<MemoryMetrics> create(std::uint64_t total_budget);

  explicit MemoryMetrics(std::uint64_t total_budget) : total_budget_(total_budget) {}
  MemoryMetrics(const MemoryMetrics&) = delete;
  MemoryMetrics& operator=(const MemoryMetrics&) = delete;

  // Stores a fresh record under the name; a record already there is replaced with its counters.
  void register_component(std::string_view name, std::uint64_t bound);

  // Charges a component (saturating) and, unless the component went over its bound, the total
  // (wrapping). Over-budget charges stay recorded and are reported as errors.
  Status record_allocation(std::string_view name, std::uint64_t bytes);

  // Gives bytes back: the component stops at 0, the total wraps.
  void record_release(std::string_view name, std::uint64_t bytes);

  MemoryReport report() const;

  // The report's totals alone, read under the same lock, without copying the components.
  struct Totals {
    std::uint64_t total_budget = 0;
    std::uint64_t total_used = 0;
    double utilization_percent = 0.0;
  };
  Totals totals() const;

  std::uint64_t total_budget() const { return total_budget_; }

 private:
  const std::uint64_t total_budget_;
  std::atomic<std::uint64_t> total_used_{0};
  mutable std::shared_mutex lock_;
  absl::flat_hash_map<std::string, ComponentBudget> components_;
};

using MetricsHandle = std::shared_ptr<MemoryMetrics>;

}  // namespace kavranel
