/*
 * Defaulted constructors and destructors for the six deception modules. The locked parts of
 * AttackerProfiler are built from its static sizes by their in-class initializers.
 */
#include "kavranel/deception/modules.hpp"

namespace kavranel::deception {

DnsCanary::DnsCanary() = default;
DnsCanary::~DnsCanary() = default;
HoneyFile::HoneyFile() = default;
HoneyFile::~HoneyFile() = default;
AttackerProfiler::AttackerProfiler() = default;
AttackerProfiler::~AttackerProfiler() = default;
DecoyNetwork::DecoyNetwork() = default;
DecoyNetwork::~DecoyNetwork() = default;
HoneyToken::HoneyToken() = default;
HoneyToken::~HoneyToken() = default;
HoneypotManager::HoneypotManager() = default;
HoneypotManager::~HoneypotManager() = default;

}  // namespace kavranel::deception
