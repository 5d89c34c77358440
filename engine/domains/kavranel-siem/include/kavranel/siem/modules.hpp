#pragma once
// The SIEM domain.

#include <cstdint>

#include "kavranel/core/module.hpp"

namespace kavranel::siem {

class SiemCorrelation : public kit::Module<SiemCorrelation> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"correlation_cache", 8 * MiB}, kit::Component{"correlation_audit", 256 * KiB});
  SiemCorrelation();
  ~SiemCorrelation();
};

class SiemAlertManager : public kit::Module<SiemAlertManager> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"alertmgr_cache", 4 * MiB}, kit::Component{"alertmgr_audit", 2 * MiB});
  explicit SiemAlertManager(std::uint64_t size);
  ~SiemAlertManager();
  std::uint64_t size_limit;
};

class SiemAuditTrail : public kit::Module<SiemAuditTrail> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"audit_trail_cache", 16 * MiB}, kit::Component{"audit_trail_compressed", 4 * MiB});
  explicit SiemAuditTrail(std::uint64_t size);
  ~SiemAuditTrail();
  std::uint64_t size_limit;
};

class SiemCompliance : public kit::Module<SiemCompliance> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"compliance_cache", 8 * MiB}, kit::Component{"compliance_audit", 256 * KiB});
  explicit SiemCompliance(std::uint64_t size);
  ~SiemCompliance();
  std::uint64_t size_limit;
};

class SiemDashboardData : public kit::Module<SiemDashboardData> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"dashboard_data", 2 * MiB});
  SiemDashboardData();
  ~SiemDashboardData();
};

class SiemLogCollector : public kit::Module<SiemLogCollector> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"log_collector_cache", 16 * MiB}, kit::Component{"log_collector_audit", 4 * MiB});
  explicit SiemLogCollector(std::uint64_t size);
  ~SiemLogCollector();
  std::uint64_t size_limit;
};

class SiemForwarder : public kit::Module<SiemForwarder> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"forwarder_cache", 8 * MiB}, kit::Component{"forwarder_audit", 256 * KiB});
  explicit SiemForwarder(std::uint64_t size);
  ~SiemForwarder();
  std::uint64_t size_limit;
};

class SiemLogParser : public kit::Module<SiemLogParser> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"log_parser", 2 * MiB});
  SiemLogParser();
  ~SiemLogParser();
};

class SiemLogStorage : public kit::Module<SiemLogStorage> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"log_storage_cache", 32 * MiB}, kit::Component{"log_storage_audit", 1 * MiB});
  SiemLogStorage(std::uint64_t size, std::uint64_t retention_secs);
  ~SiemLogStorage();
  std::uint64_t size_limit;
  std::uint64_t retention_secs;
};

class SiemReportGenerator : public kit::Module<SiemReportGenerator> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"report_generator", 4 * MiB});
  explicit SiemReportGenerator(std::uint64_t size);
  ~SiemReportGenerator();
  std::uint64_t size_limit;
};

}  // namespace kavranel::siem
