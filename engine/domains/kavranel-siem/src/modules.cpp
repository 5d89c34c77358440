#include "kavranel/siem/modules.hpp"

namespace kavranel::siem {

SiemCorrelation::SiemCorrelation() = default;
SiemCorrelation::~SiemCorrelation() = default;

SiemAlertManager::SiemAlertManager(std::uint64_t size)
    : cache(size), blocks(ops::with_tracked(spec, size), ops::ewma_smooth), size_limit(size) {}
SiemAlertManager::~SiemAlertManager() = default;

SiemAuditTrail::SiemAuditTrail(std::uint64_t size)
    : cache(size), blocks(ops::with_tracked(spec, size), ops::ewma_smooth), size_limit(size) {}
SiemAuditTrail::~SiemAuditTrail() = default;

SiemCompliance::SiemCompliance(std::uint64_t size)
    : size_limit(size), blocks(ops::with_tracked(spec, size), ops::ewma_smooth) {}
SiemCompliance::~SiemCompliance() = default;

SiemDashboardData::SiemDashboardData() = default;
SiemDashboardData::~SiemDashboardData() = default;

SiemLogCollector::SiemLogCollector(std::uint64_t size)
    : size_limit(size),
      blocks(ops::with_history(spec, std::min(size, log_history_limit)), ops::ewma_smooth_slow),
      created_at_secs(unix_seconds(std::chrono::system_clock::now())) {}
SiemLogCollector::~SiemLogCollector() = default;

SiemForwarder::SiemForwarder(std::uint64_t size)
    : blocks(ops::with_tracked(spec, size), ops::ewma_smooth), size_limit(size) {}
SiemForwarder::~SiemForwarder() = default;

SiemLogParser::SiemLogParser() = default;
SiemLogParser::~SiemLogParser() = default;

SiemLogStorage::SiemLogStorage(std::uint64_t size, std::uint64_t retention)
    : cache(size),
      blocks(with_retention(ops::with_tracked(spec, size), retention), ops::ewma_smooth),
      size_limit(size),
      retention_secs(retention) {}
SiemLogStorage::~SiemLogStorage() = default;

SiemReportGenerator::SiemReportGenerator(std::uint64_t size) : cache(size), size_limit(size) {}
SiemReportGenerator::~SiemReportGenerator() = default;

}  // namespace kavranel::siem
