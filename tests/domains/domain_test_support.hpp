#pragma once
// Helpers shared by the domain tests: a registry's record by name, a module built and given a
// registry as the catalogue does, the tiers of a module's cache, and what a window reducer makes
// of a list of values.
// Every module's budget plan is checked against the table of registrations by the catalogue's
// registration test (tests/kavranel/registration_test.cpp); the domain tests keep what is their own.

#include <memory>
#include <typeinfo>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kavranel/core/reducers.hpp"
#include "kavranel/core/tiered_cache.hpp"
#include "kavranel/core/memory_metrics.hpp"

namespace kavranel::domain_test {

inline std::optional<ComponentBudget> component(const MemoryReport& report, std::string_view name) {
  for (const ComponentBudget& c : report.components)
    if (c.name == name) return c;
  return std::nullopt;
}

inline std::optional<ComponentBudget> component(const MetricsHandle& registry, std::string_view name) {
  return component(registry->report(), name);
}

// Built in place and given the registry, as the catalogue builds a module with a budget step.
template <class M, class... A>
std::shared_ptr<M> registered(const MetricsHandle& registry, A... args) {
  auto m = std::make_shared<M>(args...);
  m->with_metrics(registry);
  return m;
}

// A module without a budget step as it is built: no registry, an unnamed empty cache split into
// the tiers given, an empty alert list, enabled.
template <class M, class... A>
void expect_unbudgeted(TierCapacities tiers, A... args) {
  SCOPED_TRACE(typeid(M).name());
  static_assert(!requires { M::budget; }, "the catalogue runs no budget step for this module");
  const auto m = std::make_unique<M>(args...);
  EXPECT_EQ(m->metrics(), nullptr);
  EXPECT_EQ(m->cache.name(), "");
  EXPECT_EQ(m->cache.metrics(), nullptr);
  EXPECT_EQ(m->cache.capacities(), tiers);
  EXPECT_EQ(m->cache.sizes(), (TierCapacities{0, 0, 0}));
  EXPECT_EQ(m->cache.bytes_used(), 0u);
  EXPECT_TRUE(m->alerts().empty());
  EXPECT_TRUE(m->alerts().empty()) << "a second call copies the same empty list";
  EXPECT_TRUE(m->enabled());
}

// The tier capacities of the cache of a module built with the arguments.
template <class M, class... A>
TierCapacities cache_tiers(A... args) {
  return std::make_unique<M>(args...)->cache.capacities();
}

// One sample for each value.
inline std::vector<Sample> samples_of(const std::vector<double>& values) {
  std::vector<Sample> samples;
  for (double v : values) samples.push_back({"s", v});
  return samples;
}

// A window's reducer over samples of the values (the window is a locked sample window).
template <class Window>
double reduce_samples(const Window& window, const std::vector<double>& values) {
  const std::vector<Sample> samples = samples_of(values);
  return window.read([&](const auto& w) { return w.reducer(samples); });
}

// What an empty window reduces to.
template <class Window>
double empty_window(const Window& window) {
  return window.read([](const auto& w) { return w.reduce(); });
}

// The module's window reducer over samples of the values.
template <class M>
double reduce_window(const M& m, const std::vector<double>& values) {
  return reduce_samples(m.blocks.window, values);
}

}  // namespace kavranel::domain_test
