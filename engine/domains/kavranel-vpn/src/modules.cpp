/*
 * Defines the four VPN modules' constructors and destructors. Only SplitTunnel's does work: it
 * fills host_patterns from split_tunnel_hosts, a list that mixes full host names with dot-ended
 * prefixes such as "ads.".
 */
#include "kavranel/vpn/modules.hpp"

#include "kavranel/core/tables.hpp"

namespace kavranel::vpn {

TunnelMonitor::TunnelMonitor() = default;
TunnelMonitor::~TunnelMonitor() = default;

SplitTunnel::SplitTunnel() : host_patterns(set_of(split_tunnel_hosts)) {}
SplitTunnel::~SplitTunnel() = default;

LeakDetector::LeakDetector() = default;
LeakDetector::~LeakDetector() = default;
VpnAccessController::VpnAccessController() = default;
VpnAccessController::~VpnAccessController() = default;

}  // namespace kavranel::vpn
