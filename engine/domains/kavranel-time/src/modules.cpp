/*
 * Defines the three time modules' constructors and destructors; only TimestampValidator's
 * constructor does work, copying its argument into size_limit.
 */
#include "kavranel/time/modules.hpp"

namespace kavranel::time {

NtpIntegrity::NtpIntegrity() = default;
NtpIntegrity::~NtpIntegrity() = default;
TimestampValidator::TimestampValidator(std::uint64_t size) : size_limit(size) {}
TimestampValidator::~TimestampValidator() = default;
NtpMonitor::NtpMonitor() = default;
NtpMonitor::~NtpMonitor() = default;

}  // namespace kavranel::time
