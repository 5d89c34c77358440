#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <type_traits>

#include <string>

#include <cstdint>

#include <memory>
#include <typeinfo>

#include "kavranel/hardware/modules.hpp"

namespace kavranel::hardware {
namespace {

using namespace kavranel::domain_test;

TEST(Hardware, ModulesAreBasicWithoutBudgetAndStartEmpty) {
  const TierCapacities k10{3819, 2360, 3821};
  expect_unbudgeted<DeviceGuard>(k10);
  expect_unbudgeted<TpmManager>(k10);
  expect_unbudgeted<SecureBoot>(k10);
  expect_unbudgeted<FirmwareScanner>(k10);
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
