#include "kavranel/container/modules.hpp"

namespace kavranel::container {
namespace {

template <std::size_t N>
HashSet<std::string> set_of(const std::array<std::string_view, N>& table) {
  HashSet<std::string> out;
  for (std::string_view t : table) out.emplace(t);
  return out;
}

template <std::size_t N>
std::vector<std::string> texts_of(const std::array<std::string_view, N>& table) {
  return std::vector<std::string>(table.begin(), table.end());
}

}  // namespace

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
