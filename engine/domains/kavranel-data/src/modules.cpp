#include "kavranel/data/modules.hpp"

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

MaskingEngine::MaskingEngine() {
  sensitive_fields.write([](auto& set) {
    for (std::string_view name : sensitive_field_names) set.emplace(name);
  });
}
MaskingEngine::~MaskingEngine() = default;

}  // namespace kavranel::data
