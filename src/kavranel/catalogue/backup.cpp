/*
 * Registers the backup security domain, key "backup", adding six modules by type and display name
 * between begin_domain and end_domain; none of them takes an extra argument.
 */
#include "domains.hpp"
#include "kavranel/backup/modules.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_backup(CatalogueBuilder& b) {
  b.begin_domain("backup", "Backup Security");
  b.named<backup::ImmutableBackup>("Immutable Backup");
  b.named<backup::ConfigDrift>("Config Drift");
  b.named<backup::EncryptionAuditor>("Encryption Auditor");
  b.named<backup::GoldenImage>("Golden Image");
  b.named<backup::IntegrityVerifier>("Integrity Verifier");
  b.named<backup::RetentionManager>("Retention Manager");
  b.end_domain();
}

}  // namespace kavranel::catalogue
