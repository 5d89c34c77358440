/*
 * Defines the constructors and destructors of the three micro-segmentation modules, all defaulted,
 * so every member starts from its in-class initializer.
 */
#include "kavranel/microseg/modules.hpp"

namespace kavranel::microseg {

ZeroTrust::ZeroTrust() = default;
ZeroTrust::~ZeroTrust() = default;
LateralMovementDetector::LateralMovementDetector() = default;
LateralMovementDetector::~LateralMovementDetector() = default;
MicroPerimeter::MicroPerimeter() = default;
MicroPerimeter::~MicroPerimeter() = default;

}  // namespace kavranel::microseg
