/*
 * Registers the IoT security domain, key "iot", adding nine modules by type and display name
 * between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/iot/modules.hpp"

namespace kavranel::catalogue {

void build_iot(CatalogueBuilder& b) {
  b.begin_domain("iot", "IoT Security");
  b.named<iot::DeviceRegistry>("Device Registry");
  // This is the only module here with an argument after its name, the double 0.8.
  b.named<iot::AnomalyDetector>("Anomaly Detector", 0.8);
  b.named<iot::DeviceAuth>("Device Auth");
  b.named<iot::DevicePolicy>("Device Policy");
  b.named<iot::FirmwareValidator>("Firmware Validator");
  b.named<iot::NetworkSegmenter>("Network Segmenter");
  b.named<iot::OtaManager>("OTA Manager");
  b.named<iot::ProtocolAnalyzer>("Protocol Analyzer");
  b.named<iot::TelemetryMonitor>("Telemetry Monitor");
  b.end_domain();
}

}  // namespace kavranel::catalogue
