/*
 * Constructs the SIEM modules. Those taking a size store it in size_limit and feed it, variously,
 * into the cache capacity and the blocks' settings; the rest are defaulted.
 */
#include "kavranel/siem/modules.hpp"

namespace kavranel::siem {

SiemCorrelation::SiemCorrelation() = default;
SiemCorrelation::~SiemCorrelation() = default;

// Initialisers follow declaration order (cache, blocks, size_limit), and each takes size directly,
// with the map bound set through with_map_max.
SiemAlertManager::SiemAlertManager(std::uint64_t size)
    : cache(size), blocks(kit::with_map_max(sizes, size), smooth::ewma_smooth), size_limit(size) {}
SiemAlertManager::~SiemAlertManager() = default;

SiemAuditTrail::SiemAuditTrail(std::uint64_t size)
    : cache(size), blocks(kit::with_map_max(sizes, size), smooth::ewma_smooth), size_limit(size) {}
SiemAuditTrail::~SiemAuditTrail() = default;

SiemCompliance::SiemCompliance(std::uint64_t size)
    : size_limit(size), blocks(kit::with_map_max(sizes, size), smooth::ewma_smooth) {}
SiemCompliance::~SiemCompliance() = default;

SiemDashboardData::SiemDashboardData() = default;
SiemDashboardData::~SiemDashboardData() = default;

// History capacity is min(size, 8192): a size of 10000 gives 8192 and a size of 500 gives 500,
// while size_limit keeps the full value. created_at_secs is read from clock once, here.
SiemLogCollector::SiemLogCollector(std::uint64_t size, WallClock clock)
    : size_limit(size),
      blocks(kit::with_history_capacity(sizes, std::min(size, log_history_limit)), smooth::ewma_smooth_slow),
      created_at_secs(unix_seconds(clock())) {}
SiemLogCollector::~SiemLogCollector() = default;

SiemForwarder::SiemForwarder(std::uint64_t size)
    : blocks(kit::with_map_max(sizes, size), smooth::ewma_smooth), size_limit(size) {}
SiemForwarder::~SiemForwarder() = default;

SiemLogParser::SiemLogParser() = default;
SiemLogParser::~SiemLogParser() = default;

// The retention passes through with_retention, which clamps it to the int64 maximum. A retention
// of 2^64-1 therefore becomes 2^63-1 in the blocks, while retention_secs keeps the raw value.
SiemLogStorage::SiemLogStorage(std::uint64_t size, std::uint64_t retention)
    : cache(size),
      blocks(with_retention(kit::with_map_max(sizes, size), retention), smooth::ewma_smooth),
      size_limit(size),
      retention_secs(retention) {}
SiemLogStorage::~SiemLogStorage() = default;

SiemReportGenerator::SiemReportGenerator(std::uint64_t size) : cache(size), size_limit(size) {}
SiemReportGenerator::~SiemReportGenerator() = default;

}  // namespace kavranel::siem
