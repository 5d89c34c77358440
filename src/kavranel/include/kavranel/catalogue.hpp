#pragma once
// The catalogue builder: each domain's build function adds its modules in order through it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/alert.hpp"
#include "kavranel/core/memory_metrics.hpp"

namespace kavranel {

// Returns the module's current alerts as interface records; holds the only handle to its module.
using AlertSource = std::function<std::vector<Alert>()>;

struct DomainEntry {
  std::string id;
  std::string display_name;
  std::uint64_t module_count = 0;
  bool enabled = true;
};

struct ModuleEntry {
  std::string domain;
  std::string name;
  AlertSource alerts;
};

// Owns one module that has no display name; nothing else is ever done with it.
class AnyComponent {
 public:
  template <class M>
  explicit AnyComponent(std::shared_ptr<M> module) : module_(std::move(module)), type_(&typeid(M)) {}
  const std::type_info& type() const { return *type_; }

 private:
  std::shared_ptr<void> module_;
  const std::type_info* type_;
};

template <class M>
concept HasBudgetStep = requires { M::budget; };

// A module just built, as an inspector sees it before the builder runs its budget step: its type,
// its budget plan, the step itself (on any registry), and the handles the module and its cache
// keep, which point into the module and so show what a later step changes. Tests look at every
// budget step alone through it.
struct BuiltModule {
  std::string_view domain;
  const std::type_info* type = nullptr;
  bool budgeted = false;                                          // the type has a budget step
  std::vector<std::pair<std::string_view, std::uint64_t>> plan;  // its components, in order
  const MetricsHandle* metrics = nullptr;        // the module's handle, when it keeps one
  const MetricsHandle* cache_metrics = nullptr;  // its cache's handle, when it has a cache
  const std::string* cache_name = nullptr;       // the name its cache charges, when it has a cache
  bool enabled = true;
  bool alerts_empty = true;

  // Runs the module's budget step on `registry` (only when `budgeted`).
  void budget_step(const MetricsHandle& registry) const { step_(module_, registry); }

  template <class M>
  static BuiltModule of(std::string_view domain, M& module) {
    BuiltModule b;
    b.domain = domain;
    b.type = &typeid(M);
    b.module_ = &module;
    if constexpr (HasBudgetStep<M>) {
      b.budgeted = true;
      for (const auto& c : M::budget.components) b.plan.emplace_back(c.name, c.bytes);
      b.step_ = [](void* m, const MetricsHandle& registry) { static_cast<M*>(m)->with_metrics(registry); };
    }
    if constexpr (requires { module.metrics(); }) b.metrics = &module.metrics();
    if constexpr (requires { module.cache.metrics(); }) b.cache_metrics = &module.cache.metrics();
    if constexpr (requires { module.cache.name(); }) b.cache_name = &module.cache.name();
    if constexpr (requires { module.enabled(); }) b.enabled = module.enabled();
    if constexpr (requires { module.alerts(); }) b.alerts_empty = module.alerts().empty();
    return b;
  }

 private:
  void* module_ = nullptr;
  void (*step_)(void* module, const MetricsHandle& registry) = nullptr;
};

// Shown every module as it is built, before its budget step (see BuiltModule).
using ModuleInspector = std::function<void(const BuiltModule&)>;

class CatalogueBuilder {
 public:
  CatalogueBuilder(std::vector<DomainEntry>& domains, std::vector<ModuleEntry>& modules,
                   std::vector<AnyComponent>& components, MetricsHandle registry, ModuleInspector inspect = {})
      : domains_(domains),
        modules_(modules),
        components_(components),
        registry_(std::move(registry)),
        inspect_(std::move(inspect)) {}

  // Modules added after this belong to the domain until end_domain() records it.
  void begin_domain(std::string_view id, std::string_view display_name) {
    id_ = std::string(id);
    display_name_ = std::string(display_name);
    count_ = 0;
  }
  void end_domain() { domains_.push_back(DomainEntry{id_, display_name_, count_, true}); }

  // A module with a display name: built in place with the arguments, given the registry when its
  // type has a budget plan, and reachable afterwards only through its alert source.
  template <class M, class... Args>
  M& named(std::string_view display_name, Args&&... args) {
    auto module = build<M>(std::forward<Args>(args)...);
    M& ref = *module;
    modules_.push_back(ModuleEntry{id_, std::string(display_name),
                                   [m = std::move(module), domain = id_]() {
                                     auto records = m->alerts();
                                     std::vector<Alert> out;
                                     out.reserve(records.size());
                                     for (auto& r : records) out.push_back(to_alert(std::move(r), domain));
                                     return out;
                                   }});
    return ref;
  }

  // A module without a display name: built, budgeted, kept alive, never asked again.
  template <class M, class... Args>
  M& unnamed(Args&&... args) {
    auto module = build<M>(std::forward<Args>(args)...);
    M& ref = *module;
    components_.emplace_back(std::move(module));
    return ref;
  }

 private:
  template <class M, class... Args>
  std::shared_ptr<M> build(Args&&... args) {
    auto module = std::make_shared<M>(std::forward<Args>(args)...);
    if (inspect_) inspect_(BuiltModule::of(id_, *module));
    if constexpr (HasBudgetStep<M>) module->with_metrics(registry_);
    ++count_;
    return module;
  }

  std::vector<DomainEntry>& domains_;
  std::vector<ModuleEntry>& modules_;
  std::vector<AnyComponent>& components_;
  MetricsHandle registry_;
  ModuleInspector inspect_;
  std::string id_, display_name_;
  std::uint64_t count_ = 0;
};

}  // namespace kavranel
