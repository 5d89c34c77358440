/*
 * Checks the fixed settings and block behaviour of four API modules. GraphqlBlocker is tested
 * alone, on its query limits and on a window that reduces to a fraction. PayloadInspector,
 * ApiRateLimiter and SchemaValidator go through one shared helper, which checks common container
 * settings, a percentage window and a counting history.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <memory>
#include <optional>
#include <string>

#include "kavranel/api/modules.hpp"

namespace kavranel::api {
namespace {

using namespace kavranel::domain_test;

TEST(ApiModules, GraphqlBlockerSettings) {
  GraphqlBlocker gql(10);
  EXPECT_EQ(gql.max_depth, 10u);
  // The depth is kept whole and unsigned.
  EXPECT_EQ(std::to_string(GraphqlBlocker(4294967295u).max_depth), "4294967295");
  EXPECT_EQ(gql.max_queries, 10000u);
  EXPECT_EQ(gql.max_aliases, 20u);
  EXPECT_EQ(gql.max_batch, 10u);
  EXPECT_TRUE(gql.introspection_blocked);
  EXPECT_FALSE(gql.allow_unknown);
  expect_full_settings(gql, {.module = "GraphQL Blocker", .window = 2048, .records = 50000});
  gql.blocks.window.write([](auto& w) {
    w.add({"a", 0.5});
    w.add({"b", 1.0});
    EXPECT_DOUBLE_EQ(w.reduce(), 0.5);  // a fraction, not a percentage
  });
  gql.blocks.history.write([](auto& h) {
    const double v[] = {2.0};
    h.push(v);
    // A single push of 2.0 must leave the smoothed state at exactly 0.1.
    EXPECT_DOUBLE_EQ(h.state, 0.1);
  });
}

// Holds the settings that differ between the counting modules; the tiers and history size are
// fixed inside expect_counting.
struct CountingCase {
  const char* module;
  std::uint64_t records_max;
  std::int64_t retention;
};

// Window {0.0, 2.0} must reduce to 50.0, a percentage where GraphqlBlocker gives a fraction, and
// the history counts values: three nines give state 3, not their sum.
template <class M>
void expect_counting(M& m, const CountingCase& c) {
  expect_full_settings(
      m, {.module = c.module, .tiers = split_of(10000), .history = 64, .records = c.records_max, .retention = c.retention});
  // Set after the settings check, so the module name labels only the failures in the lambdas
  // below.
  SCOPED_TRACE(c.module);
  m.blocks.window.write([](auto& w) {
    w.add({"a", 0.0});
    w.add({"b", 2.0});
    EXPECT_DOUBLE_EQ(w.reduce(), 50.0);
  });
  m.blocks.history.write([](auto& h) {
    const std::uint64_t v[] = {9, 9, 9};
    h.push(v);
    EXPECT_EQ(h.state, 3u);
  });
}

TEST(ApiModules, CountingModuleSettings) {
  PayloadInspector payload;
  ApiRateLimiter rate(1000);
  SchemaValidator schema;
  expect_counting(payload, {"Payload Inspector", 50000, 3600});
  expect_counting(rate, {"Rate Limiter", 100000, 7200});
  expect_counting(schema, {"Schema Validator", 50000, 3600});
  EXPECT_EQ(rate.requests_per_minute, 1000u);
  // A freshly built limiter starts with no alerts.
  EXPECT_TRUE(rate.alerts().empty());
}

}  // namespace
}  // namespace kavranel::api
