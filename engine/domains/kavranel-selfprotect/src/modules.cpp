/*
 * Gives the four self-protection modules defaulted constructors and destructors, so each one is
 * built purely from its header's member initialisers, such as the cache from sizes.cache_capacity.
 */
#include "kavranel/selfprotect/modules.hpp"

namespace kavranel::selfprotect {

BinaryIntegrity::BinaryIntegrity() = default;
BinaryIntegrity::~BinaryIntegrity() = default;
AntiTampering::AntiTampering() = default;
AntiTampering::~AntiTampering() = default;
ConfigProtection::ConfigProtection() = default;
ConfigProtection::~ConfigProtection() = default;
SecureUpdates::SecureUpdates() = default;
SecureUpdates::~SecureUpdates() = default;

}  // namespace kavranel::selfprotect
