/*
 * Registers the container security domain, key "container", with five modules added in order
 * between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/container/modules.hpp"

namespace kavranel::catalogue {

void build_container(CatalogueBuilder& b) {
  b.begin_domain("container", "Container Security");
  b.named<container::ImageScanner>("Image Scanner");
  // This is the only module in the domain that takes an extra value, the double 0.9.
  b.named<container::RuntimeMonitor>("Runtime Monitor", 0.9);
  b.named<container::SecretManager>("Secret Manager");
  b.named<container::PolicyEnforcer>("Policy Enforcer");
  b.named<container::RegistryGuard>("Registry Guard");
  b.end_domain();
}

}  // namespace kavranel::catalogue
