#pragma once
// The API Security domain.

#include <cstdint>
#include <optional>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::api {

class GraphqlBlocker : public kit::Module<GraphqlBlocker> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"gql_cache", 2 * MiB}, kit::Component{"gql_log", 2 * MiB});
  explicit GraphqlBlocker(std::uint32_t max_depth);
  ~GraphqlBlocker();

  // state: pending
  std::uint32_t max_depth;
};

class AuthEnforcer : public kit::Module<AuthEnforcer> {
 public:
  AuthEnforcer();
  ~AuthEnforcer();

  // state: pending
};

class PayloadInspector : public kit::Module<PayloadInspector> {
 public:
  PayloadInspector();
  ~PayloadInspector();

  // state: pending
};

class ApiRateLimiter : public kit::Module<ApiRateLimiter> {
 public:
  explicit ApiRateLimiter(std::uint64_t requests_per_minute);
  ~ApiRateLimiter();

  // state: pending
  std::uint64_t requests_per_minute;
};

class SchemaValidator : public kit::Module<SchemaValidator> {
 public:
  SchemaValidator();
  ~SchemaValidator();

  // state: pending
};

}  // namespace kavranel::api
