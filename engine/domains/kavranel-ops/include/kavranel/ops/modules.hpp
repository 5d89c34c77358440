/*
 * Declares the six operations modules as kit::Module subclasses. Each has a static budget made of
 * named memory components, a cache sized from a class constant or its sizes, stores of the record
 * structs kept by text key or in lists, and a small counters array. The record structs below are
 * the value shapes those stores hold. RunbookEngine and SlaTracker also keep kit::TextFull blocks
 * configured from a constexpr FullSizes and smoothed with smooth::ewma_smooth.
 */
#pragma once
// The operations domain: four light-template modules and two full-template modules, no tables.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::ops {

// Every numeric field starts at zero, so a fresh record has no checks and zero uptime.
struct ServiceRecord {
  std::string name;
  std::string endpoint;
  std::int64_t last_check = 0;
  std::uint64_t checks = 0;
  double uptime = 0.0;
};

struct BaselineSample {
  std::string metric;
  std::string host;
  std::int64_t timestamp = 0;
  double value = 0.0;
  double deviation = 0.0;
};

struct PowerRecord {
  std::string device;
  std::string source;
  std::int64_t timestamp = 0;
  double watts = 0.0;
  std::uint64_t events = 0;
};

struct Runbook {
  std::string name;
  std::string trigger;
  std::vector<std::string> steps;
  std::uint64_t runs = 0;
  std::int64_t last_run = 0;
};

struct RunbookRun {
  std::uint64_t id = 0;
  std::int64_t started = 0;
  std::string runbook;
  std::string outcome;
  std::uint64_t duration_secs = 0;
  double score = 0.0;
};

struct SlaTarget {
  std::string service;
  double target = 0.0;
  std::uint64_t window_secs = 0;
};

struct SlaFigures {
  std::uint64_t met = 0;
  std::uint64_t missed = 0;
  double ratio = 0.0;
};

struct SlaBreach {
  std::string service;
  std::int64_t timestamp = 0;
  std::uint64_t minutes = 0;
};

struct Ticket {
  std::uint64_t id = 0;
  std::int64_t created = 0;
  std::string summary;
  // nullopt means no external reference, which is distinct from an empty string.
  std::optional<std::string> external_ref;
  std::uint64_t priority = 0;
  std::int64_t updated = 0;
};

class ServiceAvailability : public kit::Module<ServiceAvailability> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"service_availability", 2 * MiB});
  static constexpr std::uint64_t cache_capacity = 5000;
  ServiceAvailability();
  ~ServiceAvailability();

  TextKeyed<ServiceRecord> keyed_records;
  // The cache is sized from cache_capacity, so changing the constant resizes it.
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

class PerformanceBaseline : public kit::Module<PerformanceBaseline> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"performance_baseline", 2 * MiB});
  static constexpr std::uint64_t cache_capacity = 5000;
  PerformanceBaseline();
  ~PerformanceBaseline();

  Locked<CountMap> keyed_values;
  List<BaselineSample> record_list;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

class PowerMonitor : public kit::Module<PowerMonitor> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"power_monitor", 1 * MiB});
  static constexpr std::uint64_t cache_capacity = 1000;
  PowerMonitor();
  ~PowerMonitor();

  TextKeyed<PowerRecord> keyed_records;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

class RunbookEngine : public kit::Module<RunbookEngine> {
 public:
  // Registers two components, 4 MiB and 256 KiB.
  static constexpr auto budget =
      kit::budget(kit::Component{"runbook_cache", 4 * MiB}, kit::Component{"runbook_audit", 256 * KiB});
  // The reducer is the variant that reads 0 for an empty window. The map is bounded at 10000
  // tracked entries and the history holds 128.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_above_half_or_zero, .history_capacity = 128, .map_max = 10000};
  RunbookEngine();
  ~RunbookEngine();

  TextKeyed<Runbook> keyed_records;
  List<RunbookRun> record_list;
  // The cache takes its capacity from sizes, so it stays equal to the blocks' cache capacity.
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<> blocks{sizes, smooth::ewma_smooth};
  std::uint64_t counters[3] = {};
};

class SlaTracker : public kit::Module<SlaTracker> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"sla_cache", 2 * MiB}, kit::Component{"sla_audit", 1 * MiB});
  // Unlike RunbookEngine, an empty window reads 100 here, and the map bound is 20000 rather than
  // 10000.
  static constexpr kit::FullSizes sizes{.cache_capacity = 5000,
                                      .reducer = reduce::percent_above_half_or_hundred,
                                      .history_capacity = 128,
                                      .map_max = 20000};
  SlaTracker();
  ~SlaTracker();

  TextKeyed<SlaTarget> keyed_records;
  TextKeyed<SlaFigures> keyed_values;
  List<SlaBreach> record_list;
  PlainCache cache{sizes.cache_capacity};
  // The bucket records each carry one map from text to count beside their numbers.
  kit::TextFull<CountingRecord<1>> blocks{sizes, smooth::ewma_smooth};
  std::uint64_t counters[2] = {};
};

class TicketIntegrator : public kit::Module<TicketIntegrator> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"ticket_integrator", 2 * MiB});
  static constexpr std::uint64_t cache_capacity = 10000;
  TicketIntegrator();
  ~TicketIntegrator();

  List<Ticket> record_list;
  // The cache is keyed by a 64-bit number rather than by text.
  NumberCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

}  // namespace kavranel::ops
