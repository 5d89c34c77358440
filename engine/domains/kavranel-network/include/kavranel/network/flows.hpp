#pragma once
// Addresses, flow records and the folds the traffic modules install in their histories.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "kavranel/core/containers.hpp"
#include "kavranel/core/reducers.hpp"

namespace kavranel::network {

// A version-4 or version-6 address; equal only when version and bytes are equal (a version-4
// address uses the first four bytes, the others stay 0).
struct IpAddress {
  std::uint8_t version = 4;
  std::array<std::uint8_t, 16> bytes{};

  static constexpr IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return {4, {a, b, c, d}};
  }
  static constexpr IpAddress v6(const std::array<std::uint8_t, 16>& b) { return {6, b}; }

  friend bool operator==(const IpAddress&, const IpAddress&) = default;
  template <class H>
  friend H AbslHashValue(H h, const IpAddress& a) {
    return H::combine(std::move(h), a.version, a.bytes);
  }
};

// The transport protocol of a flow; Other carries its protocol number.
struct IpProtocol {
  enum class Kind : std::uint8_t { Tcp, Udp, Icmp, Other };
  Kind kind = Kind::Tcp;
  std::uint8_t other = 0;

  static constexpr IpProtocol tcp() { return {Kind::Tcp, 0}; }
  static constexpr IpProtocol udp() { return {Kind::Udp, 0}; }
  static constexpr IpProtocol icmp() { return {Kind::Icmp, 0}; }
  static constexpr IpProtocol of(std::uint8_t n) { return {Kind::Other, n}; }

  constexpr std::uint8_t number() const {
    switch (kind) {
      case Kind::Tcp: return 6;
      case Kind::Udp: return 17;
      case Kind::Icmp: return 1;
      case Kind::Other: return other;
    }
    return other;
  }
  friend bool operator==(const IpProtocol&, const IpProtocol&) = default;
};

struct FlowRecord {
  IpAddress source;
  IpAddress destination;
  std::uint16_t source_port = 0;
  std::uint16_t destination_port = 0;
  IpProtocol protocol;
  std::uint64_t volume_a = 0, volume_b = 0;
  std::uint64_t count_a = 0, count_b = 0;
  std::int64_t mark_a = 0;
  std::uint64_t mark_b = 0;
};

struct FlowKey {
  IpAddress source;
  std::uint16_t source_port = 0;
  IpAddress destination;
  std::uint16_t destination_port = 0;

  friend bool operator==(const FlowKey&, const FlowKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const FlowKey& k) {
    return H::combine(std::move(h), k.source, k.source_port, k.destination, k.destination_port);
  }
};

struct FlowTotals {
  std::uint64_t volume_a = 0;
  std::uint64_t volume_b = 0;
  std::uint64_t count = 0;
  std::uint64_t mark = 0;
  friend bool operator==(const FlowTotals&, const FlowTotals&) = default;
};

using FlowTotalsMap = HashMap<FlowKey, FlowTotals>;

struct FlowAggregate {
  std::vector<std::pair<IpAddress, std::uint64_t>> top_sources;
  HashMap<std::uint8_t, std::uint64_t> protocol_counts;
  HashMap<std::uint16_t, std::uint64_t> port_counts;
  std::uint64_t flow_count = 0;
  std::uint64_t total_volume = 0;
  std::uint64_t total_count = 0;
  std::uint64_t distinct_sources = 0;
  std::uint64_t distinct_destinations = 0;
};

// The number of sources the aggregate keeps in top_sources.
inline constexpr std::size_t top_source_count = 10;

struct IpCounts {
  std::uint64_t seen = 0;
  std::uint64_t distinct = 0;
  std::uint64_t spare = 0;
  friend bool operator==(const IpCounts&, const IpCounts&) = default;
};

// Per-flow totals: volumes and counts added (wrapping), the latest mark kept.
void aggregate_by_flow_key(FlowTotalsMap& totals, std::span<const FlowRecord> run);

// Traffic summary: totals and per-protocol and per-port counts accumulate over runs; the distinct
// counts and the ten largest sources describe the latest run.
void aggregate_flows(FlowAggregate& s, std::span<const FlowRecord> run);

// Adds the run's length to seen and sets distinct to the number of different addresses in it.
void count_distinct_ips(IpCounts& c, std::span<const IpAddress> run);

// Unsigned total of the values, wrapping.
inline constexpr auto sum_values = &smooth::sum_wrapping;

// Values seen, how many were above one half, and their sum, over 32-bit floats.
using HalfCounts = smooth::ThreeFieldState;
inline constexpr auto count_above_half = &smooth::three_field;

// The length of the latest run of values.
inline constexpr auto latest_run_length = &smooth::store_count<double>;

}  // namespace kavranel::network
