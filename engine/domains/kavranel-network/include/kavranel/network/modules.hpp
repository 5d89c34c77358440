/*
 * Declares the network domain's module classes, each a kit::Module that names itself as the first
 * template argument and publishes a static budget made of one cache component and one audit
 * component. Most modules carry a common set of members: a text cache, a locked bucket ring, a
 * sample window with a reducer, a smoothed history with an aggregation function, a row table, a
 * text map, a bounded map, audit state, a text list and a counter array. Around that set each
 * module adds its own records, event lists and settings. The history aggregators
 * aggregate_by_flow_key and count_distinct_ips are defined in flows.cpp.
 */
#pragma once
// The network domain's traffic, host, service and classification modules. None has a display
// name: the catalogue keeps them alive and never asks them for alerts. Their blocks are declared
// one by one, in each module's own order.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"
#include "kavranel/network/flows.hpp"

namespace kavranel::network {

using std::chrono::seconds;

using FloatCounts = SmoothedHistory<double, std::uint64_t>;

// The double instantiation of count_values, taken as a function pointer so it can be handed to a
// FloatCounts history as its aggregator, as CertInspector, ConnectionTracker, GeoIpFilter,
// NetRateLimiter and TsComponent do.
inline constexpr auto count_floats = &smooth::count_values<double>;

// A named count with a timestamp, held by Firewall and PacketCapture in named_map and by
// TsComponent and VpnDetector in record_list.
struct NamedRecord {
  std::string name;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
};

// An unset source or destination is kept apart from an empty string by std::optional; action is a
// one-byte code.
struct FirewallEntry {
  std::string rule;
  std::optional<std::string> source;
  std::optional<std::string> destination;
  std::uint16_t port = 0;
  std::uint8_t action = 0;
  std::int64_t created_at = 0;
};
// Unlike FirewallEntry, action here is text, and detail is optional.
struct FirewallEvent {
  std::string rule, action;
  std::optional<std::string> detail;
  std::int64_t timestamp = 0;
  std::uint64_t bytes = 0;
};

class Firewall : public kit::Module<Firewall, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"firewall_cache", 8 * MiB}, kit::Component{"firewall_audit", 512 * KiB});
  Firewall();
  ~Firewall();

  List<FirewallEntry> entries;
  TextKeyed<NamedRecord> named_map;
  TextKeyed<PlainRecord> record_map_a, record_map_b;
  TextCache cache{100000};
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 64};
  Locked<SampleWindow<>> sample_window{4096, reduce::percent_below_half};
  // Each run fed to this history is summed by aggregate_by_flow_key into FlowTotals per source and
  // destination address and port.
  Locked<SmoothedHistory<FlowRecord, FlowTotalsMap>> smoothed_history{256, &aggregate_by_flow_key};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{10000, seconds(300)};
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  List<FirewallEvent> events;
  // The last counter starts at 1; the other five start at 0.
  std::uint64_t counters[6] = {0, 0, 0, 0, 0, 1};
};

class FlowTracker : public kit::Module<FlowTracker, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"flow_cache", 12 * MiB}, kit::Component{"flow_audit", 256 * KiB});
  explicit FlowTracker(std::uint64_t history_capacity);
  ~FlowTracker();

  // No default initializer, unlike the other histories here. Its FlowAggregate accumulator is the
  // type that aggregate_flows in flows.cpp fills.
  Locked<SmoothedHistory<FlowRecord, FlowAggregate>> smoothed_history;
  Locked<BucketRing<NumericRecord>> bucket_ring{8, 16};
  TextCache cache{50000};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{100000, seconds(600)};
  // FlowTracker is the only module here with a ring buffer next to its bucket ring.
  Locked<RingBuffer<NumericRecord>> ring_buffer{256, 16};
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  std::uint64_t counter = 0;
};

class BandwidthMonitor : public kit::Module<BandwidthMonitor, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"bw_cache", 4 * MiB}, kit::Component{"bw_audit", 128 * KiB});
  explicit BandwidthMonitor(std::uint64_t setting_a);
  ~BandwidthMonitor();

  List<PlainRecord> usage_list;
  std::uint64_t leading_counters[4] = {};
  TextKeyed<PlainRecord> record_map_a, record_map_b;
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 10};
  TextCache cache{50000};
  Locked<SampleWindow<>> sample_window{4096, reduce::mean_value};
  Locked<CountHistory> smoothed_history{256, sum_values};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  // Only a count is passed, with no duration, so BoundedMap's default for the second parameter
  // applies; NetAnomalyDetector, ArpMonitor and GeoIpFilter differ in how they set this up.
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{50000};
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  std::uint64_t counters[4] = {};
  std::uint64_t setting_a;
};

// Three running counts, three scales starting at 1.0 and a last value.
struct AnomalyStats {
  std::uint64_t samples = 0, anomalies = 0, windows = 0;
  double mean_scale = 1.0, deviation_scale = 1.0, rate_scale = 1.0;
  std::uint64_t last = 0;
};
struct AnomalyEvent {
  std::string metric;
  std::optional<std::string> detail;
  std::int64_t timestamp = 0;
  double score = 0.0;
};

class NetAnomalyDetector : public kit::Module<NetAnomalyDetector, kit::NoAlerts> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"net_anomaly_cache", 8 * MiB},
                                             kit::Component{"net_anomaly_audit", 256 * KiB});
  explicit NetAnomalyDetector(double setting_a);
  ~NetAnomalyDetector();

  Locked<AnomalyStats> stats;
  // One growing series of doubles per text key.
  TextKeyed<std::vector<double>> series_map;
  std::int64_t leading_counters[6] = {};
  double setting_a;
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 64};
  TextCache cache{50000};
  Locked<SampleWindow<>> sample_window{4096, reduce::percent_above_half_or_zero};
  // Runs in this history are reduced with smooth::ewma_smooth instead of a counting function.
  Locked<FloatHistory> smoothed_history{128, &smooth::ewma_smooth};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{50000};
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  List<AnomalyEvent> events;
  std::uint64_t counters[4] = {};
};

using HardwareAddress = std::array<std::uint8_t, 6>;

struct ArpEvent {
  std::string ip, old_mac, new_mac, interface;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
};

class ArpMonitor : public kit::Module<ArpMonitor, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"arp_cache", 2 * MiB}, kit::Component{"arp_audit", 128 * KiB});
  ArpMonitor();
  ~ArpMonitor();

  // One hour here, against one minute in PortScanDetector.
  seconds interval{3600};
  TextKeyed<PlainRecord> record_map;
  std::uint64_t counter = 0;
  // std::array gives HardwareAddress value equality, so two addresses with the same six bytes are
  // equal as set elements.
  Locked<HashSet<HardwareAddress>> hardware_addresses;
  TextCache cache{10000};
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 64};
  Locked<SampleWindow<>> sample_window{4096, reduce::percent_above_half_or_zero};
  // For each run, count_distinct_ips adds the run length to seen and replaces distinct with the
  // run's own distinct count.
  Locked<SmoothedHistory<IpAddress, IpCounts>> smoothed_history{64, &count_distinct_ips};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{10000};
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  List<ArpEvent> events;
  std::uint64_t counters[5] = {};
};

struct ScanEvent {
  std::string source;
  std::int64_t timestamp = 0;
  std::uint64_t ports = 0;
};

class PortScanDetector : public kit::Module<PortScanDetector, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"port_scan_cache", 4 * MiB}, kit::Component{"port_scan_audit", 256 * KiB});
  PortScanDetector();
  ~PortScanDetector();

  seconds interval{60};
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{50000, seconds(300)};
  TextCache cache{10000};
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 64};
  Locked<SampleWindow<>> sample_window{4096, reduce::mean_value};
  Locked<SmoothedHistory<IpAddress, IpCounts>> smoothed_history{64, &count_distinct_ips};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  // Plain defaults of 15 and 10, which the constructor may override.
  std::uint64_t setting_a = 15;
  std::uint64_t setting_b = 10;
  List<ScanEvent> events;
  std::uint64_t counters[3] = {};
};

// length is a field of its own, so it is not derived from bytes.size().
struct CapturedPacket {
  std::vector<std::uint8_t> bytes;
  std::int64_t timestamp = 0;
  std::uint32_t length = 0;
};
struct CaptureOptions {
  std::optional<std::string> interface;
  std::optional<std::string> filter;
  // Zero by default; promiscuous is off by default.
  std::uint32_t snap_length = 0;
  bool promiscuous = false;
};

// Starts disabled.
class PacketCapture : public kit::Module<PacketCapture, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"pcap_cache", 32 * MiB}, kit::Component{"pcap_audit", 256 * KiB});
  PacketCapture(std::uint64_t packet_capacity, std::uint64_t setting_a);
  ~PacketCapture();

  Queue<CapturedPacket> packets;
  std::uint64_t packet_capacity;
  std::uint64_t setting_a;
  std::uint64_t counter = 0;
  // Stays empty until capture options are stored.
  std::optional<CaptureOptions> capture_options;
  TextKeyed<PlainRecord> record_map;
  TextKeyed<NamedRecord> named_map;
  // Both this cache and bounded_map have no default initializer, so any size comes from the
  // constructor.
  TextCache cache;
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 64};
  Locked<SampleWindow<>> sample_window{4096, reduce::mean_value};
  Locked<CountHistory> smoothed_history{256, sum_values};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map;
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  std::uint64_t counters[3] = {};
};

// Signature algorithms that no longer protect a certificate.
inline constexpr std::array<std::string_view, 2> weak_signature_algorithm_names{"md5WithRSAEncryption",
                                                                                "sha1WithRSAEncryption"};

struct CertRecord {
  std::string subject;
  std::int64_t not_after = 0;
  std::uint32_t key_bits = 0;
};

// It passes no kit::NoAlerts, so kit::Module's default second parameter applies; GeoIpFilter and
// ProtocolClassifier do the same.
class CertInspector : public kit::Module<CertInspector> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"cert_cache", 4 * MiB}, kit::Component{"cert_audit", 256 * KiB});
  CertInspector();
  ~CertInspector();

  TextKeyed<CertRecord> record_map_a;
  TextKeyed<TextPair> record_map_b;
  TextCache cache{50000};
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 64};
  Locked<SampleWindow<>> sample_window{4096, reduce::percent_positive};
  Locked<FloatCounts> smoothed_history{64, count_floats};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{50000, seconds(86400)};
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  std::uint64_t counters[7] = {};
  // Starts at 2048 and has the same width as CertRecord::key_bits.
  std::uint32_t setting_a = 2048;
  // Owned strings, unlike the string_view array above, so the list can change at run time.
  std::vector<std::string> weak_signature_algorithms;
};

class ConnectionTracker : public kit::Module<ConnectionTracker, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"conn_cache", 16 * MiB}, kit::Component{"conn_audit", 256 * KiB});
  explicit ConnectionTracker(std::uint64_t capacity);
  ~ConnectionTracker();

  // Sized by the constructor's capacity argument, since no default initializer is given.
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map;
  TextCache cache;
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 10};
  Locked<SampleWindow<>> sample_window{4096, reduce::mean_value};
  Locked<FloatCounts> smoothed_history{64, count_floats};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  std::uint64_t counters[6] = {};
  TextKeyed<PlainRecord> record_map;
};

struct GeoRecord {
  std::string country;
  std::int64_t timestamp = 0;
};
struct AsnRecord {
  std::string organisation;
  std::uint32_t asn = 0;
};

class GeoIpFilter : public kit::Module<GeoIpFilter> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"geo_cache", 8 * MiB}, kit::Component{"geo_audit", 256 * KiB});
  GeoIpFilter();
  ~GeoIpFilter();

  // Three separate text sets with nothing in this header that sets them apart.
  TextSet text_set_a, text_set_b, text_set_c;
  TextKeyed<GeoRecord> record_map_a;
  TextKeyed<AsnRecord> record_map_b;
  TextCache cache{100000};
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 64};
  Locked<SampleWindow<>> sample_window{4096, reduce::percent_positive};
  Locked<FloatCounts> smoothed_history{64, count_floats};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{100000, seconds(86400)};
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  std::uint64_t counters[4] = {};
};

class NetRateLimiter : public kit::Module<NetRateLimiter, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"rl_cache", 4 * MiB}, kit::Component{"rl_audit", 128 * KiB});
  NetRateLimiter(double setting_a, double setting_b, std::uint64_t capacity);
  ~NetRateLimiter();

  Locked<BoundedMap<std::string, PlainRecord>> bounded_map;
  TextCache cache;
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 64};
  Locked<SampleWindow<>> sample_window{4096, reduce::percent_positive};
  Locked<FloatCounts> smoothed_history{64, count_floats};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  double setting_a;
  double setting_b;
  std::uint64_t counters[4] = {};
  TextKeyed<PlainRecord> record_map;
};

// In well_known_port_classes, several ports share one class: 80 and 8080 map to 0, 443 and 8443 to
// 1, and 587 and 25 to 5. Classes run from 0 to 17 over the 25 entries.
struct PortClass {
  std::uint16_t port;
  std::uint8_t class_number;
};

// Well-known ports and the service class each belongs to.
inline constexpr std::array<PortClass, 25> well_known_port_classes{{
    {80, 0},  {443, 1},  {8080, 0}, {8443, 1}, {53, 2},   {22, 3},   {21, 4},   {25, 5},   {587, 5},
    {143, 6}, {993, 6},  {110, 7},  {995, 7},  {445, 8},  {139, 8},  {3389, 9}, {23, 10},  {123, 11},
    {161, 12}, {389, 13}, {636, 13}, {3306, 14}, {5432, 15}, {6379, 16}, {1883, 17},
}};

class ProtocolClassifier : public kit::Module<ProtocolClassifier> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"proto_cache", 4 * MiB}, kit::Component{"proto_audit", 256 * KiB});
  ProtocolClassifier();
  ~ProtocolClassifier();

  // Same key and value types as the pairs in well_known_port_classes.
  HashMap<std::uint16_t, std::uint8_t> port_classes;
  TextCache cache{5000};
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 64};
  Locked<SampleWindow<>> sample_window{4096, reduce::percent_above_half_or_zero};
  // A float history, the only one here counting with count_above_half.
  Locked<SmoothedHistory<float, HalfCounts>> smoothed_history{128, count_above_half};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{50000, seconds(300)};
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  TextKeyed<PlainRecord> record_map;
  std::uint64_t counters[6] = {};
};

class TsComponent : public kit::Module<TsComponent, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"ts_cache", 2 * MiB}, kit::Component{"ts_audit", 128 * KiB});
  TsComponent();
  ~TsComponent();

  List<NamedRecord> record_list;
  TextKeyed<PlainRecord> record_map;
  TextCache cache{5000};
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 64};
  Locked<SampleWindow<>> sample_window{4096, reduce::percent_positive};
  Locked<FloatCounts> smoothed_history{64, count_floats};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{50000, seconds(300)};
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  std::uint64_t counters[3] = {};
};

// In vpn_port_table, 443 shares tunnel class 1 with 1194, so port 443 alone maps to the same class
// as OpenVPN over UDP.
struct TunnelPort {
  std::uint16_t port;
  std::uint8_t tunnel_class;
};

// Ports of WireGuard, OpenVPN (UDP and TCP) and IKE/IPsec (plain and NAT traversal).
inline constexpr std::array<TunnelPort, 5> vpn_port_table{{{51820, 0}, {1194, 1}, {443, 1}, {500, 2}, {4500, 2}}};
// Stored in lower case.
inline constexpr std::array<std::string_view, 4> vpn_provider_names{"nordvpn", "expressvpn", "surfshark",
                                                                    "protonvpn"};

class VpnDetector : public kit::Module<VpnDetector, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"vpn_cache", 2 * MiB}, kit::Component{"vpn_audit", 128 * KiB});
  VpnDetector();
  ~VpnDetector();

  TextKeyed<PlainRecord> record_map;
  TextCache cache{10000};
  Locked<BucketRing<NumericRecord>> bucket_ring{6, 64};
  Locked<SampleWindow<>> sample_window{4096, reduce::mean_value};
  // Uses latest_run_length as its aggregator instead of count_floats.
  Locked<FloatCounts> smoothed_history{64, latest_run_length};
  Locked<RowTable> row_table;
  Locked<TextMap> text_map;
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{10000, seconds(3600)};
  Locked<AuditState> audit_state;
  List<std::string> text_list;
  // The first counter starts at 1, the others at 0.
  std::uint64_t counters[4] = {1, 0, 0, 0};
  // Its element type matches vpn_port_table, and vpn_providers holds owned strings of the same
  // kind as vpn_provider_names.
  std::vector<TunnelPort> vpn_ports;
  std::vector<std::string> vpn_providers;
  List<IpAddress> addresses;
  List<NamedRecord> record_list;
};

}  // namespace kavranel::network
