/*
 * Registers the data exfiltration domain, key "exfiltration", with four modules; the first two
 * each get a double after their display name.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/exfiltration/modules.hpp"

namespace kavranel::catalogue {

void build_exfiltration(CatalogueBuilder& b) {
  b.begin_domain("exfiltration", "Data Exfiltration");
  b.named<exfiltration::ChannelDetector>("Channel Detector", 0.7);
  // 3.0 is written with a decimal point so that it passes as a double, not an int.
  b.named<exfiltration::VolumeMonitor>("Volume Monitor", 3.0);
  b.named<exfiltration::ClipboardGuard>("Clipboard Guard");
  b.named<exfiltration::Watermarker>("Watermarker");
  b.end_domain();
}

}  // namespace kavranel::catalogue
