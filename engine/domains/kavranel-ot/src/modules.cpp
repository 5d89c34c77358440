/*
 * Defines the four OT module constructors and destructors as defaulted, so members use their
 * in-class initializers.
 */
#include "kavranel/ot/modules.hpp"

namespace kavranel::ot {

ScadaMonitor::ScadaMonitor() = default;
ScadaMonitor::~ScadaMonitor() = default;
SerialMonitor::SerialMonitor() = default;
SerialMonitor::~SerialMonitor() = default;
PlcIntegrity::PlcIntegrity() = default;
PlcIntegrity::~PlcIntegrity() = default;
SafetyValidator::SafetyValidator() = default;
SafetyValidator::~SafetyValidator() = default;

}  // namespace kavranel::ot
