/*
 * Registers the VPN domain's four modules. Each module has a display name, so each one is
 * reachable afterwards only through its alert source.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/vpn/modules.hpp"

namespace kavranel::catalogue {

void build_vpn(CatalogueBuilder& b) {
  b.begin_domain("vpn", "VPN Security");
  b.named<vpn::TunnelMonitor>("Tunnel Monitor");
  b.named<vpn::SplitTunnel>("Split Tunnel");
  b.named<vpn::LeakDetector>("Leak Detector");
  b.named<vpn::VpnAccessController>("Access Controller");
  b.end_domain();
}

}  // namespace kavranel::catalogue
