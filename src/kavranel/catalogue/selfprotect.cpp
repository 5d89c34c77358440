/*
 * Registers the self-protection domain, key "selfprotect", adding four modules in call order, each
 * from its type and display name with no other argument, between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/selfprotect/modules.hpp"

namespace kavranel::catalogue {

void build_selfprotect(CatalogueBuilder& b) {
  b.begin_domain("selfprotect", "Self-Protection");
  b.named<selfprotect::BinaryIntegrity>("Binary Integrity");
  b.named<selfprotect::AntiTampering>("Anti-Tampering");
  b.named<selfprotect::ConfigProtection>("Config Protection");
  b.named<selfprotect::SecureUpdates>("Secure Updates");
  b.end_domain();
}

}  // namespace kavranel::catalogue
