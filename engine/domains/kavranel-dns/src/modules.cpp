/*
 * Copies the built-in DNS tables into each module's own containers, turning string_view rows into
 * owned strings so the stores can change without touching the constexpr data. Modules that take
 * arguments store them as given, and the cache and query log size every store from one capacity.
 */
#include "kavranel/dns/modules.hpp"

namespace kavranel::dns {

DnsFilter::DnsFilter() {
  // insert_or_assign keeps the last target for a repeated host; the table's six hosts are
  // distinct, so the map ends with six entries.
  for (const HostRewrite& row : safe_search_rewrites) safe_search_hosts.insert_or_assign(std::string(row.host), std::string(row.target));
}
DnsFilter::~DnsFilter() = default;

DnsSinkhole::DnsSinkhole(std::string_view address) : sinkhole_address(address) {}
DnsSinkhole::~DnsSinkhole() = default;

TunnelDetector::TunnelDetector() {
  for (const Bigram& row : english_bigrams) bigram_frequencies.insert_or_assign(std::string(row.pair), row.percent);
}
TunnelDetector::~TunnelDetector() = default;

DnsBlocklist::DnsBlocklist() {
  // Every sample host is tagged Malware whatever its name, and each insertion goes through the
  // store's write callback.
  for (std::string_view host : sample_blocked_domains)
    blocked_domains.write([&](auto& map) { map.insert_or_assign(std::string(host), BlockKind::Malware); });
}
DnsBlocklist::~DnsBlocklist() = default;

RebindProtect::RebindProtect() {
  private_ranges.reserve(private_ipv4_ranges.size());
  private_ranges.assign(private_ipv4_ranges.begin(), private_ipv4_ranges.end());
}
RebindProtect::~RebindProtect() = default;

DnsRateLimiter::DnsRateLimiter(std::uint64_t setting_a, std::uint64_t setting_b)
    : setting_a(setting_a), setting_b(setting_b) {}
DnsRateLimiter::~DnsRateLimiter() = default;

DnssecValidator::DnssecValidator(bool option_flag, WallClock clock) : option_flag(option_flag) {
  std::vector<TrustAnchor> root;
  root.reserve(1);
  // The anchor's time is the clock reading converted by unix_seconds at construction, so it marks
  // when the validator was built.
  root.push_back(TrustAnchor{".", std::string(root_ksk_2017_digest), "IANA Root KSK 2017", unix_seconds(clock()),
                             root_ksk_2017_key_tag});
  // Stored under the root name "." and replaces any anchors already there; root is moved in and
  // must not be used afterwards.
  trust_anchors.write([&](auto& map) { map.insert_or_assign(std::string("."), std::move(root)); });
}
DnssecValidator::~DnssecValidator() = default;

DohProxy::DohProxy(bool option_flag) : option_flag(option_flag) {
  resolvers.reserve(doh_resolvers.size());
  for (const ResolverRow& row : doh_resolvers)
    resolvers.push_back(DohResolver{std::string(row.url), std::string(row.provider), row.setting_a, row.setting_b});
}
DohProxy::~DohProxy() = default;

DnsCache::DnsCache(std::uint64_t capacity) : cache(capacity), setting_a(capacity) {}
DnsCache::~DnsCache() = default;

// The block store is sized by sizes_for(capacity), from the same value that sets cache and
// setting_a.
DnsQueryLog::DnsQueryLog(std::uint64_t capacity) : cache(capacity), blocks(sizes_for(capacity)), setting_a(capacity) {}
DnsQueryLog::~DnsQueryLog() = default;

}  // namespace kavranel::dns
