/*
 * Defines all six operations module constructors and destructors as defaulted, so every member
 * takes its in-class initializer.
 */
#include "kavranel/ops/modules.hpp"

namespace kavranel::ops {

ServiceAvailability::ServiceAvailability() = default;
ServiceAvailability::~ServiceAvailability() = default;
PerformanceBaseline::PerformanceBaseline() = default;
PerformanceBaseline::~PerformanceBaseline() = default;
PowerMonitor::PowerMonitor() = default;
PowerMonitor::~PowerMonitor() = default;
RunbookEngine::RunbookEngine() = default;
RunbookEngine::~RunbookEngine() = default;
SlaTracker::SlaTracker() = default;
SlaTracker::~SlaTracker() = default;
TicketIntegrator::TicketIntegrator() = default;
TicketIntegrator::~TicketIntegrator() = default;

}  // namespace kavranel::ops
