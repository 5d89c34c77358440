/*
 * Checks FlatMap and HashSet against plain expectations. A long randomized run mirrors every
 * insert, erase and lookup in std::unordered_map. Smaller cases fix how reserve and capacity
 * behave, how take hands an entry over, that copies and moves are independent, that pair keys
 * work, that each instance gets its own hash key, and that reservations too large to allocate
 * abort.
 */
#include "kavranel/core/flat_map.hpp"

#include <limits>
#include <random>
#include <string>
#include <unordered_map>

#include <gtest/gtest.h>

namespace kavranel {
namespace {

TEST(FlatMap, MatchesAStandardMapUnderRandomOperations) {
  FlatMap<std::string, int> map;
  std::unordered_map<std::string, int> model;
  // The fixed seed makes the 20000 steps identical on every run, so a failure can be replayed.
  std::mt19937 rng(7);
  for (int step = 0; step < 20000; ++step) {
    // Keys come from only 300 names, so most operations hit a key that already exists. This
    // exercises overwriting and erasing present entries, not just misses.
    const std::string key = "k" + std::to_string(rng() % 300);
    // Cases 0 and 1 both insert, so about half the steps insert against one in four that erase,
    // which keeps the map populated.
    switch (rng() % 4) {
      case 0:
      case 1: {
        const int v = static_cast<int>(rng());
        map.insert_or_assign(key, v);
        model[key] = v;
        break;
      }
      case 2:
        // unordered_map::erase returns the number removed, 0 or 1, so FlatMap::erase must report
        // the same count.
        EXPECT_EQ(map.erase(key), model.erase(key));
        break;
      default: {
        auto it = map.find(std::string_view(key));
        auto m = model.find(key);
        // This uses ASSERT because the dereference below is only valid when both containers agree
        // that the key exists.
        ASSERT_EQ(it == map.end(), m == model.end());
        if (m != model.end()) {
          EXPECT_EQ(it->second, m->second);
        }
      }
    }
    // Checking the size after every step catches a drift at the step that caused it.
    ASSERT_EQ(map.size(), model.size());
  }
  std::unordered_map<std::string, int> seen;
  // Rebuilding a map from iteration and comparing it to the model catches entries that iteration
  // skips or that erase left behind.
  for (const auto& [k, v] : map) seen[k] = v;
  EXPECT_EQ(seen, model);
}

TEST(FlatMap, ReserveHoldsRoomWithoutGrowing) {
  FlatMap<std::uint64_t, std::string> map;
  map.reserve(50000);
  // The capacity after reserve is recorded so the test can show that inserting the full reserved
  // count never rehashes.
  const auto room = map.capacity();
  EXPECT_GE(room, 50000u);
  for (std::uint64_t i = 0; i < 50000; ++i) map.try_emplace(i, "v");
  EXPECT_EQ(map.capacity(), room);
  EXPECT_EQ(map.size(), 50000u);
  EXPECT_EQ(map.at(std::uint64_t{49999}), "v");
}

TEST(FlatMap, TakeHandsTheEntryOverAndCopiesAreIndependent) {
  FlatMap<std::string, std::string> map;
  map.try_emplace("a", "1");
  map.try_emplace("b", "2");
  // take removes the entry at the iterator and returns the key and value as a pair.
  auto taken = map.take(map.find("a"));
  EXPECT_EQ(taken, (std::pair<std::string, std::string>{"a", "1"}));
  EXPECT_FALSE(map.contains("a"));
  FlatMap<std::string, std::string> copy = map;
  // Writing through operator[] on the copy must leave the original's value untouched.
  copy["b"] = "changed";
  EXPECT_EQ(map.at("b"), "2");
  FlatMap<std::string, std::string> moved = std::move(copy);
  EXPECT_EQ(moved.at("b"), "changed");
}

TEST(FlatMap, PairKeys) {
  FlatMap<std::pair<std::string, std::string>, double> map;
  map.insert_or_assign(std::pair<std::string, std::string>{"a", "b"}, 0.5);
  EXPECT_EQ(map.count(std::pair<std::string, std::string>{"a", "b"}), 1u);
  EXPECT_EQ(map.count(std::pair<std::string, std::string>{"b", "a"}), 0u);
}

TEST(FlatMap, EveryMapAndSetHasAKeyOfItsOwn) {
  FlatMap<std::string, int> a, b;
  HashSet<std::string> c, d;
  // Two default-constructed instances must hold different hash keys, so equal text hashes
  // differently in each.
  EXPECT_NE(a.hash_function().key, b.hash_function().key);
  EXPECT_NE(c.hash_function().key, d.hash_function().key);
  EXPECT_NE(a.hash_function()("same text"), b.hash_function()("same text"));
  // A copy keeps the original's hasher; lookups by a view or a literal find text keys.
  a["x"] = 1;
  const FlatMap<std::string, int> copy = a;
  EXPECT_EQ(copy.hash_function().key, a.hash_function().key);
  EXPECT_EQ(copy.at(std::string_view("x")), 1);
  c.insert("y");
  EXPECT_TRUE(c.contains(std::string_view("y")));
  const HashSet<std::string> set_copy = c;
  EXPECT_EQ(set_copy.hash_function().key, c.hash_function().key);
}

TEST(FlatMap, ReservingNothingAllocatesNothing) {
  FlatMap<std::uint64_t, int> map;
  map.reserve(0);
  EXPECT_EQ(map.capacity(), 0u);
}

TEST(FlatMap, TakingAndInsertingAtAConstantSizeNeverGrows) {
  FlatMap<std::uint64_t, int> map;
  map.reserve(7);  // the smallest table: 8 slots, 7 entries
  for (std::uint64_t k = 0; k < 7; ++k) map.try_emplace(k, 0);
  const auto room = map.capacity();
  // Each pass removes one entry and adds a new key, so the size stays at 7 while 4993 distinct
  // keys pass through. The capacity must not grow, so freed slots have to be reused.
  for (std::uint64_t k = 7; k < 5000; ++k) {
    map.take(map.begin());
    map.try_emplace(k, 0);
    ASSERT_EQ(map.capacity(), room) << k;
  }
  EXPECT_EQ(map.size(), 7u);
}

TEST(FlatMapDeathTest, RoomBeyondTheLargestAllocationStops) {
  FlatMap<std::uint64_t, std::string> map;
  // The death output must contain "capacity overflow" for 2^63 slots and for the largest size_t.
  EXPECT_DEATH(map.reserve(std::size_t{1} << 63), "capacity overflow");
  EXPECT_DEATH(map.reserve(std::numeric_limits<std::size_t>::max()), "capacity overflow");
}

}  // namespace
}  // namespace kavranel
