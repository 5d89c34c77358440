/*
 * Registers the OT/ICS security domain, key "ot", with four modules added in order by type and
 * display name between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/ot/modules.hpp"

namespace kavranel::catalogue {

void build_ot(CatalogueBuilder& b) {
  b.begin_domain("ot", "OT/ICS Security");
  b.named<ot::ScadaMonitor>("SCADA Monitor");
  b.named<ot::SerialMonitor>("Serial Monitor");
  b.named<ot::PlcIntegrity>("PLC Integrity");
  b.named<ot::SafetyValidator>("Safety Validator");
  b.end_domain();
}

}  // namespace kavranel::catalogue
