/*
 * Provides helpers for the domain tests. run feeds plain numbers to a reducer as samples, and
 * smooth_from applies a smoother to a starting state. BlockCase lists the block settings that vary
 * per module. expect_blocks checks every block of a freshly built module against a BlockCase and
 * checks the parts all modules share against fixed values. all_zero checks a module's counter
 * array.
 */
#pragma once
// Checks shared by the tests of the detection, response and operations domains: the settings of a
// module's template blocks.

#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::ops_test {

using namespace kavranel::domain_test;
using namespace kavranel::reduce;
using namespace kavranel::smooth;

// Builds Sample values with samples_of and passes them as a read-only span; the reducer's result
// is returned unchanged.
[[maybe_unused]] double run(Reducer r, std::initializer_list<double> values) {
  const auto s = domain_test::samples_of(values);
  return r(std::span<const Sample>(s));
}

// The smoother updates x in place, so the returned value is the state after all values are folded
// in; an empty list returns start.
[[maybe_unused]] double smooth_from(double start, FloatHistory::SmootherFn f, std::initializer_list<double> values) {
  const std::vector<double> v(values);
  double x = start;
  f(x, std::span<const double>(v));
  return x;
}

// Used to check how reducers treat a NaN sample.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// The full template's blocks as a module's constructor set them.
struct BlockCase {
  std::uint64_t window;
  Reducer reducer;
  // Expected history capacity; the ring must also have at least this much room.
  std::uint64_t history;
  FloatHistory::SmootherFn smoother;
  double start;
  // Expected max_entries of the record map; its entries storage must have reserved at least this
  // many.
  std::uint64_t tracked;
  // nullopt means the records must have no retention.
  std::optional<std::chrono::seconds> retention;
  bool texts = true;  // whether the blocks end with a list of texts
};

// Buckets (six of 64, at position 0, no pending merge), rows (64, flag set) and the index are the
// same for every module. Only the window, history, records and text list depend on the BlockCase.
template <class B>
void expect_blocks(const B& b, const BlockCase& c) {
  b.buckets.read([](const auto& r) {
    EXPECT_EQ(r.bucket_count, 6u);
    // ASSERT stops this lambda if the count is wrong, so the loop never runs on an unexpected
    // bucket list.
    ASSERT_EQ(r.buckets.size(), 6u);
    for (const auto& q : r.buckets) {
      EXPECT_TRUE(q.empty());
      EXPECT_GE(q.room(), 64u);
    }
    EXPECT_EQ(r.bucket_capacity, 64u);
    EXPECT_EQ(r.position, 0u);
    EXPECT_FALSE(r.merge.has_value());
  });
  b.window.read([&](const auto& w) {
    EXPECT_EQ(w.capacity, c.window);
    EXPECT_EQ(w.reducer, c.reducer);
    EXPECT_TRUE(w.samples.empty());
    EXPECT_FALSE(w.value.has_value());
    EXPECT_FALSE(w.second.has_value());
  });
  b.history.read([&](const auto& h) {
    EXPECT_EQ(h.capacity, c.history);
    EXPECT_GE(h.values.room(), c.history);
    EXPECT_TRUE(h.values.empty());
    EXPECT_EQ(h.smoother, c.smoother);
    EXPECT_EQ(h.state, c.start);
  });
  b.rows.read([](const RowTable& t) {
    EXPECT_EQ(t.capacity, 64u);
    EXPECT_TRUE(t.flag);
    EXPECT_TRUE(t.rows.empty());
  });
  b.records.read([&](const auto& m) {
    EXPECT_EQ(m.max_entries, c.tracked);
    EXPECT_EQ(m.retention, c.retention);
    EXPECT_GE(m.entries.capacity(), c.tracked);
    EXPECT_EQ(m.count, 0u);
  });
  b.index.read([](const TextMap& t) {
    EXPECT_TRUE(t.entries.empty());
    EXPECT_EQ(t.counter_1 + t.counter_2 + t.counter_3, 0u);
  });
  // Whether the block type has a text_list is decided at compile time, and the case's texts flag
  // must agree with it.
  if constexpr (requires { b.text_list; }) {
    EXPECT_TRUE(c.texts);
    b.text_list.read([](const auto& l) { EXPECT_TRUE(l.empty()); });
  } else {
    EXPECT_FALSE(c.texts) << "the blocks keep no list of texts";
  }
}

// N is deduced from the array, so each module's counter array is checked whatever its length.
template <std::size_t N>
bool all_zero(const std::uint64_t (&counters)[N]) {
  return std::all_of(std::begin(counters), std::end(counters), [](std::uint64_t v) { return v == 0; });
}

}  // namespace kavranel::ops_test
