#pragma once
// The Operations domain.

#include <cstdint>

#include "kavranel/core/module.hpp"

namespace kavranel::ops {

class ServiceAvailability : public kit::Module<ServiceAvailability> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"service_availability", 2 * MiB});
  ServiceAvailability();
  ~ServiceAvailability();
};

class PerformanceBaseline : public kit::Module<PerformanceBaseline> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"performance_baseline", 2 * MiB});
  PerformanceBaseline();
  ~PerformanceBaseline();
};

class PowerMonitor : public kit::Module<PowerMonitor> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"power_monitor", 1 * MiB});
  PowerMonitor();
  ~PowerMonitor();
};

class RunbookEngine : public kit::Module<RunbookEngine> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"runbook_cache", 4 * MiB}, kit::Component{"runbook_audit", 256 * KiB});
  RunbookEngine();
  ~RunbookEngine();
};

class SlaTracker : public kit::Module<SlaTracker> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"sla_cache", 2 * MiB}, kit::Component{"sla_audit", 1 * MiB});
  SlaTracker();
  ~SlaTracker();
};

class TicketIntegrator : public kit::Module<TicketIntegrator> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"ticket_integrator", 2 * MiB});
  TicketIntegrator();
  ~TicketIntegrator();
};

}  // namespace kavranel::ops
