#pragma once
// A recording stand-in for the catalogue builder. The registration test compiles the catalogue's own
// domain files against this header (it comes first on that test's include path), so that every
// module is built with the catalogue's exact arguments and in its order, and then looked at alone:
// its budget step runs on a registry of its own and what the module and the registry then hold is
// written down. Only the builder's four calls are offered; nothing else of the façade is built.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/core/memory_metrics.hpp"

namespace kavranel {

// What one module showed when it was built and its budget step ran on a fresh registry.
struct ModuleRecord {
  std::size_t position = 0;  // 1-based, over all modules in catalogue order
  std::string domain;
  const std::type_info* type = nullptr;
  bool budgeted = false;
  std::vector<std::pair<std::string, std::uint64_t>> plan;  // the budget plan, in its order
  MemoryReport registry;                                     // the fresh registry after the step
  std::optional<std::string> cache_name;                     // the name the cache charges, if it has one
  bool unregistered_before = true;   // no handle and no cache name before the budget step
  bool module_holds_registry = false;  // the module's handle is the step's registry (without a
                                       // step: a registry that something else holds too)
  bool cache_holds_registry = false;   // the cache's handle is the step's registry
  bool second_step_moves_handles = true;  // a step on another registry moves both handles there
  bool second_step_resets = true;         // a step on the first registry again gives fresh counters
  bool alerts_empty = true;
  bool enabled = true;
};

class CatalogueBuilder {
 public:
  void begin_domain(std::string_view id, std::string_view) { domain_ = std::string(id); }
  void end_domain() {}

  template <class M, class... Args>
  M& named(std::string_view, Args&&... args) {
    return build<M>(std::forward<Args>(args)...);
  }
  template <class M, class... Args>
  M& unnamed(Args&&... args) {
    return build<M>(std::forward<Args>(args)...);
  }

  const std::vector<ModuleRecord>& records() const { return records_; }

 private:
  template <class M, class... Args>
  M& build(Args&&... args) {
    auto module = std::make_shared<M>(std::forward<Args>(args)...);
    ModuleRecord r;
    r.position = records_.size() + 1;
    r.domain = domain_;
    r.type = &typeid(M);
    if constexpr (requires { M::budget; }) {
      r.budgeted = true;
      for (const auto& c : M::budget.components) r.plan.emplace_back(std::string(c.name), c.bytes);
      r.unregistered_before = module->metrics() == nullptr;
      if constexpr (requires { module->cache.metrics(); })
        r.unregistered_before = r.unregistered_before && module->cache.metrics() == nullptr && module->cache.name().empty();
      auto registry = MemoryMetrics::create(512ull << 20);
      module->with_metrics(registry);
      r.registry = registry->report();
      r.module_holds_registry = module->metrics() == registry;
      if constexpr (requires { module->cache.metrics(); }) r.cache_holds_registry = module->cache.metrics() == registry;

      for (const auto& c : M::budget.components) (void)registry->record_allocation(c.name, 100);
      auto second = MemoryMetrics::create(512ull << 20);
      module->with_metrics(second);
      r.second_step_moves_handles = module->metrics() == second;
      if constexpr (requires { module->cache.metrics(); })
        r.second_step_moves_handles = r.second_step_moves_handles && module->cache.metrics() == second;
      module->with_metrics(registry);
      for (const auto& c : registry->report().components) r.second_step_resets = r.second_step_resets && c.used == 0;
    } else if constexpr (requires { module->metrics(); }) {
      // Without a budget step a module may keep a private registry, never one it shares.
      r.module_holds_registry = module->metrics() != nullptr && module->metrics().use_count() > 1;
      if constexpr (requires { module->cache.metrics(); })
        r.cache_holds_registry = module->cache.metrics() != nullptr;
    }
    if constexpr (requires { module->cache.name(); }) r.cache_name = module->cache.name();
    if constexpr (requires { module->alerts(); }) r.alerts_empty = module->alerts().empty();
    if constexpr (requires { module->enabled(); }) r.enabled = module->enabled();
    records_.push_back(std::move(r));
    M& ref = *module;
    modules_.push_back(std::move(module));
    return ref;
  }

  std::string domain_;
  std::vector<ModuleRecord> records_;
  std::vector<std::shared_ptr<void>> modules_;
};

}  // namespace kavranel
