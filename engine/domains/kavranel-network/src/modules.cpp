/*
 * Defines the constructors and destructors of the network modules. Each constructor only sizes its
 * containers from its arguments or fills lookup sets and maps from constant tables.
 */
#include "kavranel/network/modules.hpp"

namespace kavranel::network {

Firewall::Firewall() = default;
Firewall::~Firewall() = default;

// The history gets the requested capacity and aggregate_flows as its second argument.
FlowTracker::FlowTracker(std::uint64_t history_capacity)
    : smoothed_history(history_capacity, &aggregate_flows) {}
FlowTracker::~FlowTracker() = default;

BandwidthMonitor::BandwidthMonitor(std::uint64_t setting_a) : setting_a(setting_a) {}
BandwidthMonitor::~BandwidthMonitor() = default;

NetAnomalyDetector::NetAnomalyDetector(double setting_a) : setting_a(setting_a) {}
NetAnomalyDetector::~NetAnomalyDetector() = default;

ArpMonitor::ArpMonitor() = default;
ArpMonitor::~ArpMonitor() = default;
PortScanDetector::PortScanDetector() = default;
PortScanDetector::~PortScanDetector() = default;

// The packet store, cache and bounded map all take the same capacity. Capture starts disabled.
PacketCapture::PacketCapture(std::uint64_t packet_capacity, std::uint64_t setting_a)
    : packets(packet_capacity),
      packet_capacity(packet_capacity),
      setting_a(setting_a),
      cache(packet_capacity),
      bounded_map(packet_capacity) {
  enabled_ = false;
}
PacketCapture::~PacketCapture() = default;

CertInspector::CertInspector()
    : weak_signature_algorithms(weak_signature_algorithm_names.begin(), weak_signature_algorithm_names.end()) {}
CertInspector::~CertInspector() = default;

// The bounded map takes the capacity and a span of 3600 seconds, and the cache takes the same
// capacity.
ConnectionTracker::ConnectionTracker(std::uint64_t capacity)
    : bounded_map(capacity, seconds(3600)), cache(capacity) {}
ConnectionTracker::~ConnectionTracker() = default;

GeoIpFilter::GeoIpFilter() = default;
GeoIpFilter::~GeoIpFilter() = default;

// Same shape as ConnectionTracker, but with a 600-second span.
NetRateLimiter::NetRateLimiter(double setting_a, double setting_b, std::uint64_t capacity)
    : bounded_map(capacity, seconds(600)), cache(capacity), setting_a(setting_a), setting_b(setting_b) {}
NetRateLimiter::~NetRateLimiter() = default;

ProtocolClassifier::ProtocolClassifier() {
  // insert_or_assign lets a later row for the same port replace an earlier one.
  for (const PortClass& row : well_known_port_classes) port_classes.insert_or_assign(row.port, row.class_number);
}
ProtocolClassifier::~ProtocolClassifier() = default;

TsComponent::TsComponent() = default;
TsComponent::~TsComponent() = default;

VpnDetector::VpnDetector()
    : vpn_ports(vpn_port_table.begin(), vpn_port_table.end()),
      vpn_providers(vpn_provider_names.begin(), vpn_provider_names.end()) {}
VpnDetector::~VpnDetector() = default;

}  // namespace kavranel::network
