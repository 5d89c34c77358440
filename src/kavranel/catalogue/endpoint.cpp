/*
 * Registers the endpoint protection domain, key "endpoint", with twelve modules, each added
 * through named; only the last two take an argument after the display name.
 */
#include <cstdint>

#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/endpoint/modules.hpp"

namespace kavranel::catalogue {

void build_endpoint(CatalogueBuilder& b) {
  b.begin_domain("endpoint", "Endpoint Protection");
  b.named<endpoint::UsbGuard>("USB Guard");
  b.named<endpoint::RansomwareDetector>("Ransomware Detector");
  b.named<endpoint::ClipboardMonitor>("Clipboard Monitor");
  b.named<endpoint::FileIntegrity>("File Integrity");
  b.named<endpoint::KernelMonitor>("Kernel Monitor");
  b.named<endpoint::LoginMonitor>("Login Monitor");
  b.named<endpoint::PrivilegeMonitor>("Privilege Monitor");
  b.named<endpoint::ProcessMonitor>("Process Monitor");
  b.named<endpoint::RegistryMonitor>("Registry Monitor");
  b.named<endpoint::ScheduledTasks>("Scheduled Tasks");
  // The braced std::int64_t is the one signed integer type braced in any of these domain files;
  // the others brace unsigned types.
  b.named<endpoint::ScreenLock>("Screen Lock", std::int64_t{300});
  // std::uint8_t{0} passes a one-byte zero, where a bare 0 would be deduced as int.
  b.named<endpoint::AppControl>("App Control", std::uint8_t{0});
  b.end_domain();
}

}  // namespace kavranel::catalogue
