/*
 * Defines the six backup modules' constructors and destructors as defaulted, so every member takes
 * its in-class initializer, including caches sized from each class's sizes.
 */
#include "kavranel/backup/modules.hpp"

namespace kavranel::backup {

ImmutableBackup::ImmutableBackup() = default;
ImmutableBackup::~ImmutableBackup() = default;
ConfigDrift::ConfigDrift() = default;
ConfigDrift::~ConfigDrift() = default;
EncryptionAuditor::EncryptionAuditor() = default;
EncryptionAuditor::~EncryptionAuditor() = default;
GoldenImage::GoldenImage() = default;
GoldenImage::~GoldenImage() = default;
IntegrityVerifier::IntegrityVerifier() = default;
IntegrityVerifier::~IntegrityVerifier() = default;
RetentionManager::RetentionManager() = default;
RetentionManager::~RetentionManager() = default;

}  // namespace kavranel::backup
