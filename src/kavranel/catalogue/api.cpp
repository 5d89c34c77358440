/*
 * Registers the API security domain, key "api", with five modules added in order between
 * begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/api/modules.hpp"

namespace kavranel::catalogue {

void build_api(CatalogueBuilder& b) {
  b.begin_domain("api", "API Security");
  b.named<api::GraphqlBlocker>("GraphQL Blocker", std::uint32_t{10});
  b.named<api::AuthEnforcer>("Auth Enforcer");
  b.named<api::PayloadInspector>("Payload Inspector");
  // This display name is the same as the one for the email domain's rate limiter. The braced
  // literal makes the argument a std::uint64_t rather than an int.
  b.named<api::ApiRateLimiter>("Rate Limiter", std::uint64_t{1000});
  b.named<api::SchemaValidator>("Schema Validator");
  b.end_domain();
}

}  // namespace kavranel::catalogue
