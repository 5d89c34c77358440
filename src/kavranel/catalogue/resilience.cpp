/*
 * Registers the resilience domain, key "resilience", with four modules, each added by type and
 * display name alone, between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/resilience/modules.hpp"

namespace kavranel::catalogue {

void build_resilience(CatalogueBuilder& b) {
  b.begin_domain("resilience", "Resilience");
  b.named<resilience::AutoQuarantine>("Auto-Quarantine");
  b.named<resilience::KillSwitch>("Kill Switch");
  b.named<resilience::DrTester>("DR Tester");
  b.named<resilience::RollbackEngine>("Rollback Engine");
  b.end_domain();
}

}  // namespace kavranel::catalogue
