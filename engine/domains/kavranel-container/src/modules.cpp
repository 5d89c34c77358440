/*
 * Out-of-line constructors and destructors for the container domain's five modules. RuntimeMonitor
 * keeps the anomaly threshold it is given, and RegistryGuard builds its prefix set and tag names
 * from two tables. The rest are defaulted.
 */
#include "kavranel/container/modules.hpp"

#include "kavranel/core/tables.hpp"

namespace kavranel::container {

ImageScanner::ImageScanner() = default;
ImageScanner::~ImageScanner() = default;
RuntimeMonitor::RuntimeMonitor(double anomaly_threshold) : anomaly_threshold(anomaly_threshold) {}
RuntimeMonitor::~RuntimeMonitor() = default;
SecretManager::SecretManager() = default;
SecretManager::~SecretManager() = default;
PolicyEnforcer::PolicyEnforcer() = default;
PolicyEnforcer::~PolicyEnforcer() = default;
RegistryGuard::RegistryGuard()
    : registry_prefixes(set_of(registry_prefix_table)), tag_names(texts_of(tag_name_table)) {}
RegistryGuard::~RegistryGuard() = default;

}  // namespace kavranel::container
