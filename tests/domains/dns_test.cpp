/*
 * Tests the DNS domain's modules as constructed. It checks which modules expose an alert getter,
 * each cache's tier split, and the built-in tables: safe-search hosts, bigram frequencies,
 * blocklist entries, private ranges, the root trust anchor and the resolver list. The validator
 * takes a WallClock function, so fixed clocks can pin the trust anchor's timestamp. Window
 * reducers run directly on sample lists, and a pushed alert is read back as a copy and converted
 * to the shared Alert type.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <bit>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "../../src/kavranel/include/kavranel/alert.hpp"
#include "kavranel/dns/modules.hpp"

namespace kavranel::dns {
namespace {

using namespace kavranel::domain_test;

using namespace std::chrono;
// The two unnamed resolver modules keep no alert list and have no getter.
template <class M>
constexpr bool has_alert_getter = requires(const M& m) { m.alerts(); };
// Checked at compile time: a module without alerts() simply fails the requirement rather than the
// build.
static_assert(!has_alert_getter<DnsCache> && !has_alert_getter<DnsQueryLog>);
static_assert(has_alert_getter<DnsFilter> && has_alert_getter<DohProxy>);

TEST(Dns, CachesSplitTheirCapacities) {
  EXPECT_EQ(cache_tiers<DnsFilter>(), split_of(200000));
  EXPECT_EQ(cache_tiers<DnsSinkhole>("0.0.0.0"), split_of(100000));
  EXPECT_EQ(cache_tiers<TunnelDetector>(), split_of(100000));
  EXPECT_EQ(cache_tiers<DnsBlocklist>(), split_of(500000));
  EXPECT_EQ(cache_tiers<DnsRateLimiter>(std::uint64_t{100}, std::uint64_t{60}), split_of(100000));
  EXPECT_EQ(cache_tiers<RebindProtect>(), split_of(100000));
  EXPECT_EQ(cache_tiers<DnssecValidator>(true), split_of(100000));
  EXPECT_EQ(cache_tiers<DohProxy>(false), split_of(10000));
  // For the cache and the query log, the constructor argument is the capacity that gets split.
  EXPECT_EQ(cache_tiers<DnsCache>(std::uint64_t{10000}), split_of(10000));
  EXPECT_EQ(cache_tiers<DnsQueryLog>(std::uint64_t{10000}), split_of(10000));
}

TEST(Dns, FilterTablesAndDefaultPolicy) {
  DnsFilter m;
  const auto& hosts = m.safe_search_hosts;
  EXPECT_EQ(hosts.size(), 6u);
  // Some hosts are stored both with and without the www prefix and map to the same value; others
  // appear in only one of the two forms.
  EXPECT_EQ(hosts.at("www.google.com"), hosts.at("google.com"));
  EXPECT_EQ(hosts.at("www.youtube.com"), hosts.at("youtube.com"));
  EXPECT_TRUE(hosts.contains("www.bing.com"));
  EXPECT_FALSE(hosts.contains("bing.com"));
  EXPECT_TRUE(hosts.contains("duckduckgo.com"));
  EXPECT_FALSE(hosts.contains("www.duckduckgo.com"));
  m.policy.read([](const FilterPolicy& p) {
    EXPECT_EQ(p.policy_name, "default");
    EXPECT_EQ(p.setting_a, 1u);
    EXPECT_EQ(p.setting_b, 7u);
    EXPECT_EQ(p.kinds, (ByteSet{0, 1, 2, 3}));
    EXPECT_TRUE(p.set_a.empty());
    EXPECT_FALSE(p.policy_flag);
  });
  EXPECT_EQ(m.setting_a, 10000u);
}

TEST(Dns, TunnelDetectorBigramsAndSettings) {
  TunnelDetector m;
  EXPECT_EQ(m.bigram_frequencies.size(), 50u);
  const struct {
    const char* pair;
    double value;
  } rows[] = {{"th", 3.56}, {"ic", 0.70}, {"ur", 0.54}, {"es", 1.34}, {"ti", 1.34}};
  // Frequencies are compared exactly, so the table must hold exactly these literals.
  for (const auto& r : rows) EXPECT_EQ(m.bigram_frequencies.at(r.pair), r.value) << r.pair;
  EXPECT_FALSE(m.bigram_frequencies.contains("zq"));
  // The source table keeps its order, starting at th and ending at ur, while the map built from it
  // has 50 entries.
  EXPECT_EQ(english_bigrams.front().pair, "th");
  EXPECT_EQ(english_bigrams.back().pair, "ur");
  m.bounded_map.read([](const auto& b) {
    EXPECT_EQ(b.max_entries, 100000u);
    // Entries expire after 600 seconds, ten minutes.
    EXPECT_EQ(b.retention, seconds(600));
  });
  EXPECT_EQ(m.setting_a, 3.5);
  EXPECT_EQ(m.setting_c, 7.0);
  EXPECT_EQ(m.setting_e, 300u);
}

TEST(Dns, BlocklistAndPrivateRanges) {
  DnsBlocklist block;
  block.blocked_domains.read([](const auto& map) {
    EXPECT_EQ(map.size(), 3u);
    for (const auto& [host, kind] : map) {
      EXPECT_EQ(static_cast<int>(kind), 0) << host;
      EXPECT_TRUE(host.ends_with(".example.com")) << host;
    }
  });
  // Custom is the last kind, so block_kind_count is one past it.
  EXPECT_EQ(static_cast<std::size_t>(BlockKind::Custom) + 1, block_kind_count);

  RebindProtect rebind;
  ASSERT_EQ(rebind.private_ranges.size(), 5u);
  // Capacity equals size: the vector holds exactly its five ranges.
  EXPECT_EQ(rebind.private_ranges.capacity(), 5u);
  const struct {
    std::uint32_t network;
    int prefix;
  } expected[] = {{10u << 24, 8}, {(172u << 24) | (16u << 16), 12}, {(192u << 24) | (168u << 16), 16}, {127u << 24, 8},
                  {0, 8}};
  // Networks and masks are host-order 32-bit integers. For the second row, prefix 12, the mask has
  // 12 leading ones and 20 trailing zeros; leading ones plus trailing zeros equal 32 only when the
  // ones are contiguous.
  for (std::size_t i = 0; i < 5; ++i) {
    const auto [network, mask] = rebind.private_ranges[i];
    EXPECT_EQ(network, expected[i].network) << i;
    EXPECT_EQ(std::countl_one(mask), expected[i].prefix) << i;
    EXPECT_EQ(std::countr_zero(mask), 32 - expected[i].prefix) << "a prefix mask";
  }
}

// Fixed clocks: a whole-second time at noon, 900 ms after the epoch, and 500 ms before it.
system_clock::time_point fixed_leap_day() { return sys_days{2024y / February / 29} + 12h; }
system_clock::time_point fixed_epoch_fraction() { return system_clock::time_point{} + 900ms; }
system_clock::time_point fixed_before_epoch() { return system_clock::time_point{} - 500ms; }

TEST(Dns, DnssecValidatorHoldsTheRootAnchor) {
  const struct {
    WallClock clock;
    std::int64_t expected;
  } cases[] = {{&fixed_leap_day, 1709208000}, {&fixed_epoch_fraction, 0}, {&fixed_before_epoch, -1}};
  // 900 ms after the epoch records 0, but 500 ms before it records -1, so recorded_at is floored
  // to whole seconds rather than truncated toward zero.
  for (const auto& c : cases) {
    DnssecValidator m(true, c.clock);
    EXPECT_TRUE(m.option_flag);
    m.trust_anchors.read([&](const auto& map) {
      ASSERT_EQ(map.size(), 1u);
      const auto& list = map.at(".");
      ASSERT_EQ(list.size(), 1u);
      const TrustAnchor& a = list[0];
      EXPECT_EQ(a.zone, ".");
      EXPECT_EQ(a.description, "IANA Root KSK 2017");
      EXPECT_EQ(a.key_tag, std::optional<std::uint16_t>(20326));
      EXPECT_EQ(a.recorded_at, c.expected);
      ASSERT_EQ(a.digest.size(), 64u);
      // The digest must be 64 upper-case hex digits; lower case would fail.
      for (char ch : a.digest) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) << a.digest;
    });
  }
  // With the default clock, the stamp must fall between readings taken just before and just after
  // construction.
  const auto before = unix_seconds(system_clock::now());
  DnssecValidator live(true);
  const auto after = unix_seconds(system_clock::now());
  live.trust_anchors.read([&](const auto& map) {
    EXPECT_LE(before, map.at(".")[0].recorded_at);
    EXPECT_LE(map.at(".")[0].recorded_at, after);
  });
  EXPECT_EQ(live.setting_b, 3600u);
}

TEST(Dns, ResolversAndCapacities) {
  DohProxy doh(false);
  ASSERT_EQ(doh.resolvers.size(), 2u);
  // Exactly two resolvers, with capacity equal to size.
  EXPECT_EQ(doh.resolvers.capacity(), 2u);
  EXPECT_EQ(doh.resolvers[0].provider, "Cloudflare");
  EXPECT_EQ(doh.resolvers[1].provider, "Google");
  for (const auto& r : doh.resolvers) {
    EXPECT_TRUE(r.url.starts_with("https://")) << r.url;
    EXPECT_TRUE(r.url.ends_with("/dns-query")) << r.url;
    // The search starts at index 6, past the scheme's colon at index 5, so any later colon would
    // mean a port.
    EXPECT_EQ(r.url.find(':', 6), std::string::npos) << "no port";
    EXPECT_EQ(r.setting_a, 1);
  }
  EXPECT_EQ(doh.resolvers[0].setting_b, 1);
  EXPECT_EQ(doh.resolvers[1].setting_b, 2);
  EXPECT_FALSE(doh.option_flag);

  // The small capacity of 7 checks that the log's cache, setting_a and record limit all follow the
  // constructor argument.
  for (std::uint64_t c : {std::uint64_t{10000}, std::uint64_t{7}}) {
    DnsQueryLog log(c);
    EXPECT_EQ(log.cache.capacities(), split_of(c));
    EXPECT_EQ(log.setting_a, c);
    log.blocks.records.read([&](const auto& b) {
      EXPECT_EQ(b.max_entries, c);
      EXPECT_GE(b.entries.capacity(), c);
    });
    DnsCache cache(c);
    EXPECT_EQ(cache.cache.capacities(), split_of(c));
    EXPECT_EQ(cache.setting_a, c);
  }
  DnsSinkhole sink("0.0.0.0");
  EXPECT_EQ(sink.sinkhole_address, "0.0.0.0");
  // An empty sinkhole address is stored as given.
  EXPECT_EQ(DnsSinkhole("").sinkhole_address, "");
  DnsRateLimiter rl(100, 60);
  EXPECT_EQ(rl.setting_a, 100u);
  EXPECT_EQ(rl.setting_b, 60u);
}

TEST(Dns, Reducers) {
  auto run = [](const Locked<SampleWindow<>>& w, std::vector<Sample> s) {
    return w.read([&](const auto& window) { return window.reducer(s); });
  };
  DnsRateLimiter rl(100, 60);
  // One of the three samples counts, giving 100 / 3.
  EXPECT_EQ(run(rl.blocks.window, {{"a", 0.5}, {"b", 0.6}, {"c", 0.4}}), 33.33333333333333);
  EXPECT_EQ(run(rl.blocks.window, {}), 0.0);
  DnsSinkhole sink("0.0.0.0");
  EXPECT_EQ(run(sink.blocks.window, {{"a", 1.5}, {"b", 2.5}}), 4.0) << "a total, not a mean";
  DnsQueryLog log(10);
  // The query log takes the mean: (1.5 + 2.5) / 2 = 2.0.
  EXPECT_EQ(run(log.blocks.window, {{"a", 1.5}, {"b", 2.5}}), 2.0);
}

TEST(Dns, AlertsCopyBothExtraTextsAndConvert) {
  DnsFilter m;
  const DnsAlert record{"filter", "Blocked", "malware.example.com", "rule 4", "client 10.0.0.2", 42, Severity::Critical};
  m.alert_list().push(record);
  const auto copy = m.alerts();
  ASSERT_EQ(copy.size(), 1u);
  // The copy keeps both extra texts of the record.
  EXPECT_EQ(copy[0], record);
  // Conversion keeps the id, the severity's name, the given domain and the first three texts, and
  // drops the two extra texts.
  EXPECT_EQ(to_alert(DnsAlert(record), "dns"), (Alert{42, "Critical", "dns", "filter", "Blocked", "malware.example.com"}));
}

}  // namespace
}  // namespace kavranel::dns
