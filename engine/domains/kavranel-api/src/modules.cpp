/*
 * Defines the five API modules' constructors and destructors. The two constructors with arguments
 * store them in max_depth and requests_per_minute, and every other member keeps its in-class
 * initializer.
 */
#include "kavranel/api/modules.hpp"

namespace kavranel::api {

GraphqlBlocker::GraphqlBlocker(std::uint32_t max_depth) : max_depth(max_depth) {}
GraphqlBlocker::~GraphqlBlocker() = default;
AuthEnforcer::AuthEnforcer() = default;
AuthEnforcer::~AuthEnforcer() = default;
PayloadInspector::PayloadInspector() = default;
PayloadInspector::~PayloadInspector() = default;
ApiRateLimiter::ApiRateLimiter(std::uint64_t requests_per_minute) : requests_per_minute(requests_per_minute) {}
ApiRateLimiter::~ApiRateLimiter() = default;
SchemaValidator::SchemaValidator() = default;
SchemaValidator::~SchemaValidator() = default;

}  // namespace kavranel::api
