/*
 * Defaulted constructors and destructors for the four hardware modules, with all state coming from
 * header initializers.
 */
#include "kavranel/hardware/modules.hpp"

namespace kavranel::hardware {

DeviceGuard::DeviceGuard() = default;
DeviceGuard::~DeviceGuard() = default;
TpmManager::TpmManager() = default;
TpmManager::~TpmManager() = default;
SecureBoot::SecureBoot() = default;
SecureBoot::~SecureBoot() = default;
FirmwareScanner::FirmwareScanner() = default;
FirmwareScanner::~FirmwareScanner() = default;

}  // namespace kavranel::hardware
