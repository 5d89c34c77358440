#pragma once
// The VPN domain: four basic modules without a budget step; the split-tunnel module holds the
// hosts and host prefixes it treats apart.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::vpn {

// Public services that test for DNS and IP leaks or report the caller's address, then the host
// prefixes of advertising, tracking, telemetry and analytics endpoints.
inline constexpr std::array<std::string_view, 9> split_tunnel_hosts{
    "dnsleaktest.com", "bash.ws",      "ipleak.net", "ifconfig.me", "ipinfo.io",
    "ads.",            "tracker.",     "telemetry.", "analytics."};

struct TunnelRecord {
  std::string name, local_address, remote_address;
  std::int64_t timestamp = 0;
};
struct LeakRecord {
  std::string kind, detail;
  std::int64_t timestamp = 0;
};
struct AccessRecord {
  std::string subject;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
};

class TunnelMonitor : public kit::Module<TunnelMonitor> {
 public:
  TunnelMonitor();
  ~TunnelMonitor();

  TextKeyed<TunnelRecord> record_map;
  TextCache cache{10000};
  std::uint64_t counter = 0;
};

class SplitTunnel : public kit::Module<SplitTunnel> {
 public:
  SplitTunnel();
  ~SplitTunnel();

  TextSet text_set_a, text_set_b;
  TextSet host_patterns;
  TextCache cache{10000};
  std::uint64_t counters[3] = {};
};

class LeakDetector : public kit::Module<LeakDetector> {
 public:
  LeakDetector();
  ~LeakDetector();

  List<LeakRecord> record_list;
  TextCache cache{10000};
  std::uint64_t counters[2] = {};
};

class VpnAccessController : public kit::Module<VpnAccessController> {
 public:
  VpnAccessController();
  ~VpnAccessController();

  TextSet text_set_a, text_set_b;
  TextKeyed<AccessRecord> record_map;
  TextCache cache{10000};
  std::uint64_t counters[2] = {};
};

}  // namespace kavranel::vpn
