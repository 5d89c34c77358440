/*
 * Checks the four hardware modules as plain modules without a budget. Each has a cache split from
 * 10000 and own stores that start empty. Each cache returns a 64-bit number stored under a text
 * key uncompressed, and charges it exactly the byte count given.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "kavranel/hardware/modules.hpp"

namespace kavranel::hardware {
namespace {

using namespace kavranel::domain_test;

TEST(Hardware, ModulesAreBasicWithoutBudgetAndStartEmpty) {
  expect_unbudgeted<DeviceGuard>(split_of(10000));
  expect_unbudgeted<TpmManager>(split_of(10000));
  expect_unbudgeted<SecureBoot>(split_of(10000));
  expect_unbudgeted<FirmwareScanner>(split_of(10000));
}

TEST(Hardware, OwnStoresStartEmpty) {
  // A generic lambda, so one checker serves sets, lists and maps alike.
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

// A number stored under a text key comes back as stored, uncompressed, and charges the size given.
template <class M>
void expect_number_cache() {
  // The same body runs for four types, so the trace names the one that failed.
  SCOPED_TRACE(typeid(M).name());
  M m;
  EXPECT_EQ(m.cache.bytes_used(), 0u);
  // 2^40 does not fit in 32 bits, so any narrowing on the way in would come back as a different
  // value.
  m.cache.insert("usb-0", std::uint64_t{1} << 40, 24);
  EXPECT_EQ(m.cache.bytes_used(), 24u);
  std::vector<std::pair<std::string, std::uint64_t>> held;
  m.cache.visit_hot([&](const std::string& key, const auto& entry) {
    // An ASSERT inside the lambda returns from the lambda only; the body goes on to the final
    // comparison, which then fails on the missing entry.
    ASSERT_FALSE(entry.value.compressed());
    held.emplace_back(key, std::get<0>(entry.value.data).value);
  });
  EXPECT_EQ(held, (std::vector<std::pair<std::string, std::uint64_t>>{{"usb-0", std::uint64_t{1} << 40}}));
}

TEST(Hardware, CachesHoldPlainValues) {
  expect_number_cache<DeviceGuard>();
  expect_number_cache<TpmManager>();
  expect_number_cache<SecureBoot>();
  expect_number_cache<FirmwareScanner>();
}

}  // namespace
}  // namespace kavranel::hardware
