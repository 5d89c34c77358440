#include <gtest/gtest.h>

#include <type_traits>

#include <string>

#include <cstdint>

#include <memory>
#include <typeinfo>

#include "kavranel/hardware/modules.hpp"

namespace kavranel::hardware {
namespace {

template <class M>
void expect_basic_module() {
  SCOPED_TRACE(typeid(M).name());
  static_assert(!requires { M::budget; }, "the hardware modules have no budget step");
  auto m = std::make_shared<M>();
  EXPECT_TRUE(m->alerts().empty());
  EXPECT_EQ(m->metrics(), nullptr);
  EXPECT_EQ(m->cache.name(), "");
  EXPECT_EQ(m->cache.metrics(), nullptr);
  EXPECT_EQ(m->cache.capacities(), (TierCapacities{3819, 2360, 3821}));
  EXPECT_EQ(m->cache.bytes_used(), 0u);
  EXPECT_TRUE(m->enabled());
}

TEST(Hardware, ModulesAreBasicWithoutBudgetAndStartEmpty) {
  expect_basic_module<DeviceGuard>();
  expect_basic_module<TpmManager>();
  expect_basic_module<SecureBoot>();
  expect_basic_module<FirmwareScanner>();
}

TEST(Hardware, OwnStoresStartEmpty) {
  const auto empty = [](const auto& c) { EXPECT_TRUE(c.empty()); };
  DeviceGuard guard;
  guard.text_set_a.read(empty);
  guard.text_set_b.read(empty);
  guard.record_list.read(empty);
  guard.value_map.read(empty);
  TpmManager tpm;
  tpm.record_list.read(empty);
  tpm.record_map.read(empty);
  tpm.value_lists.read(empty);
  SecureBoot boot;
  boot.record_list.read(empty);
  boot.text_pairs.read(empty);
  boot.text_list.read(empty);
  FirmwareScanner scanner;
  scanner.record_list.read(empty);
  scanner.text_pairs.read(empty);
}

TEST(Hardware, CachesHoldPlainValues) {
  using Plain = TieredCache<std::string, std::uint64_t>;
  static_assert(std::is_same_v<decltype(DeviceGuard::cache), Plain> && std::is_same_v<decltype(TpmManager::cache), Plain> &&
                std::is_same_v<decltype(SecureBoot::cache), Plain> &&
                std::is_same_v<decltype(FirmwareScanner::cache), Plain>);
  FirmwareScanner scanner;
  EXPECT_EQ(scanner.cache.bytes_used(), 0u);
}

}  // namespace
}  // namespace kavranel::hardware
