/*
 * Constructors and destructors for the IoT modules. Only AnomalyDetector stores an argument, and
 * everything else is defaulted.
 */
#include "kavranel/iot/modules.hpp"

namespace kavranel::iot {

DeviceRegistry::DeviceRegistry() = default;
DeviceRegistry::~DeviceRegistry() = default;
// threshold is stored unchecked, and window keeps its header default of 50.
AnomalyDetector::AnomalyDetector(double threshold) : threshold(threshold) {}
AnomalyDetector::~AnomalyDetector() = default;
DeviceAuth::DeviceAuth() = default;
DeviceAuth::~DeviceAuth() = default;
DevicePolicy::DevicePolicy() = default;
DevicePolicy::~DevicePolicy() = default;
FirmwareValidator::FirmwareValidator() = default;
FirmwareValidator::~FirmwareValidator() = default;
NetworkSegmenter::NetworkSegmenter() = default;
NetworkSegmenter::~NetworkSegmenter() = default;
OtaManager::OtaManager() = default;
OtaManager::~OtaManager() = default;
ProtocolAnalyzer::ProtocolAnalyzer() = default;
ProtocolAnalyzer::~ProtocolAnalyzer() = default;
TelemetryMonitor::TelemetryMonitor() = default;
TelemetryMonitor::~TelemetryMonitor() = default;

}  // namespace kavranel::iot
