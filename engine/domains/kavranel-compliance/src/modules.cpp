#include "kavranel/compliance/modules.hpp"

#include <cmath>

namespace kavranel::compliance {

double percent_remaining(std::span<const Sample> samples) {
  if (samples.empty()) return 100.0;
  const double remaining = 100.0 - 100.0 * reduce::mean_value(samples);
  if (std::isnan(remaining) || remaining < 0.0) return 0.0;
  return remaining;
}

PolicyEngine::PolicyEngine() = default;
PolicyEngine::~PolicyEngine() = default;
AuditLogger::AuditLogger() = default;
AuditLogger::~AuditLogger() = default;
ReportGenerator::ReportGenerator() = default;
ReportGenerator::~ReportGenerator() = default;
ControlMapper::ControlMapper() = default;
ControlMapper::~ControlMapper() = default;
GapAnalyzer::GapAnalyzer() = default;
GapAnalyzer::~GapAnalyzer() = default;

}  // namespace kavranel::compliance
