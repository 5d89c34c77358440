/*
 * Declares five API security modules. Each is a kit::Module over its own type, holding a text
 * cache and a fixed counter array, and most also hold text-keyed records. GraphqlBlocker pairs a
 * smoothed full block with its query limits. PayloadInspector, ApiRateLimiter and SchemaValidator
 * use counting full blocks whose sizes differ only in map size and retention. AuthEnforcer keeps
 * only keys, a cache and two counters. Only GraphqlBlocker and ApiRateLimiter take constructor
 * arguments.
 */
#pragma once
// The API security domain: GraphQL queries, call authentication, payloads, call rates and schema
// conformance. Only GraphQL Blocker has a budget.

#include <cstdint>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::api {

class GraphqlBlocker : public kit::Module<GraphqlBlocker> {
 public:
  // Two 2 MiB components, for 4 MiB in all.
  static constexpr auto budget =
      kit::budget(kit::Component{"gql_cache", 2 * MiB}, kit::Component{"gql_log", 2 * MiB});
  // Both the cache and blocks below are built from these sizes, so changing a capacity here
  // changes both.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .window_capacity = 2048,
                                      .reducer = reduce::fraction_at_least_1,
                                      .map_max = 50000};
  explicit GraphqlBlocker(std::uint32_t max_depth);
  ~GraphqlBlocker();

  TextKeyed<PlainRecord> schemas, persisted_queries;
  TextCache cache{sizes.cache_capacity};
  // Takes slow_ewma_smooth beside the sizes.
  kit::PairFull blocks{sizes, &smooth::slow_ewma_smooth};
  TextKeyed<PlainRecord> clients;
  std::uint64_t max_queries = 10000;
  std::uint64_t counters[7] = {};
  TextKeyed<PlainRecord> blocked;
  // The constructor sets only this limit; the aliases, batch, query and flag members keep their
  // defaults.
  std::uint32_t max_depth;
  std::uint32_t max_aliases = 20;
  std::uint32_t max_batch = 10;
  bool introspection_blocked = true;
  bool allow_unknown = false;
};

class AuthEnforcer : public kit::Module<AuthEnforcer> {
 public:
  AuthEnforcer();
  ~AuthEnforcer();

  TextKeyed<PlainRecord> keys;
  TextCache cache{10000};
  std::uint64_t counters[2] = {};
};

class PayloadInspector : public kit::Module<PayloadInspector> {
 public:
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 3600};
  PayloadInspector();
  ~PayloadInspector();

  TextCache cache{sizes.cache_capacity};
  std::uint64_t counters[2] = {};
  kit::PairCountingFull blocks{sizes};
};

class ApiRateLimiter : public kit::Module<ApiRateLimiter> {
 public:
  // Twice the map size and retention of PayloadInspector and SchemaValidator: 100000 entries and
  // 7200 seconds, against 50000 and 3600.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 100000,
                                      .retention_secs = 7200};
  explicit ApiRateLimiter(std::uint64_t requests_per_minute);
  ~ApiRateLimiter();

  TextKeyed<PlainRecord> clients;
  TextCache cache{sizes.cache_capacity};
  std::uint64_t counters[2] = {};
  std::uint64_t requests_per_minute;
  kit::PairCountingFull blocks{sizes};
};

class SchemaValidator : public kit::Module<SchemaValidator> {
 public:
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 3600};
  SchemaValidator();
  ~SchemaValidator();

  TextKeyed<PlainRecord> schemas;
  TextCache cache{sizes.cache_capacity};
  std::uint64_t counters[2] = {};
  kit::PairCountingFull blocks{sizes};
};

}  // namespace kavranel::api
