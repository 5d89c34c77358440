/*
 * Constructors and destructors for the nine data modules. All are defaulted except the
 * MaskingEngine constructor, which seeds its sensitive_fields set.
 */
#include "kavranel/data/modules.hpp"

#include "kavranel/core/tables.hpp"

namespace kavranel::data {

Tokenizer::Tokenizer() = default;
Tokenizer::~Tokenizer() = default;
DlpScanner::DlpScanner() = default;
DlpScanner::~DlpScanner() = default;
DataAccessController::DataAccessController() = default;
DataAccessController::~DataAccessController() = default;
BackupManager::BackupManager() = default;
BackupManager::~BackupManager() = default;
ClassificationEngine::ClassificationEngine() = default;
ClassificationEngine::~ClassificationEngine() = default;
EncryptionEngine::EncryptionEngine() = default;
EncryptionEngine::~EncryptionEngine() = default;
IntegrityChecker::IntegrityChecker() = default;
IntegrityChecker::~IntegrityChecker() = default;
KeyManager::KeyManager() = default;
KeyManager::~KeyManager() = default;

// Passes the 38-name table through set_of at construction, so every MaskingEngine starts with the
// same sensitive names.
MaskingEngine::MaskingEngine() : sensitive_fields(set_of(sensitive_field_names)) {}
MaskingEngine::~MaskingEngine() = default;

}  // namespace kavranel::data
