#pragma once
// Helpers shared by the domain tests: a registry's record by name, a module built and given a
// registry as the catalogue does, the tiers of a module's cache and the tiers each capacity splits
// into, the settings of a module's full-template blocks, what a window reducer makes of a list of
// values, and the lines and fields of a table's text.
// Every module's budget plan is checked against the table of registrations by the catalogue's
// registration test (tests/kavranel/registration_test.cpp); the domain tests keep what is their own.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <typeinfo>
#include <sstream>
#include <string>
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

// The hot, warm and cold capacities that a cache of each capacity the domains use is split into,
// written out (hot and warm the golden shares rounded down, cold the rest; no tier below 1).
inline TierCapacities split_of(std::uint64_t capacity) {
  static const std::map<std::uint64_t, TierCapacities> splits{
      {3, {1, 1, 2}},
      {7, {2, 1, 4}},
      {10, {3, 2, 5}},
      {777, {296, 183, 298}},
      {1000, {381, 236, 383}},
      {4096, {1564, 966, 1566}},
      {5000, {1909, 1180, 1911}},
      {10000, {3819, 2360, 3821}},
      {20000, {7639, 4721, 7640}},
      {30000, {11458, 7082, 11460}},
      {50000, {19098, 11803, 19099}},
      {100000, {38196, 23606, 38198}},
      {200000, {76393, 47213, 76394}},
      {500000, {190983, 118033, 190984}},
  };
  return splits.at(capacity);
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

// What a module's cache and full-template blocks are built with: the cache's tiers (absent: not
// compared here), the window's capacity and what it reduces to when empty, the history's
// capacity, and the bounded map's bound and retention in seconds (absent: none).
struct FullSettings {
  const char* module;
  std::optional<TierCapacities> tiers{};
  std::uint64_t window = 4096;
  double empty_window = 0.0;
  std::uint64_t history = 128;
  std::uint64_t records = 10000;
  std::optional<std::int64_t> retention{};
};

template <class M>
void expect_full_settings(const M& m, const FullSettings& s) {
  SCOPED_TRACE(s.module);
  if (s.tiers) {
    EXPECT_EQ(m.cache.capacities(), *s.tiers);
  }
  m.blocks.window.read([&](const auto& w) {
    EXPECT_EQ(w.capacity, s.window);
    EXPECT_DOUBLE_EQ(w.reduce(), s.empty_window);
  });
  m.blocks.history.read([&](const auto& h) { EXPECT_EQ(h.capacity, s.history); });
  m.blocks.records.read([&](const auto& r) {
    EXPECT_EQ(r.max_entries, s.records);
    ASSERT_EQ(r.retention.has_value(), s.retention.has_value());
    if (s.retention) {
      EXPECT_EQ(r.retention->count(), *s.retention);
    }
  });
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

// The non-empty lines of a table's text, in order.
inline std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// The text between the marker and the next terminator; empty where the line has no marker.
inline std::string between(std::string_view line, std::string_view marker, std::string_view end) {
  const auto at = line.find(marker);
  if (at == std::string_view::npos) return {};
  const auto from = at + marker.size();
  return std::string(line.substr(from, line.find(end, from) - from));
}

}  // namespace kavranel::domain_test
