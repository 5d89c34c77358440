/*
 * Tests the OT-domain modules. It checks that their caches split by capacity, checks the reducer,
 * history and record settings of their template blocks, and checks at compile time which block
 * types keep a list of texts.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/ot/modules.hpp"

namespace kavranel::ot {
namespace {

using namespace kavranel::domain_test;

TEST(Ot, CachesSplitTheirCapacities) {
  EXPECT_EQ(cache_tiers<ScadaMonitor>(), split_of(10000));
  EXPECT_EQ(cache_tiers<SerialMonitor>(), split_of(1000));
  EXPECT_EQ(cache_tiers<PlcIntegrity>(), split_of(5000));
  EXPECT_EQ(cache_tiers<SafetyValidator>(), split_of(1000));
}

TEST(Ot, ReducersAndBlockParameters) {
  ScadaMonitor scada;
  PlcIntegrity plc;
  SafetyValidator safety;
  // On an empty window SCADA's reducer yields 0, while the PLC and safety reducers yield 100.
  EXPECT_EQ(empty_window(scada.blocks.window), 0.0);
  EXPECT_EQ(empty_window(plc.blocks.window), 100.0);
  EXPECT_EQ(empty_window(safety.blocks.window), 100.0);
  std::vector<Sample> values{{"a", -3.0}, {"b", 2.0}, {"c", 5.0}};
  // SCADA reduces by maximum: {-3, 2, 5} gives 5.
  EXPECT_EQ(scada.blocks.window.read([&](const auto& w) { return w.reducer(values); }), 5.0);

  scada.blocks.history.read([](const auto& h) {
    EXPECT_EQ(h.capacity, 512u);
    EXPECT_EQ(h.values.room(), 512u);
    EXPECT_EQ(h.state, 0.0);
  });
  // SCADA's history is the slow average: 0.5 folded with 1 gives 0.525.
  double s = 0.5;
  const double one = 1.0;
  // The slow weight is 0.05: 0.5 + 0.05 × (1 − 0.5) = 0.525, written back into s.
  scada.blocks.history.read([&](const auto& h) { h.smoother(s, std::span<const double>(&one, 1)); });
  EXPECT_DOUBLE_EQ(s, 0.525);
  EXPECT_EQ(scada.blocks.records.read([](const auto& m) { return m.max_entries; }), 5000u);
  EXPECT_EQ(plc.blocks.records.read([](const auto& m) { return m.max_entries; }), 10000u);
}

// True when the block type has a text_list member.
template <class B>
concept HasTextList = requires(const B& b) { b.text_list; };

TEST(Ot, ScadaMonitorKeepsNoTextList) {
  // Checked at compile time, so adding or removing a text list changes the build result rather
  // than a test result.
  static_assert(!HasTextList<decltype(ScadaMonitor::blocks)>);
  static_assert(HasTextList<decltype(PlcIntegrity::blocks)> && HasTextList<decltype(SafetyValidator::blocks)>);
  ScadaMonitor scada;
  scada.blocks.index.read([](const auto& m) { EXPECT_TRUE(m.entries.empty()); });
  // map_1 must also start empty.
  scada.map_1.read([](const auto& m) { EXPECT_TRUE(m.empty()); });
}

}  // namespace
}  // namespace kavranel::ot
