/*
 * Exercises the network domain at several levels. Compile-time checks fix which modules keep an
 * alert list. Fold functions aggregate flow records, count addresses and smooth small runs, and
 * module state is checked as built, along with the built-in port, provider and certificate tables.
 * On the intrusion detection side, the 195-row signature table is checked row by row. Its patterns
 * feed a pattern store that keeps each text once, and a caseless literal matcher that is either
 * built or loaded from a stored form tied to the patterns by hash. Signatures serialize to JSON
 * for the cache's compressed cold tier.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kavranel/network/ids.hpp"
#include "kavranel/network/ids_signatures.hpp"
#include "kavranel/network/modules.hpp"

namespace kavranel::network {
namespace {

using namespace kavranel::domain_test;

using namespace std::string_literals;
using std::chrono::seconds;

// Only the certificate inspector, the geo-IP filter and the protocol classifier keep an alert list;
// no network module has a getter the engine would ask.
template <class M>
constexpr bool has_alert_list = requires(M& m) { m.alert_list(); };
// Each module must keep or lack alert_list exactly as listed; a change either way stops the build
// here.
static_assert(has_alert_list<CertInspector> && has_alert_list<GeoIpFilter> && has_alert_list<ProtocolClassifier>);
static_assert(!has_alert_list<IdsEngine> && !has_alert_list<Firewall> && !has_alert_list<FlowTracker>);
static_assert(!has_alert_list<BandwidthMonitor> && !has_alert_list<NetAnomalyDetector> && !has_alert_list<ArpMonitor>);
static_assert(!has_alert_list<PortScanDetector> && !has_alert_list<PacketCapture> && !has_alert_list<ConnectionTracker>);
static_assert(!has_alert_list<NetRateLimiter> && !has_alert_list<TsComponent> && !has_alert_list<VpnDetector>);

TEST(Network, CachesSplitTheirCapacities) {
  // Arguments go through to the constructors; BandwidthMonitor's 10^9 does not size its cache,
  // which still splits 50000.
  EXPECT_EQ(cache_tiers<Firewall>(), split_of(100000));
  EXPECT_EQ(cache_tiers<IdsEngine>(false), split_of(10000));
  EXPECT_EQ(cache_tiers<FlowTracker>(std::uint64_t{1000}), split_of(50000));
  EXPECT_EQ(cache_tiers<ArpMonitor>(), split_of(10000));
  EXPECT_EQ(cache_tiers<PortScanDetector>(), split_of(10000));
  EXPECT_EQ(cache_tiers<BandwidthMonitor>(std::uint64_t{1000000000}), split_of(50000));
  EXPECT_EQ(cache_tiers<CertInspector>(), split_of(50000));
  EXPECT_EQ(cache_tiers<ConnectionTracker>(std::uint64_t{10000}), split_of(10000));
  EXPECT_EQ(cache_tiers<GeoIpFilter>(), split_of(100000));
  EXPECT_EQ(cache_tiers<NetAnomalyDetector>(2.0), split_of(50000));
  EXPECT_EQ(cache_tiers<PacketCapture>(std::uint64_t{10000}, std::uint64_t{256}), split_of(10000));
  EXPECT_EQ(cache_tiers<ProtocolClassifier>(), split_of(5000));
  EXPECT_EQ(cache_tiers<NetRateLimiter>(1000.0, 100.0, std::uint64_t{10000}), split_of(10000));
  EXPECT_EQ(cache_tiers<TsComponent>(), split_of(5000));
  EXPECT_EQ(cache_tiers<VpnDetector>(), split_of(10000));
}

// ---- folds ---------------------------------------------------------------------------------------

const IpAddress S1 = IpAddress::v4(10, 0, 0, 1);
const IpAddress S2 = IpAddress::v4(10, 0, 0, 2);
const IpAddress D1 = IpAddress::v4(192, 168, 1, 1);

// Takes each port next to its address, unlike FlowRecord's field order; the field between cb and
// mark is always 0 here.
FlowRecord flow(IpAddress src, std::uint16_t sport, IpAddress dst, std::uint16_t dport, IpProtocol proto,
                std::uint64_t va, std::uint64_t vb, std::uint64_t ca = 0, std::uint64_t cb = 0, std::uint64_t mark = 0) {
  return FlowRecord{src, dst, sport, dport, proto, va, vb, ca, cb, 0, mark};
}

TEST(NetworkFolds, AggregateByFlowKey) {
  FlowTotalsMap totals;
  // Both records share addresses and ports and differ only in protocol.
  const std::vector<FlowRecord> same_key{flow(S1, 1000, D1, 80, IpProtocol::tcp(), 10, 1, 2, 3, 7),
                                         flow(S1, 1000, D1, 80, IpProtocol::udp(), 5, 2, 4, 5, 9)};
  aggregate_by_flow_key(totals, same_key);
  ASSERT_EQ(totals.size(), 1u) << "the protocol is not part of the key";
  // va sums to 15 and vb to 3, ca and cb together give 2 + 3 + 4 + 5 = 14, and the last total is
  // 9, the second record's mark.
  EXPECT_EQ(totals.begin()->second, (FlowTotals{15, 3, 14, 9}));

  totals.clear();
  const std::vector<FlowRecord> two_ports{flow(S1, 1000, D1, 80, IpProtocol::tcp(), 1, 0),
                                          flow(S1, 1000, D1, 443, IpProtocol::tcp(), 1, 0)};
  aggregate_by_flow_key(totals, two_ports);
  EXPECT_EQ(totals.size(), 2u);
  // An empty run leaves the existing totals alone.
  aggregate_by_flow_key(totals, {});
  EXPECT_EQ(totals.size(), 2u);

  // Additions wrap.
  totals.clear();
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const std::vector<FlowRecord> wrap{flow(S1, 1, D1, 2, IpProtocol::tcp(), max, 0, max, 2)};
  aggregate_by_flow_key(totals, wrap);
  // ca + cb here is max + 2, which wraps to 1 in unsigned arithmetic.
  EXPECT_EQ(totals.begin()->second.count, 1u);
}

TEST(NetworkFolds, AggregateFlows) {
  FlowAggregate s;
  const std::vector<FlowRecord> run{flow(S1, 1, D1, 80, IpProtocol::tcp(), 10, 5, 1, 1),
                                    flow(S1, 2, D1, 80, IpProtocol::of(6), 1, 0),
                                    flow(S2, 3, D1, 53, IpProtocol::udp(), 20, 0)};
  // Volumes 10 + 5, 1 + 0 and 20 + 0 make 36; only the first flow has counts, 1 + 1 = 2.
  aggregate_flows(s, run);
  EXPECT_EQ(s.flow_count, 3u);
  EXPECT_EQ(s.total_volume, 36u);
  EXPECT_EQ(s.total_count, 2u);
  EXPECT_EQ(s.distinct_sources, 2u);
  EXPECT_EQ(s.distinct_destinations, 1u);
  // Sources rank by volume, largest first: S2 with 20 comes ahead of S1 with 10 + 5 + 1 = 16.
  EXPECT_EQ(s.top_sources, (std::vector<std::pair<IpAddress, std::uint64_t>>{{S2, 20}, {S1, 16}}));
  EXPECT_EQ(s.protocol_counts.at(6), 2u) << "Tcp and Other(6) share a number";
  EXPECT_EQ(s.protocol_counts.at(17), 1u);
  EXPECT_EQ(s.port_counts.at(80), 2u);

  // Other(17) counts with Udp; totals and counts accumulate.
  const std::vector<FlowRecord> more{flow(S1, 9, D1, 53, IpProtocol::of(17), 1, 1)};
  aggregate_flows(s, more);
  EXPECT_EQ(s.protocol_counts.at(17), 2u);
  // flow_count and total_volume accumulate across calls (4 flows, 36 + 2 = 38), while the distinct
  // counts and the top list are recomputed for each run.
  EXPECT_EQ(s.flow_count, 4u);
  EXPECT_EQ(s.distinct_sources, 1u) << "describes the latest run";

  // An empty run keeps the totals and clears what describes the run.
  aggregate_flows(s, {});
  EXPECT_EQ(s.flow_count, 4u);
  EXPECT_EQ(s.total_volume, 38u);
  EXPECT_EQ(s.distinct_sources, 0u);
  EXPECT_EQ(s.distinct_destinations, 0u);
  EXPECT_TRUE(s.top_sources.empty());
  // Port counts accumulate across runs, so 80 and 53 remain after the empty run.
  EXPECT_EQ(s.port_counts.size(), 2u);
}

TEST(NetworkFolds, AggregateFlowsKeepsTheTenLargestSources) {
  FlowAggregate s;
  std::vector<FlowRecord> run;
  for (std::uint8_t i = 1; i <= 12; ++i) run.push_back(flow(IpAddress::v4(10, 0, 0, i), 1, D1, 80, IpProtocol::tcp(), i, 0));
  aggregate_flows(s, run);
  ASSERT_EQ(s.top_sources.size(), 10u);
  // Twelve sources with volumes 1 to 12: the list keeps the ten largest, 12 down to 3, while
  // distinct_sources still counts all twelve.
  EXPECT_EQ(s.top_sources.front(), std::pair(IpAddress::v4(10, 0, 0, 12), std::uint64_t{12}));
  EXPECT_EQ(s.top_sources.back(), std::pair(IpAddress::v4(10, 0, 0, 3), std::uint64_t{3}));
  EXPECT_EQ(s.distinct_sources, 12u);
}

TEST(NetworkFolds, CountDistinctIps) {
  const IpAddress A = IpAddress::v4(10, 0, 0, 1), B = IpAddress::v4(10, 0, 0, 2);
  const IpAddress mapped = IpAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 1});
  // Each case starts from given counts and applies one run of addresses.
  const struct {
    IpCounts start;
    std::vector<IpAddress> run;
    IpCounts expected;
  } cases[] = {
      {{5, 9, 0}, {A, B, A}, {8, 2, 0}},
      {{5, 9, 3}, {}, {5, 0, 3}},
      {{0, 0, 0}, {A, mapped}, {2, 2, 0}},
  };
  for (const auto& c : cases) {
    IpCounts counts = c.start;
    count_distinct_ips(counts, c.run);
    EXPECT_EQ(counts, c.expected);
  }
}

TEST(NetworkFolds, SmallSmoothers) {
  std::uint64_t total = std::numeric_limits<std::uint64_t>::max();
  const std::vector<std::uint64_t> two{2};
  // max + 2 wraps to 1.
  sum_values(total, two);
  EXPECT_EQ(total, 1u);

  HalfCounts h;
  const std::vector<float> run{0.5f, 0.75f, 1.0f};
  // 0.5 is not above one half, so 0.75 and 1.0 make two, and the sum is 2.25.
  count_above_half(h, run);
  EXPECT_EQ(h.seen, 3u);
  EXPECT_EQ(h.above_half, 2u);
  EXPECT_EQ(h.sum, 2.25);
  count_above_half(h, {});
  EXPECT_EQ(h.seen, 3u);
  const std::vector<float> with_nan{std::numeric_limits<float>::quiet_NaN()};
  // NaN counts as seen, fails the above-half test and turns the sum into NaN.
  count_above_half(h, with_nan);
  EXPECT_EQ(h.seen, 4u);
  EXPECT_EQ(h.above_half, 2u);
  EXPECT_TRUE(std::isnan(h.sum));

  std::uint64_t latest = 0, counted = 0;
  const std::vector<double> seven(7, 1.0), three(3, 1.0);
  for (const auto* r : {&seven, &three}) {
    // latest_run_length keeps only the last run's length while count_floats accumulates: after
    // runs of 7 and then 3 they hold 3 and 10.
    latest_run_length(latest, *r);
    count_floats(counted, *r);
  }
  EXPECT_EQ(latest, 3u);
  EXPECT_EQ(counted, 10u);
  latest_run_length(latest, {});
  // An empty run resets the latest length to 0.
  EXPECT_EQ(latest, 0u);
}

// ---- module state ---------------------------------------------------------------------------------

TEST(NetworkModules, ArgumentsSizeTheirStores) {
  // The two arguments become packet_capacity and setting_a; the capacity also bounds the map and
  // the packet queue and sizes the cache.
  PacketCapture pcap(10000, 256);
  // Packet capture starts disabled, unlike the ARP monitor below.
  EXPECT_FALSE(pcap.enabled());
  EXPECT_EQ(pcap.packet_capacity, 10000u);
  EXPECT_EQ(pcap.setting_a, 256u);
  EXPECT_EQ(pcap.cache.capacities(), split_of(10000));
  EXPECT_EQ(pcap.bounded_map.read([](const auto& b) { return b.max_entries; }), 10000u);
  EXPECT_EQ(pcap.packets.read([](const auto& q) { return q.room(); }), 10000u);
  EXPECT_FALSE(pcap.capture_options.has_value());
  EXPECT_TRUE(ArpMonitor().enabled());

  // 7 checks that a small argument reaches the cache split and the map bound just as 10000 does.
  for (std::uint64_t c : {std::uint64_t{10000}, std::uint64_t{7}}) {
    ConnectionTracker conn(c);
    EXPECT_EQ(conn.cache.capacities(), split_of(c));
    conn.bounded_map.read([&](const auto& b) {
      EXPECT_EQ(b.max_entries, c);
      // Room for all c entries is reserved at construction.
      EXPECT_GE(b.entries.capacity(), c);
      EXPECT_EQ(b.retention, seconds(3600));
    });
  }
  NetRateLimiter rl(1000.0, 100.0, 10000);
  EXPECT_EQ(rl.setting_a, 1000.0);
  EXPECT_EQ(rl.setting_b, 100.0);
  // The rate limiter drops entries after 600 s, where the connection tracker keeps them for an
  // hour.
  EXPECT_EQ(rl.bounded_map.read([](const auto& b) { return b.retention; }), seconds(600));

  FlowTracker flows(1000);
  flows.smoothed_history.read([](const auto& h) {
    EXPECT_EQ(h.capacity, 1000u);
    EXPECT_EQ(h.values.room(), 1000u);
    EXPECT_EQ(h.state.flow_count, 0u);
  });
  // With 0, the history reserves no room at all.
  EXPECT_EQ(FlowTracker(0).smoothed_history.read([](const auto& h) { return h.values.room(); }), 0u);
  EXPECT_EQ(BandwidthMonitor(1000000000).setting_a, 1000000000u);
  NetAnomalyDetector anomaly(2.0);
  EXPECT_EQ(anomaly.setting_a, 2.0);
  // Both scales start at 1.0, and no sample has been seen yet.
  anomaly.stats.read([](const AnomalyStats& s) {
    EXPECT_EQ(s.mean_scale, 1.0);
    EXPECT_EQ(s.rate_scale, 1.0);
    EXPECT_EQ(s.samples, 0u);
  });
}

TEST(NetworkModules, BlockParameters) {
  const auto bucket_capacity = [](const auto& ring) { return ring.read([](const auto& r) { return r.bucket_capacity; }); };
  // ConnectionTracker(10) and BandwidthMonitor(1) both give 10, so BandwidthMonitor's argument
  // does not set its bucket capacity.
  EXPECT_EQ(bucket_capacity(ConnectionTracker(10).bucket_ring), 10u);
  EXPECT_EQ(bucket_capacity(BandwidthMonitor(1).bucket_ring), 10u);
  EXPECT_EQ(bucket_capacity(CertInspector().bucket_ring), 64u);
  EXPECT_EQ(bucket_capacity(GeoIpFilter().bucket_ring), 64u);
  FlowTracker flows(1);
  // The flow tracker has 8 buckets of 16 entries and a 256-entry ring read in windows of 16.
  flows.bucket_ring.read([](const auto& r) {
    EXPECT_EQ(r.bucket_count, 8u);
    EXPECT_EQ(r.bucket_capacity, 16u);
  });
  flows.ring_buffer.read([](const auto& r) {
    EXPECT_EQ(r.capacity, 256u);
    EXPECT_EQ(r.window, 16u);
  });
  const auto retention = [](const auto& map) { return map.read([](const auto& b) { return b.retention; }); };
  EXPECT_EQ(retention(PortScanDetector().bounded_map), seconds(300));
  // ARP entries have no age limit; the others expire after 5 minutes, a day or an hour.
  EXPECT_EQ(retention(ArpMonitor().bounded_map), std::nullopt);
  EXPECT_EQ(retention(Firewall().bounded_map), seconds(300));
  EXPECT_EQ(retention(CertInspector().bounded_map), seconds(86400));
  EXPECT_EQ(retention(VpnDetector().bounded_map), seconds(3600));
  EXPECT_EQ(PortScanDetector().bounded_map.read([](const auto& b) { return b.max_entries; }), 50000u);

  const std::vector<Sample> s{{"a", 0.2}, {"b", 0.7}, {"c", 0.9}};
  // These are compared with EXPECT_EQ, so the literals must equal the reducers' results to the
  // last bit; for the same samples the two modules give a third and two thirds, as percents.
  EXPECT_EQ(Firewall().sample_window.read([&](const auto& w) { return w.reducer(s); }), 33.33333333333333);
  EXPECT_EQ(ArpMonitor().sample_window.read([&](const auto& w) { return w.reducer(s); }), 66.66666666666666);

  const Firewall fw;
  // Every firewall counter starts at 0 except the last, which starts at 1.
  EXPECT_EQ(std::vector<std::uint64_t>(std::begin(fw.counters), std::end(fw.counters)),
            (std::vector<std::uint64_t>{0, 0, 0, 0, 0, 1}));
  fw.smoothed_history.read([](const auto& h) {
    EXPECT_EQ(h.values.room(), 256u);
    // The firewall history has room for 256 values and starts with an empty state.
    EXPECT_TRUE(h.state.empty());
  });
}

TEST(NetworkModules, BuiltInTables) {
  ProtocolClassifier proto;
  // 25 ports map to 18 distinct classes, so some classes cover several ports; 8000 is not listed.
  EXPECT_EQ(proto.port_classes.size(), 25u);
  const struct {
    std::uint16_t port;
    int cls;
  } ports[] = {{8080, 0}, {636, 13}, {1883, 17}, {139, 8}, {22, 3}};
  // Streaming the port names the failing row.
  for (const auto& p : ports) EXPECT_EQ(proto.port_classes.at(p.port), p.cls) << p.port;
  EXPECT_FALSE(proto.port_classes.contains(8000));
  std::set<int> classes;
  for (const auto& [port, cls] : proto.port_classes) classes.insert(cls);
  EXPECT_EQ(classes.size(), 18u);

  VpnDetector vpn;
  ASSERT_EQ(vpn.vpn_ports.size(), 5u);
  // Rows are in table order; 443 shares class 1 with 1194, and 4500 shares class 2 with 500.
  const std::vector<std::pair<int, int>> expected{{51820, 0}, {1194, 1}, {443, 1}, {500, 2}, {4500, 2}};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::pair<int, int> row{vpn.vpn_ports[i].port, vpn.vpn_ports[i].tunnel_class};
    EXPECT_EQ(row, expected[i]);
  }
  EXPECT_EQ(vpn.vpn_providers, (std::vector<std::string>{"nordvpn", "expressvpn", "surfshark", "protonvpn"}));
  EXPECT_EQ(vpn.counters[0], 1u);
  // No room is reserved for addresses at construction.
  EXPECT_EQ(vpn.addresses.read([](const auto& a) { return a.capacity(); }), 0u);

  CertInspector cert;
  EXPECT_EQ(cert.weak_signature_algorithms, (std::vector<std::string>{"md5WithRSAEncryption", "sha1WithRSAEncryption"}));
  EXPECT_EQ(cert.setting_a, 2048u);
}

// ---- intrusion detection ----------------------------------------------------------------------------

TEST(IdsTable, IdsNamesAndColumns) {
  // default_signatures builds the whole table; a capacity of 220 shows it reserves more than its
  // 195 rows.
  const auto table = default_signatures();
  ASSERT_EQ(table.size(), 195u);
  EXPECT_EQ(table.capacity(), 220u);
  EXPECT_EQ(table.front().id, 1000001u);
  EXPECT_EQ(table.front().name, "SQLi: UNION SELECT");
  EXPECT_EQ(table.back().id, 1000200u);
  EXPECT_EQ(table.back().name, "Exfil: Dropbox API");
  std::set<std::uint32_t> ids;
  for (std::size_t i = 0; i < table.size(); ++i) {
    ids.insert(table[i].id);
    // Ids run from 1000001 to 1000095 for the first 95 rows, then from 1000101 onward: i = 95
    // gives 1000101, and the last row, i = 194, gives 1000200.
    EXPECT_EQ(table[i].id, i < 95 ? 1000001 + i : 1000101 + (i - 95));
    EXPECT_TRUE(table[i].enabled);
    EXPECT_TRUE(table[i].mitre_id.has_value());
    EXPECT_FALSE(table[i].pattern.empty());
  }
  // 195 distinct ids means none repeats, and each id of the gap 1000096 to 1000100 is checked to
  // stay unused.
  EXPECT_EQ(ids.size(), 195u);
  for (std::uint32_t gap = 1000096; gap <= 1000100; ++gap) EXPECT_FALSE(ids.contains(gap)) << gap;

  // Rows per category and severity, name prefixes, MITRE ids of the one-technique categories, CVEs.
  const struct {
    IdsCategory category;
    const char* prefix;
    int rows, critical, high, medium, low;
    const char* mitre;  // nullptr: per row
    int cves;
  } categories[] = {
      {IdsCategory::SqlInjection, "SQLi: ", 30, 10, 15, 4, 1, "T1190", 0},
      {IdsCategory::CrossSiteScripting, "XSS: ", 25, 1, 16, 8, 0, "T1189", 0},
      {IdsCategory::CommandInjection, "CMDi: ", 25, 12, 13, 0, 0, "T1059", 0},
      {IdsCategory::PathTraversal, "PathTrav: ", 15, 3, 10, 1, 1, "T1083", 0},
      {IdsCategory::Shellcode, "Shell: ", 20, 15, 4, 1, 0, nullptr, 10},
      {IdsCategory::C2Beacon, "C2: ", 20, 11, 5, 4, 0, nullptr, 0},
      {IdsCategory::CredentialTheft, "Cred: ", 15, 12, 3, 0, 0, nullptr, 0},
      {IdsCategory::WebShell, "WebShell: ", 15, 14, 0, 1, 0, nullptr, 0},
      {IdsCategory::CryptoMining, "Crypto: ", 10, 4, 5, 0, 1, "T1496", 0},
      {IdsCategory::LateralMovement, "Lateral: ", 10, 0, 7, 3, 0, nullptr, 0},
      {IdsCategory::DataExfiltration, "Exfil: ", 10, 0, 5, 5, 0, nullptr, 0},
  };
  // The eleven categories account for all 195 rows (30 + 25 + 25 + 15 + 20 + 20 + 15 + 15 + 10 +
  // 10 + 10); where mitre is nullptr each row has its own id, so only the other columns are
  // checked.
  int total_cves = 0;
  for (const auto& c : categories) {
    SCOPED_TRACE(c.prefix);
    std::map<IdsSeverity, int> by_severity;
    int rows = 0, cves = 0;
    for (const auto& s : table) {
      if (s.category != c.category) continue;
      ++rows;
      ++by_severity[s.severity];
      cves += s.cve ? 1 : 0;
      EXPECT_TRUE(s.name.starts_with(c.prefix)) << s.name;
      if (c.mitre) {
        EXPECT_EQ(s.mitre_id, c.mitre) << s.name;
      }
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(by_severity[IdsSeverity::Critical], c.critical);
    EXPECT_EQ(by_severity[IdsSeverity::High], c.high);
    EXPECT_EQ(by_severity[IdsSeverity::Medium], c.medium);
    EXPECT_EQ(by_severity[IdsSeverity::Low], c.low);
    // Indexing a std::map inserts a zero for a severity no row had, so absent severities compare
    // as 0.
    EXPECT_EQ(by_severity[IdsSeverity::Info], 0);
    EXPECT_EQ(cves, c.cves);
    total_cves += cves;
  }
  // All ten CVEs belong to the shellcode rows.
  EXPECT_EQ(total_cves, 10);
}

// Returns the row with the given id; every id passed in this file is one of the table's, as the
// result of find_if is dereferenced without a check against end.
const IdsSignature& by_id(const std::vector<IdsSignature>& table, std::uint32_t id) {
  return *std::find_if(table.begin(), table.end(), [&](const IdsSignature& s) { return s.id == id; });
}

TEST(IdsTable, PatternsByteForByte) {
  const auto table = default_signatures();
  // The first run's pattern is the lower-case description, except for sixteen rows.
  const std::set<std::uint32_t> exceptions{1000003, 1000004, 1000024, 1000025, 1000026, 1000029, 1000031, 1000032,
                                           1000049, 1000050, 1000051, 1000052, 1000056, 1000057, 1000058, 1000091};
  for (std::size_t i = 0; i < 95; ++i) {
    // The description is the name after its first colon and blank; std::tolower is given unsigned
    // char so bytes above 0x7f are valid arguments.
    std::string lower = table[i].name.substr(table[i].name.find(": ") + 2);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Comparing the equality with non-membership fails both when a listed exception matches and
    // when an unlisted row differs.
    EXPECT_EQ(table[i].pattern == lower, !exceptions.contains(table[i].id)) << table[i].name;
  }
  const struct {
    std::uint32_t id;
    std::string pattern;
  } rows[] = {
      {1000003, "' or 1=1"},
      {1000057, "`id`"},
      {1000073, "; cat "},
      {1000075, "|| cat "},
      {1000082, R"(..\..\)"},
      {1000091, R"(C:\Windows\)"},
      {1000092, R"(\\..\)"},
      {1000101, "\0\0\0\0\0\0"s},
      {1000103, "\x7f"s + "ELF"},
      {1000105, "PK\x03\x04"s},
      {1000115, "() { :;}"},
      {1000117, "\0\0\0\0SMB"s},
      {1000120, R"(\\\pipe\spoolss)"},
      {1000122, R"(\\.\pipe\msagent_)"},
      {1000145, R"(reg save hklm\sam)"},
      {1000154, "-----BEGIN RSA PRIVATE"},
      {1000155, "AKIA"},
      {1000180, "4"},
      {1000184, R"(\ADMIN$)"},
      {1000188, R"(at.exe \\)"},
      {1000193, "\x08\x00"s},
  };
  // The s suffix keeps embedded zero bytes that a plain literal would stop at. The 7f byte is
  // written apart from ELF because a hex escape would otherwise take the following E and F as more
  // hex digits. Raw strings keep every backslash literal.
  for (const auto& r : rows) EXPECT_EQ(by_id(table, r.id).pattern, r.pattern) << r.id;
  const struct {
    std::uint32_t id;
    std::size_t length;
  } lengths[] = {{1000092, 5}, {1000091, 11}, {1000101, 6}, {1000117, 7}, {1000120, 15}, {1000193, 2}, {1000188, 9}};
  // The lengths confirm how the literals were read: the zero-byte patterns keep all their bytes (6
  // and 7), and each raw-string backslash counts once (5, 11, 15 and 9).
  for (const auto& l : lengths) EXPECT_EQ(by_id(table, l.id).pattern.size(), l.length) << l.id;
  EXPECT_EQ(by_id(table, 1000073).name, "CMDi: ; cat ") << "keeps its trailing blank";
  EXPECT_EQ(by_id(table, 1000180).severity, IdsSeverity::Low);
  EXPECT_EQ(by_id(table, 1000112).cve, "CVE-2021-44228");
  EXPECT_EQ(by_id(table, 1000106).mitre_id, "T1059.006");

  // The hosts of the exfiltration rows: the name carries the pattern's host.
  for (std::uint32_t id : {1000194u, 1000195u, 1000196u}) {
    const auto& s = by_id(table, id);
    // For these three rows the name is the prefix plus the pattern itself; 1000199 names its host
    // differently from its pattern, and 1000197 and 1000198 are checked only by their endings.
    EXPECT_EQ(s.name, "Exfil: " + s.pattern);
  }
  EXPECT_EQ(by_id(table, 1000199).name, "Exfil: Mega.nz upload");
  EXPECT_EQ(by_id(table, 1000199).pattern, "mega.nz");
  EXPECT_TRUE(by_id(table, 1000197).pattern.ends_with("/api/webhooks"));
  EXPECT_TRUE(by_id(table, 1000198).pattern.ends_with("/bot"));

  // "/bin/sh" belongs to two rows of different categories.
  EXPECT_EQ(by_id(table, 1000061).pattern, "/bin/sh");
  EXPECT_EQ(by_id(table, 1000102).pattern, "/bin/sh");
  // The text is the same but the category and MITRE id differ; the pattern store keeps this text
  // once under two references, and the matcher reports both rows.
  EXPECT_NE(by_id(table, 1000061).category, by_id(table, 1000102).category);
  EXPECT_NE(by_id(table, 1000061).mitre_id, by_id(table, 1000102).mitre_id);
}

TEST(IdsPatternStore, InsertKeepsEachTextOnce) {
  PatternStore store;
  insert(store, 1, "abc");
  insert(store, 2, "xyz");
  // Texts are keyed by content_hash; references counts how many keys hold each text.
  EXPECT_EQ(store.texts.size(), 2u);

  // The same text again under its own key: only the insertion count moves.
  insert(store, 1, "abc");
  EXPECT_EQ(store.insertions, 3u);
  EXPECT_EQ(store.duplicates, 0u);
  EXPECT_EQ(store.texts.size(), 2u);
  EXPECT_EQ(store.references.at(content_hash("abc")), 1u);

  // A text shared by two keys, stored again under one of them: one more duplicate.
  insert(store, 3, "abc");
  EXPECT_EQ(store.duplicates, 1u);
  EXPECT_EQ(store.references.at(content_hash("abc")), 2u);
  insert(store, 3, "abc");
  // Repeating key 3's insert counts another duplicate because key 1 still holds the text, while
  // references stay at 2.
  EXPECT_EQ(store.duplicates, 2u);
  EXPECT_EQ(store.references.at(content_hash("abc")), 2u);
  EXPECT_EQ(store.texts.size(), 2u);

  // A key moving to another text lets go of its old one when nobody else holds it.
  insert(store, 2, "new");
  EXPECT_FALSE(store.texts.contains(content_hash("xyz")));
  EXPECT_FALSE(store.references.contains(content_hash("xyz")));
  EXPECT_EQ(store.texts.at(content_hash("new")), "new");
  insert(store, 1, "other");
  EXPECT_EQ(store.texts.at(content_hash("abc")), "abc") << "key 3 still holds it";
  EXPECT_EQ(store.references.at(content_hash("abc")), 1u);
  EXPECT_EQ(content_hash(""), 0x2D06800538D394C2u) << "XXH3 with seed 0";
}

// Runs find_all and turns an error into a recorded failure plus an empty result, so later
// expectations still run; chunk defaults to the largest scan length.
std::vector<LiteralMatcher::Match> matches(const LiteralMatcher& m, std::string_view input,
                                           std::size_t chunk = LiteralMatcher::max_scan_length) {
  auto found = m.find_all(input, chunk);
  if (!found) ADD_FAILURE() << found.error();
  return std::move(found).value_or(std::vector<LiteralMatcher::Match>{});
}

std::vector<std::size_t> matched_patterns(const LiteralMatcher& m, std::string_view input) {
  std::vector<std::size_t> out;
  // Keeps only the pattern index of each match, in the order found.
  for (const auto& match : matches(m, input)) out.push_back(match.pattern);
  return out;
}

TEST(IdsMatcher, CaselessLiteralsWithControlBytes) {
  const std::vector<std::string> patterns{"union select", "\0\0\0\0\0\0"s, "\0\0\0\0SMB"s, "\x08\x00"s,
                                          "\xc3\xa4", "aa", R"(C:\Windows\)", "4"};
  auto built = LiteralMatcher::build(patterns);
  ASSERT_TRUE(built) << built.error();
  const auto& m = *built;
  EXPECT_EQ(m.pattern_count(), 8u);
  EXPECT_EQ(m.escaped_count(), 2u);

  const struct {
    std::string input;
    std::vector<std::size_t> patterns;
  } cases[] = {
      {"x UNION SELECT y", {0}},
      {"UnIoN sElEcT", {0}},
      {"union  select", {}},
      {"\0\0\0\0\0\0"s, {1}},
      {"\0\0\0\0\0\0\0"s, {1, 1}},
      {"\0\0\0\0smb"s, {2}},
      {"ping \x08\x00 data"s, {3}},
      {"\xc3\xa4", {4}},
      {"\xc3\x84", {}},
      {"aaa", {5, 5}},
      {R"(c:\windows\system32)", {6}},
      {"C:/Windows/", {}},
      {"port 4444", {7, 7, 7, 7}},
  };
  // Case folding applies to ASCII letters only: UNION SELECT matches in any case, while of the two
  // non-ASCII inputs, which differ in their second byte, only the exact one matches. Matches may
  // overlap: seven zero bytes hold the six-zero pattern twice, aaa holds aa twice, and 4444 holds
  // 4 four times. Spacing and slash direction must match exactly. Each input is printed as JSON so
  // control bytes stay visible.
  for (const auto& c : cases) EXPECT_EQ(matched_patterns(m, c.input), c.patterns) << nlohmann::json(c.input).dump();

  const auto spans = matches(m, "xxUNION SELECT");
  ASSERT_EQ(spans.size(), 1u);
  // Pattern 0 matches from offset 2 to 14, end exclusive: two x bytes, then the 12-byte pattern.
  EXPECT_EQ(spans[0], (LiteralMatcher::Match{0, 2, 14}));
}

TEST(IdsMatcher, ChunkedScanningFindsEveryMatchOnce) {
  const std::vector<std::string> patterns{"abcd", "cd", "\0\0\0x"s, "d"};
  auto built = LiteralMatcher::build(patterns);
  ASSERT_TRUE(built);
  const auto& m = *built;
  const std::string input = "abcdabcd\0\0\0xcdabcabcdd\0\0\0\0xabcd"s;
  const auto whole = matches(m, input);
  // The whole input holds 17 matches, overlaps included. Every chunk size, down to 1 and including
  // sizes that split the 4-byte patterns, must give the same list in the same order. Matches
  // across a chunk border must therefore be neither lost nor repeated.
  EXPECT_EQ(whole.size(), 17u);
  for (std::size_t chunk : {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{7}, std::size_t{64}})
    EXPECT_EQ(matches(m, input, chunk), whole) << "chunk " << chunk;
  // Empty input yields no match and no error.
  EXPECT_TRUE(matches(m, "").empty());
}

TEST(IdsMatcher, BuildFailuresAreReported) {
  const std::vector<std::string> with_empty{"abc", ""};
  auto built = LiteralMatcher::build(with_empty);
  ASSERT_FALSE(built);
  // The error names the zero-based index of the empty pattern.
  EXPECT_EQ(built.error(), "pattern 1 is empty");
  // An empty pattern list also fails to build.
  EXPECT_FALSE(LiteralMatcher::build({}));
  EXPECT_EQ(automaton_failure_message("pattern 1 is empty"), "Failed to build Aho-Corasick automaton: pattern 1 is empty");
}

// Every pattern of the list written in capitals, one after another with a separator.
std::string every_pattern_shouting(const std::vector<std::string>& patterns) {
  std::string text;
  for (const std::string& p : patterns) {
    // Only a to z are raised, so every other byte stays as it is; the caseless matcher must still
    // find each pattern in its capitalised form.
    for (char c : p) text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // The separator keeps patterns from running together, though matches across it can still
    // occur; only the set of pattern numbers is checked.
    text += " | ";
  }
  return text;
}

TEST(IdsMatcher, StoredMatcherIsTheBuiltInTable) {
  const std::vector<std::string> patterns = default_patterns();
  ASSERT_EQ(patterns.size(), 195u);
  // The stored matcher carries a hash of the patterns it was made for, so any change to the table
  // changes patterns_hash and fails the next line.
  const StoredMatcher stored = stored_ids_matcher();
  EXPECT_EQ(stored.patterns_hash, patterns_hash(patterns)) << "the stored matcher is older than the table";
  // load reads the stored form, while build compiles afresh from the same patterns for comparison.
  auto loaded = LiteralMatcher::load(patterns, stored);
  ASSERT_TRUE(loaded) << loaded.error();
  auto built = LiteralMatcher::build(patterns);
  ASSERT_TRUE(built);
  const auto& l = *loaded;
  const auto& b = *built;
  EXPECT_EQ(l.origin(), LiteralMatcher::Origin::Loaded);
  EXPECT_EQ(b.origin(), LiteralMatcher::Origin::Compiled);
  EXPECT_EQ(l.pattern_count(), b.pattern_count());
  EXPECT_EQ(l.escaped_count(), b.escaped_count());
  EXPECT_GT(l.escaped_count(), 0u);
  const std::string text = every_pattern_shouting(patterns);
  const auto found = matches(l, text);
  // Loaded and compiled matchers must report identical matches on the same text.
  EXPECT_EQ(found, matches(b, text));
  std::set<std::size_t> distinct;
  for (const auto& m : found) distinct.insert(m.pattern);
  EXPECT_EQ(distinct.size(), patterns.size()) << "every pattern finds itself";
}

TEST(IdsMatcher, StoredFormRoundTripsAndDamageIsAnError) {
  const std::vector<std::string> patterns{"union select", "\0\0\0\0SMB"s, "aa", "4"};
  auto built = LiteralMatcher::build(patterns, LiteralMatcher::Target::AnyMachine);
  ASSERT_TRUE(built);
  auto serialized = built->serialize();
  ASSERT_TRUE(serialized) << serialized.error();
  const auto& s = *serialized;
  // Serialization yields two databases, literals and escaped; both must be non-empty for the
  // damage cases to mean anything.
  ASSERT_FALSE(s.literals.empty());
  ASSERT_FALSE(s.escaped.empty());
  const std::uint64_t hash = patterns_hash(patterns);
  const std::string input = "x UNION SELECT aaa \0\0\0\0smb 44"s;
  const auto expected = matches(*built, input);
  // Six matches: union select once, aa twice in aaa, the SMB pattern once in lower case, and 4
  // twice in 44.
  ASSERT_EQ(expected.size(), 6u);

  // Same length as the literals, so only the content is wrong, not the size.
  const std::string garbage(s.literals.size(), 'x');
  const std::string truncated = s.literals.substr(0, s.literals.size() / 2);
  const struct {
    const char* what;
    StoredMatcher stored;
    std::optional<LiteralMatcher::Origin> origin;  // nullopt: an error
  } cases[] = {
      {"intact", {hash, s.literals, s.escaped}, LiteralMatcher::Origin::Loaded},
      {"made for other patterns", {hash + 1, garbage, {}}, LiteralMatcher::Origin::Compiled},
      {"garbage", {hash, garbage, s.escaped}, std::nullopt},
      {"truncated", {hash, truncated, s.escaped}, std::nullopt},
      {"second database missing", {hash, s.literals, {}}, std::nullopt},
  };
  // With a hash that does not match the patterns, load ignores the stored bytes, even garbage, and
  // compiles instead. With a matching hash, damaged or missing data is an error saying it cannot
  // be loaded, and there is no fallback.
  for (const auto& c : cases) {
    auto loaded = LiteralMatcher::load(patterns, c.stored);
    if (!c.origin) {
      ASSERT_FALSE(loaded) << c.what;
      EXPECT_NE(loaded.error().find("cannot be loaded"), std::string::npos) << c.what;
      continue;
    }
    ASSERT_TRUE(loaded) << c.what << ": " << loaded.error();
    EXPECT_EQ(loaded->origin(), *c.origin) << c.what;
    // Whatever the origin, a successful load must match exactly as the built matcher did.
    EXPECT_EQ(matches(*loaded, input), expected) << c.what;
  }
  // The program's failure line for a matcher that cannot be loaded.
  EXPECT_EQ(automaton_failure_message("the stored literal database cannot be loaded (Vectorscan error -1)"),
            "Failed to build Aho-Corasick automaton: the stored literal database cannot be loaded (Vectorscan error -1)");
}

TEST(IdsEngineState, LoadsTheTableIntoEveryStore) {
  // The constructor's flag is kept as option_flag.
  IdsEngine ids(false);
  EXPECT_FALSE(ids.option_flag);
  EXPECT_TRUE(IdsEngine(true).option_flag);
  EXPECT_EQ(ids.signature_count, 195u);
  EXPECT_EQ(ids.secondary_signatures.read([](const auto& l) { return l.size(); }), 0u);
  ids.signatures.read([](const auto& l) {
    EXPECT_EQ(l.size(), 195u);
    EXPECT_EQ(l.capacity(), 220u);
  });
  // 195 rows are inserted 195 times but leave 194 texts, because /bin/sh is shared by two rows;
  // that one repeat is the single duplicate and has two references.
  ids.pattern_store.read([](const PatternStore& p) {
    EXPECT_EQ(p.texts.size(), 194u);
    EXPECT_EQ(p.insertions, 195u);
    EXPECT_EQ(p.duplicates, 1u);
    EXPECT_EQ(p.references.at(content_hash("/bin/sh")), 2u);
    // One key hash per row.
    EXPECT_EQ(p.key_hashes.size(), 195u);
  });
  ids.automaton.read([](const std::optional<LiteralMatcher>& a) {
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->pattern_count(), 195u);
    EXPECT_EQ(a->origin(), LiteralMatcher::Origin::Loaded) << "loaded, not compiled at start";
    // Both "/bin/sh" rows report, under their own pattern numbers (61st and 97th rows).
    EXPECT_EQ(matched_patterns(*a, "exec /BIN/SH now"), (std::vector<std::size_t>{60, 96}));
  });
  // All 195 signatures sit in the hot tier, charged sizeof(IdsSignature) each, and none is
  // compressed.
  EXPECT_EQ(ids.cache.sizes(), (TierCapacities{195, 0, 0}));
  EXPECT_EQ(ids.cache.bytes_used(), 195 * sizeof(IdsSignature));
  std::size_t compressed = 0;
  ids.cache.visit_hot([&](std::uint32_t, const auto& e) { compressed += e.value.compressed() ? 1 : 0; });
  EXPECT_EQ(compressed, 0u);
  ids.events.read([](const EventQueue& q) {
    // The event queue holds up to 5000 events and reserves room for all of them.
    EXPECT_EQ(q.max_length, 5000u);
    EXPECT_EQ(q.events.room(), 5000u);
  });
  EXPECT_EQ(ids.bounded_map.read([](const auto& b) { return b.retention; }), seconds(3600));
  EXPECT_EQ(ids.setting_c, 25u);
}

TEST(IdsEngineState, ColdTierKeepsTheSignaturesJsonForm) {
  // A small cache demotes to its cold tier, which must hold the members in field order.
  TieredCache<std::uint32_t, IdsSignature> cache(3);
  const auto table = default_signatures();
  // Four inserts into a cache of capacity 3 leave two entries in the cold tier.
  for (std::size_t i = 0; i < 4; ++i) cache.insert(table[i].id, table[i].clone(), sizeof(IdsSignature));
  std::size_t cold = 0;
  cache.visit_cold([&](std::uint32_t id, const auto& entry) {
    ++cold;
    ASSERT_TRUE(entry.value.compressed());
    const auto& bytes = std::get<typename CacheValue<IdsSignature>::Compressed>(entry.value.data).bytes;
    // Cold entries are LZ4 blocks with their size prepended; decompressed, each must equal the
    // signature's JSON text.
    EXPECT_EQ(lz4_decompress_size_prepended(bytes), by_id(table, id).serialize());
  });
  EXPECT_EQ(cold, 2u);
}

TEST(IdsEngineState, SignatureJsonAndItsColdForm) {
  const auto table = default_signatures();
  // The fields appear in the order id, name, pattern, severity, category, cve, mitre_id, enabled,
  // with enums written as their names and an absent cve as null.
  EXPECT_EQ(table.front().serialize(),
            R"({"id":1000001,"name":"SQLi: UNION SELECT","pattern":"union select","severity":"Critical",)"
            R"("category":"SqlInjection","cve":null,"mitre_id":"T1190","enabled":true})");
  const auto& nop = by_id(table, 1000101);
  EXPECT_NE(nop.serialize().find(R"("pattern":"\u0000\u0000\u0000\u0000\u0000\u0000")"), std::string::npos);
  // Patterns with control bytes and backslashes must parse back to the same bytes, and the
  // compressed cold form must decompress to the same JSON.
  for (std::uint32_t id : {1000101u, 1000117u, 1000120u, 1000111u}) {
    const auto& s = by_id(table, id);
    const auto parsed = nlohmann::json::parse(s.serialize());
    EXPECT_EQ(parsed["pattern"].get<std::string>(), s.pattern) << id;
    const auto cold = compress_value(s);
    ASSERT_TRUE(std::holds_alternative<Bytes>(cold));
    EXPECT_EQ(lz4_decompress_size_prepended(std::get<Bytes>(cold)), s.serialize());
  }
  EXPECT_EQ(nlohmann::json::parse(by_id(table, 1000111).serialize())["cve"], "CVE-2021-44228");

  // A text that is not UTF-8 has no JSON form: the serialization error, as the generic path gives
  // for the same text.
  const std::string bad_pattern = "\xff\xfe", bad_name = table.front().name + "\xc3", bad_mitre = "T\x80";
  // Text that is not valid UTF-8 cannot be written as JSON, so compress_value yields a
  // SerializationError equal to the one the generic compress_value gives for the offending text
  // alone.
  const struct {
    // A pointer to member lets one loop spoil either string field in turn.
    std::string IdsSignature::*text;
    const std::string* value;
  } spoiled[] = {{&IdsSignature::pattern, &bad_pattern}, {&IdsSignature::name, &bad_name}};
  for (const auto& c : spoiled) {
    IdsSignature s = table.front();
    s.*c.text = *c.value;
    const auto cold = compress_value(s);
    ASSERT_TRUE(std::holds_alternative<SerializationError>(cold)) << *c.value;
    EXPECT_EQ(std::get<SerializationError>(cold), std::get<SerializationError>(kavranel::compress_value(*c.value)));
  }
  // mitre_id is optional, so it is spoiled outside the pointer-to-member table.
  IdsSignature with_bad_mitre = table.front();
  with_bad_mitre.mitre_id = bad_mitre;
  EXPECT_EQ(std::get<SerializationError>(compress_value(with_bad_mitre)),
            std::get<SerializationError>(kavranel::compress_value(bad_mitre)));
  EXPECT_EQ(variant_name(IdsCategory::MalwareCallback), "MalwareCallback");
  // The enum numbering is pinned: MalwareCallback is 15 and Critical is 4.
  EXPECT_EQ(static_cast<int>(IdsCategory::MalwareCallback), 15);
  EXPECT_EQ(static_cast<int>(IdsSeverity::Critical), 4);
}

}  // namespace
}  // namespace kavranel::network
