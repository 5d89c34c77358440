/*
 * Registers the dark web intel domain under the key "darkweb", adding four modules in order, each
 * by type and display name, between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/darkweb/modules.hpp"

namespace kavranel::catalogue {

void build_darkweb(CatalogueBuilder& b) {
  b.begin_domain("darkweb", "Dark Web Intel");
  b.named<darkweb::DomainReputation>("Domain Reputation");
  b.named<darkweb::ExposedServices>("Exposed Services");
  b.named<darkweb::BreachCredentials>("Breach Credentials");
  b.named<darkweb::CtWatcher>("CT Watcher");
  b.end_domain();
}

}  // namespace kavranel::catalogue
