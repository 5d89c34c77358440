/*
 * Registers the SIEM domain, key "siem", adding ten modules through unnamed, so none is given a
 * display name; seven of them take braced std::uint64_t arguments.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/siem/modules.hpp"

namespace kavranel::catalogue {

void build_siem(CatalogueBuilder& b) {
  b.begin_domain("siem", "SIEM");
  b.unnamed<siem::SiemCorrelation>();
  b.unnamed<siem::SiemAlertManager>(std::uint64_t{10000});
  b.unnamed<siem::SiemAuditTrail>(std::uint64_t{10000});
  b.unnamed<siem::SiemCompliance>(std::uint64_t{10000});
  b.unnamed<siem::SiemDashboardData>();
  b.unnamed<siem::SiemLogCollector>(std::uint64_t{10000});
  b.unnamed<siem::SiemForwarder>(std::uint64_t{5000});
  b.unnamed<siem::SiemLogParser>();
  // Both arguments have the same type, std::uint64_t, so only their position tells them apart.
  b.unnamed<siem::SiemLogStorage>(std::uint64_t{100000}, std::uint64_t{2592000});
  b.unnamed<siem::SiemReportGenerator>(std::uint64_t{1000});
  b.end_domain();
}

}  // namespace kavranel::catalogue
