/*
 * Declares four exfiltration modules, each a kit::Module instantiated on its own class.
 * ChannelDetector alone ties its cache and its pair-counting blocks to one FullSizes value, so the
 * two change together. The other three give their caches a literal 10000. Every module keeps its
 * counters in a zero-initialized array.
 */
#pragma once
// The data-exfiltration domain: four modules without budgets; two keep the threshold they are
// built with.

#include <cstdint>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::exfiltration {

class ChannelDetector : public kit::Module<ChannelDetector> {
 public:
  // retention_secs is set only here among these modules. Fields left out, such as window_capacity,
  // keep kit::FullSizes defaults.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 3600};
  explicit ChannelDetector(double threshold);
  ~ChannelDetector();

  List<PlainRecord> channels;
  std::uint64_t counters[2] = {};
  double threshold;
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
};

class VolumeMonitor : public kit::Module<VolumeMonitor> {
 public:
  explicit VolumeMonitor(double threshold);
  ~VolumeMonitor();

  // bytes_out and baselines are separate text-keyed maps, so a key can be present in one and
  // absent from the other.
  TextKeyed<std::uint64_t> bytes_out;
  TextKeyed<NumericRecord> baselines;
  TextCache cache{10000};
  std::uint64_t counters[2] = {};
  double threshold;
};

class ClipboardGuard : public kit::Module<ClipboardGuard> {
 public:
  ClipboardGuard();
  ~ClipboardGuard();

  TextCache cache{10000};
  std::uint64_t counters[2] = {};
};

class Watermarker : public kit::Module<Watermarker> {
 public:
  Watermarker();
  ~Watermarker();

  List<PlainRecord> marks;
  TextCache cache{10000};
  // Has only one counter, where the other three modules have two.
  std::uint64_t counters[1] = {};
};

}  // namespace kavranel::exfiltration
