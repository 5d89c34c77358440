/*
 * Registers the operations domain, key "ops", with six modules, each added by type and display
 * name, in call order, between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/ops/modules.hpp"

namespace kavranel::catalogue {

void build_ops(CatalogueBuilder& b) {
  b.begin_domain("ops", "Operations");
  b.named<ops::ServiceAvailability>("Service Availability");
  b.named<ops::PerformanceBaseline>("Performance Baseline");
  b.named<ops::PowerMonitor>("Power Monitor");
  b.named<ops::RunbookEngine>("Runbook Engine");
  b.named<ops::SlaTracker>("SLA Tracker");
  b.named<ops::TicketIntegrator>("Ticket Integrator");
  b.end_domain();
}

}  // namespace kavranel::catalogue
