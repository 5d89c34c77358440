#include "kavranel/core/memory_metrics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include <fmt/format.h>

namespace kavranel {

namespace {
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}
}  // namespace

std::string over_budget_warning(const ComponentBudget& c) {
  const double over = (static_cast<double>(c.used) / static_cast<double>(c.budget) - 1.0) * 100.0;
  // fmt writes an infinite value as "inf", as the report wants for a zero bound.
  return fmt::format("{}: {} bytes used > {} bytes bound ({:.1f}% over)", c.name, c.used, c.budget, over);
}

std::shared_ptr<MemoryMetrics> MemoryMetrics::create(std::uint64_t total_budget) {
  return std::make_shared<MemoryMetrics>(total_budget);
}

void MemoryMetrics::register_component(std::string_view name, std::uint64_t bound) {
  std::unique_lock lock(lock_);
  components_.insert_or_assign(std::string(name), ComponentBudget{std::string(name), bound, 0, 0, 0, 0});
}

Status MemoryMetrics::record_allocation(std::string_view name, std::uint64_t bytes) {
  std::unique_lock lock(lock_);
  if (auto it = components_.find(absl::string_view(name.data(), name.size())); it != components_.end()) {
    ComponentBudget& c = it->second;
    c.used = saturating_add(c.used, bytes);
    ++c.allocations;
    c.peak = std::max(c.peak, c.used);
    if (c.used > c.budget) {
      ++c.violations;
      return unexpected(EngineError{ComponentBudgetExceeded{c.name, c.used, c.budget}});
    }
  }
  // The total is changed only under the write lock, so load and store need no read-modify-write.
  // It saturates at both ends rather than wrapping, which would report a huge charge as success.
  const std::uint64_t total = saturating_add(total_used_.load(std::memory_order_relaxed), bytes);
  total_used_.store(total, std::memory_order_relaxed);
  if (total > total_budget_) return unexpected(EngineError{TotalBudgetExceeded{total, total_budget_}});
  return {};
}

void MemoryMetrics::record_release(std::string_view name, std::uint64_t bytes) {
  std::unique_lock lock(lock_);
  if (auto it = components_.find(absl::string_view(name.data(), name.size())); it != components_.end()) {
    ComponentBudget& c = it->second;
    c.used = c.used > bytes ? c.used - bytes : 0;
  }
  // A release of more than was charged stops the total at zero instead of wrapping it to an
  // absurd figure that every later report would carry.
  std::uint64_t current = total_used_.load(std::memory_order_relaxed);
  total_used_.store(current > bytes ? current - bytes : 0, std::memory_order_relaxed);
}

namespace {
double utilization(std::uint64_t used, std::uint64_t budget) {
  return budget == 0 ? 0.0 : static_cast<double>(used) / static_cast<double>(budget) * 100.0;
}
}  // namespace

MemoryMetrics::Totals MemoryMetrics::totals() const {
  std::shared_lock lock(lock_);
  const std::uint64_t used = total_used_.load(std::memory_order_relaxed);
  return {total_budget_, used, utilization(used, total_budget_)};
}

MemoryReport MemoryMetrics::report() const {
  std::shared_lock lock(lock_);
  MemoryReport r;
  r.total_used = total_used_.load(std::memory_order_relaxed);
  r.total_budget = total_budget_;
  r.components.reserve(components_.size());
  for (const auto& [name, c] : components_) r.components.push_back(c);
  std::stable_sort(r.components.begin(), r.components.end(),
                   [](const ComponentBudget& a, const ComponentBudget& b) { return a.used > b.used; });
  for (const auto& c : r.components)
    if (c.used > c.budget) r.warnings.push_back(over_budget_warning(c));
  r.utilization_percent = utilization(r.total_used, r.total_budget);
  return r;
}

}  // namespace kavranel
