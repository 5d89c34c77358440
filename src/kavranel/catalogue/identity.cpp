/*
 * Registers the identity and access domain, key "identity", with nine modules; five of them are
 * given typed arguments after their display names.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/identity/modules.hpp"

namespace kavranel::catalogue {

void build_identity(CatalogueBuilder& b) {
  b.begin_domain("identity", "Identity & Access");
  // The first argument is braced as std::uint32_t and the second as std::uint64_t, so the two
  // differ by type as well as by position.
  b.named<identity::AuthManager>("Auth Manager", std::uint32_t{5}, std::uint64_t{900});
  b.named<identity::SessionManager>("Session Manager", std::uint64_t{100}, std::uint64_t{3600});
  b.named<identity::MfaEngine>("MFA Engine");
  b.named<identity::RbacEngine>("RBAC Engine");
  b.named<identity::CredentialStore>("Credential Store", std::uint64_t{90});
  b.named<identity::IdentityFederation>("Identity Federation");
  b.named<identity::PrivilegeAccess>("Privilege Access", std::uint64_t{3600});
  b.named<identity::SsoProvider>("SSO Provider");
  // This is the only double argument in this domain.
  b.named<identity::UserBehavior>("User Behavior", 0.8);
  b.end_domain();
}

}  // namespace kavranel::catalogue
