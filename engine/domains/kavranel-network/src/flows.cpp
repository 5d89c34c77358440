/*
 * Defines the aggregation functions that smoothed histories apply to each run of records. Each
 * takes its accumulator by reference and a span of the run. Some fields build up across calls, and
 * others are replaced with values from the latest run.
 */
#include "kavranel/network/flows.hpp"

#include <algorithm>

#include <absl/container/flat_hash_set.h>

namespace kavranel::network {

// operator[] inserts a zeroed FlowTotals for a new key. The key leaves out protocol, so equal
// addresses and ports merge. Within a run, mark ends up as the last record's mark_b. For example,
// two records with volume_a 10, volume_b 5 and counts 1 and 2 give 20, 10 and 6.
void aggregate_by_flow_key(FlowTotalsMap& totals, std::span<const FlowRecord> run) {
  for (const FlowRecord& r : run) {
    FlowTotals& t = totals[FlowKey{r.source, r.source_port, r.destination, r.destination_port}];
    t.volume_a += r.volume_a;
    t.volume_b += r.volume_b;
    t.count += r.count_a + r.count_b;
    t.mark = r.mark_b;
  }
}

// Flow, volume, count, protocol and port tallies build up across calls, while distinct counts and
// top_sources reflect this run alone.
void aggregate_flows(FlowAggregate& s, std::span<const FlowRecord> run) {
  HashSet<IpAddress> sources, destinations;
  HashMap<IpAddress, std::uint64_t> per_source;
  for (const FlowRecord& r : run) {
    const std::uint64_t volume = r.volume_a + r.volume_b;
    s.flow_count += 1;
    s.total_volume += volume;
    s.total_count += r.count_a + r.count_b;
    sources.insert(r.source);
    destinations.insert(r.destination);
    s.protocol_counts[r.protocol.number()] += 1;
    s.port_counts[r.destination_port] += 1;
    per_source[r.source] += volume;
  }
  s.distinct_sources = sources.size();
  s.distinct_destinations = destinations.size();

  std::vector<std::pair<IpAddress, std::uint64_t>> top(per_source.begin(), per_source.end());
  // Sorts by volume, largest first; ties keep the order they came out of per_source.
  std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  // With volumes 50, 20 and 50 and top_source_count 2, the two sources at 50 remain; fewer sources
  // than the limit are all kept.
  if (top.size() > top_source_count) top.resize(top_source_count);
  s.top_sources = std::move(top);
}

// For a run {A, B, A}, seen grows by 3 and distinct becomes 2. An empty run leaves seen unchanged
// and sets distinct to 0.
void count_distinct_ips(IpCounts& c, std::span<const IpAddress> run) {
  c.seen += run.size();
  HashSet<IpAddress> distinct;
  distinct.reserve(run.size());
  distinct.insert(run.begin(), run.end());
  c.distinct = distinct.size();
}

}  // namespace kavranel::network
