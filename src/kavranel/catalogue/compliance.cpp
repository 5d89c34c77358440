/*
 * Registers the compliance domain, key "compliance", with five modules added by type and display
 * name, in call order, between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/compliance/modules.hpp"

namespace kavranel::catalogue {

void build_compliance(CatalogueBuilder& b) {
  b.begin_domain("compliance", "Compliance");
  b.named<compliance::PolicyEngine>("Policy Engine");
  b.named<compliance::AuditLogger>("Audit Logger");
  b.named<compliance::ReportGenerator>("Report Generator");
  b.named<compliance::ControlMapper>("Control Mapper");
  b.named<compliance::GapAnalyzer>("Gap Analyzer");
  b.end_domain();
}

}  // namespace kavranel::catalogue
