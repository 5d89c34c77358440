/*
 * Registers the data protection domain, key "data", with nine modules added in call order between
 * begin_domain and end_domain; none takes an extra argument.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/data/modules.hpp"

namespace kavranel::catalogue {

void build_data(CatalogueBuilder& b) {
  b.begin_domain("data", "Data Protection");
  b.named<data::Tokenizer>("Tokenizer");
  b.named<data::DlpScanner>("DLP Scanner");
  // The display name is not derived from the type name: DataAccessController appears as Access
  // Controller, and ClassificationEngine below appears as Classification.
  b.named<data::DataAccessController>("Access Controller");
  b.named<data::BackupManager>("Backup Manager");
  b.named<data::ClassificationEngine>("Classification");
  b.named<data::EncryptionEngine>("Encryption Engine");
  b.named<data::IntegrityChecker>("Integrity Checker");
  b.named<data::KeyManager>("Key Manager");
  b.named<data::MaskingEngine>("Masking Engine");
  b.end_domain();
}

}  // namespace kavranel::catalogue
