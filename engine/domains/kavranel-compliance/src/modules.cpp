/*
 * Defines every compliance module's constructor and destructor as defaulted, so members take their
 * in-class initializers.
 */
#include "kavranel/compliance/modules.hpp"

namespace kavranel::compliance {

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
