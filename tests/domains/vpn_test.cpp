#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "kavranel/vpn/modules.hpp"

namespace kavranel::vpn {
namespace {

template <class M>
void expect_basic_module() {
  SCOPED_TRACE(typeid(M).name());
  static_assert(!requires { M::budget; }, "the VPN modules have no budget step");
  auto m = std::make_shared<M>();
  EXPECT_TRUE(m->alerts().empty());
  EXPECT_TRUE(m->alerts().empty()) << "a second call copies the same empty list";
  EXPECT_EQ(m->metrics(), nullptr);
  EXPECT_EQ(m->cache.name(), "");
  EXPECT_EQ(m->cache.metrics(), nullptr);
  EXPECT_EQ(m->cache.capacities(), (TierCapacities{3819, 2360, 3821}));
  EXPECT_EQ(m->cache.sizes(), (TierCapacities{0, 0, 0}));
  EXPECT_TRUE(m->enabled());
}

TEST(Vpn, ModulesAreBasicWithoutBudgetAndStartEmpty) {
  expect_basic_module<TunnelMonitor>();
  expect_basic_module<SplitTunnel>();
  expect_basic_module<LeakDetector>();
  expect_basic_module<VpnAccessController>();
}

TEST(Vpn, SplitTunnelHoldsItsNineHostsAndPrefixes) {
  SplitTunnel m;
  m.host_patterns.read([](const auto& set) {
    EXPECT_EQ(set.size(), 9u);
    for (const char* prefix : {"ads.", "tracker.", "telemetry.", "analytics."}) EXPECT_TRUE(set.contains(prefix)) << prefix;
    EXPECT_FALSE(set.contains("ads")) << "a prefix is held with its dot";
    for (const auto& entry : set) {
      for (char c : entry) EXPECT_FALSE(c >= 'A' && c <= 'Z') << entry;
      EXPECT_EQ(entry.find('/'), std::string::npos) << entry;
    }
  });
  std::size_t prefixes = 0;
  for (auto host : split_tunnel_hosts) prefixes += host.ends_with('.') ? 1 : 0;
  EXPECT_EQ(prefixes, 4u);
  m.text_set_a.read([](const auto& s) { EXPECT_TRUE(s.empty()); });
  m.text_set_b.read([](const auto& s) { EXPECT_TRUE(s.empty()); });
}

}  // namespace
}  // namespace kavranel::vpn
