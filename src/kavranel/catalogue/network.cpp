/*
 * Registers the network security domain, key "network", with fifteen modules. Every one is added
 * through unnamed, so none gets a display name here; each gets only the arguments shown.
 */
#include <cstdint>

#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/network/ids.hpp"
#include "kavranel/network/modules.hpp"

namespace kavranel::catalogue {

void build_network(CatalogueBuilder& b) {
  b.begin_domain("network", "Network Security");
  b.unnamed<network::Firewall>();
  b.unnamed<network::IdsEngine>(false);
  b.unnamed<network::FlowTracker>(std::uint64_t{1000});
  b.unnamed<network::ArpMonitor>();
  b.unnamed<network::PortScanDetector>();
  b.unnamed<network::BandwidthMonitor>(std::uint64_t{1000000000});
  b.unnamed<network::CertInspector>();
  b.unnamed<network::ConnectionTracker>(std::uint64_t{10000});
  b.unnamed<network::GeoIpFilter>();
  // 2.0 keeps the argument a double rather than an int.
  b.unnamed<network::NetAnomalyDetector>(2.0);
  b.unnamed<network::PacketCapture>(std::uint64_t{10000}, std::uint64_t{256});
  b.unnamed<network::ProtocolClassifier>();
  // Two doubles are passed first, then a braced std::uint64_t. The two doubles share a type, so
  // only their position keeps them apart.
  b.unnamed<network::NetRateLimiter>(1000.0, 100.0, std::uint64_t{10000});
  b.unnamed<network::TsComponent>();
  b.unnamed<network::VpnDetector>();
  b.end_domain();
}

}  // namespace kavranel::catalogue
