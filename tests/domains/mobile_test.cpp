/*
 * Checks the mobile modules: each cache splits from 10000, and the rogue app store holds sixteen
 * built-in hosts in a fixed form. Its install and store lists start empty. Each module has a fixed
 * empty-window value and a fixed bound on its record map.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/mobile/modules.hpp"

namespace kavranel::mobile {
namespace {

using namespace kavranel::domain_test;

TEST(Mobile, CachesSplitTheirCapacities) {
  EXPECT_EQ(cache_tiers<AppPermissions>(), split_of(10000));
  EXPECT_EQ(cache_tiers<TrafficMonitor>(), split_of(10000));
  EXPECT_EQ(cache_tiers<MdmLite>(), split_of(10000));
  EXPECT_EQ(cache_tiers<RogueAppStore>(), split_of(10000));
  EXPECT_EQ(cache_tiers<SimSwapDetect>(), split_of(10000));
}

TEST(Mobile, RogueStoreHostsAreSixteenBareLowerCaseHosts) {
  RogueAppStore m;
  // The set built from the host list holds 16 distinct hosts.
  EXPECT_EQ(m.hosts.read([](const auto& s) { return s.size(); }), 16u);
  int three_labels = 0;
  for (std::string_view host : rogue_store_hosts) {
    const auto dots = std::count(host.begin(), host.end(), '.');
    // One or two dots means a bare domain or one subdomain level; exactly one host has two.
    EXPECT_TRUE(dots == 1 || dots == 2) << host;
    three_labels += dots == 2 ? 1 : 0;
    // No colon, slash, space or capital letter may appear, so each entry is a bare lower-case host
    // name.
    EXPECT_EQ(host.find_first_of(":/ ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string_view::npos) << host;
  }
  EXPECT_EQ(three_labels, 1);
  m.installs.read([](const auto& l) { EXPECT_TRUE(l.empty()); });
  m.stores.read([](const auto& s) { EXPECT_TRUE(s.empty()); });
}

// Reads the record map bound of a module's blocks.
std::uint64_t map_max(const auto& blocks) { return blocks.records.read([](const auto& m) { return m.max_entries; }); }

TEST(Mobile, ReducersAndMapBounds) {
  AppPermissions perms;
  TrafficMonitor traffic;
  MdmLite mdm;
  RogueAppStore rogue;
  SimSwapDetect sim;
  // Only MDM-lite reads 100 on an empty window; the other four read 0.
  EXPECT_EQ(empty_window(mdm.blocks.window), 100.0);
  for (auto* w : {&perms.blocks.window, &traffic.blocks.window, &rogue.blocks.window, &sim.blocks.window})
    EXPECT_EQ(empty_window(*w), 0.0);
  EXPECT_EQ(map_max(traffic.blocks), 10000u);
  for (auto m : {map_max(perms.blocks), map_max(mdm.blocks), map_max(rogue.blocks), map_max(sim.blocks)})
    EXPECT_EQ(m, 20000u);
  // The traffic monitor's map, with its smaller bound of 10000, also keeps entries with no age
  // limit.
  EXPECT_FALSE(traffic.blocks.records.read([](const auto& m) { return m.retention.has_value(); }));
}

}  // namespace
}  // namespace kavranel::mobile
