/*
 * Checks the four VPN modules. Each must be built without a budget and start empty with cache
 * tiers of split_of(10000). SplitTunnel's host_patterns must hold nine lowercase entries with no
 * slashes, four of them prefixes that end in a dot, and its two text sets must start empty.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <memory>
#include <string>
#include <typeinfo>

#include "kavranel/vpn/modules.hpp"

namespace kavranel::vpn {
namespace {

using namespace kavranel::domain_test;

TEST(Vpn, ModulesAreBasicWithoutBudgetAndStartEmpty) {
  expect_unbudgeted<TunnelMonitor>(split_of(10000));
  expect_unbudgeted<SplitTunnel>(split_of(10000));
  expect_unbudgeted<LeakDetector>(split_of(10000));
  expect_unbudgeted<VpnAccessController>(split_of(10000));
}

TEST(Vpn, SplitTunnelHoldsItsNineHostsAndPrefixes) {
  SplitTunnel m;
  // The host set is read under its accessor, so the test never holds a reference to it outside the
  // lambda.
  m.host_patterns.read([](const auto& set) {
    EXPECT_EQ(set.size(), 9u);
    for (const char* prefix : {"ads.", "tracker.", "telemetry.", "analytics."}) EXPECT_TRUE(set.contains(prefix)) << prefix;
    // A prefix keeps its trailing dot, so "ads." is stored and the bare "ads" is not.
    EXPECT_FALSE(set.contains("ads")) << "a prefix is held with its dot";
    for (const auto& entry : set) {
      // Entries are stored lowercased: no ASCII capital may appear in any of them.
      for (char c : entry) EXPECT_FALSE(c >= 'A' && c <= 'Z') << entry;
      EXPECT_EQ(entry.find('/'), std::string::npos) << entry;
    }
  });
  std::size_t prefixes = 0;
  // Counts the source entries that end with a dot, which must match the four prefixes probed
  // above.
  for (auto host : split_tunnel_hosts) prefixes += host.ends_with('.') ? 1 : 0;
  EXPECT_EQ(prefixes, 4u);
  // The two text sets start empty; only host_patterns is filled at construction.
  m.text_set_a.read([](const auto& s) { EXPECT_TRUE(s.empty()); });
  m.text_set_b.read([](const auto& s) { EXPECT_TRUE(s.empty()); });
}

}  // namespace
}  // namespace kavranel::vpn
