#pragma once
// The Time Security domain.

#include <cstdint>

#include "kavranel/core/module.hpp"

namespace kavranel::time {

class NtpIntegrity : public kit::Module<NtpIntegrity> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"ntp_integrity", 1 * MiB});
  NtpIntegrity();
  ~NtpIntegrity();
};

class TimestampValidator : public kit::Module<TimestampValidator> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"tsval_cache", 2 * MiB}, kit::Component{"tsval_audit", 2 * MiB});
  explicit TimestampValidator(std::uint64_t size);
  ~TimestampValidator();
  std::uint64_t size_limit;
};

class NtpMonitor : public kit::Module<NtpMonitor> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"ntp_cache", 2 * MiB}, kit::Component{"ntp_audit", 2 * MiB});
  NtpMonitor();
  ~NtpMonitor();
};

}  // namespace kavranel::time
