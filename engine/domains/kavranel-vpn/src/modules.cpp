#include "kavranel/vpn/modules.hpp"

namespace kavranel::vpn {

TunnelMonitor::TunnelMonitor() = default;
TunnelMonitor::~TunnelMonitor() = default;

SplitTunnel::SplitTunnel() {
  host_patterns.write([](auto& set) {
    for (std::string_view host : split_tunnel_hosts) set.emplace(host);
  });
}
SplitTunnel::~SplitTunnel() = default;

LeakDetector::LeakDetector() = default;
LeakDetector::~LeakDetector() = default;
VpnAccessController::VpnAccessController() = default;
VpnAccessController::~VpnAccessController() = default;

}  // namespace kavranel::vpn
