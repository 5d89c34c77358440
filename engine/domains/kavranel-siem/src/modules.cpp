#include "kavranel/siem/modules.hpp"

namespace kavranel::siem {

SiemCorrelation::SiemCorrelation() = default;
SiemCorrelation::~SiemCorrelation() = default;
SiemAlertManager::SiemAlertManager(std::uint64_t size) : size_limit(size) {}
SiemAlertManager::~SiemAlertManager() = default;
SiemAuditTrail::SiemAuditTrail(std::uint64_t size) : size_limit(size) {}
SiemAuditTrail::~SiemAuditTrail() = default;
SiemCompliance::SiemCompliance(std::uint64_t size) : size_limit(size) {}
SiemCompliance::~SiemCompliance() = default;
SiemDashboardData::SiemDashboardData() = default;
SiemDashboardData::~SiemDashboardData() = default;
SiemLogCollector::SiemLogCollector(std::uint64_t size) : size_limit(size) {}
SiemLogCollector::~SiemLogCollector() = default;
SiemForwarder::SiemForwarder(std::uint64_t size) : size_limit(size) {}
SiemForwarder::~SiemForwarder() = default;
SiemLogParser::SiemLogParser() = default;
SiemLogParser::~SiemLogParser() = default;
SiemLogStorage::SiemLogStorage(std::uint64_t size, std::uint64_t retention_secs) : size_limit(size), retention_secs(retention_secs) {}
SiemLogStorage::~SiemLogStorage() = default;
SiemReportGenerator::SiemReportGenerator(std::uint64_t size) : size_limit(size) {}
SiemReportGenerator::~SiemReportGenerator() = default;

}  // namespace kavranel::siem
