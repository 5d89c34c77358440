/*
 * Registers the DNS security domain, key "dns": eight modules are added through named, several
 * with arguments after the display name, and then two through unnamed, which take arguments but no
 * display name.
 */
#include <cstdint>

#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/dns/modules.hpp"

namespace kavranel::catalogue {

void build_dns(CatalogueBuilder& b) {
  b.begin_domain("dns", "DNS Security");
  b.named<dns::DnsFilter>("DNS Filter");
  b.named<dns::DnsSinkhole>("DNS Sinkhole", "0.0.0.0");
  b.named<dns::TunnelDetector>("Tunnel Detector");
  b.named<dns::DnsBlocklist>("DNS Blocklist");
  // Both arguments are braced std::uint64_t values given in this order. Swapping them would still
  // compile, because they share one type.
  b.named<dns::DnsRateLimiter>("DNS Rate Limiter", std::uint64_t{100}, std::uint64_t{60});
  b.named<dns::RebindProtect>("Rebind Protect");
  b.named<dns::DnssecValidator>("DNSSEC Validator", true);
  b.named<dns::DohProxy>("DoH Proxy", false);
  // DnsCache and DnsQueryLog are added through unnamed, so they carry no display name; each is
  // given one std::uint64_t.
  b.unnamed<dns::DnsCache>(std::uint64_t{10000});
  b.unnamed<dns::DnsQueryLog>(std::uint64_t{10000});
  b.end_domain();
}

}  // namespace kavranel::catalogue
