/*
 * Registers the hardware security domain, key "hardware", with four modules added in order by type
 * and display name, between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/hardware/modules.hpp"

namespace kavranel::catalogue {

void build_hardware(CatalogueBuilder& b) {
  b.begin_domain("hardware", "Hardware Security");
  b.named<hardware::DeviceGuard>("Device Guard");
  b.named<hardware::TpmManager>("TPM Manager");
  b.named<hardware::SecureBoot>("Secure Boot");
  b.named<hardware::FirmwareScanner>("Firmware Scanner");
  b.end_domain();
}

}  // namespace kavranel::catalogue
