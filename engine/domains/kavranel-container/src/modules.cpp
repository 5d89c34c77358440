#include "kavranel/container/modules.hpp"

namespace kavranel::container {

ImageScanner::ImageScanner() {}
ImageScanner::~ImageScanner() = default;
RuntimeMonitor::RuntimeMonitor(double anomaly_threshold) : anomaly_threshold(anomaly_threshold) {}
RuntimeMonitor::~RuntimeMonitor() = default;
SecretManager::SecretManager() {}
SecretManager::~SecretManager() = default;
PolicyEnforcer::PolicyEnforcer() {}
PolicyEnforcer::~PolicyEnforcer() = default;
RegistryGuard::RegistryGuard() {}
RegistryGuard::~RegistryGuard() = default;

}  // namespace kavranel::container
