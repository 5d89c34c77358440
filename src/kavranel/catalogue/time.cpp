/*
 * Registers the time domain's three modules. The value 1000 is forwarded as std::uint64_t to
 * TimestampValidator's constructor.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/time/modules.hpp"

namespace kavranel::catalogue {

void build_time(CatalogueBuilder& b) {
  b.begin_domain("time", "Time Security");
  b.named<time::NtpIntegrity>("NTP Integrity");
  b.named<time::TimestampValidator>("Timestamp Validator", std::uint64_t{1000});
  b.named<time::NtpMonitor>("NTP Monitor");
  b.end_domain();
}

}  // namespace kavranel::catalogue
