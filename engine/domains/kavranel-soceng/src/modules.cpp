/*
 * Defaults every social-engineering constructor and destructor. All setup, including
 * DeepfakeDetector's ring of 128 with window 12 and its records map of 10000, comes from the
 * header's member initialisers.
 */
#include "kavranel/soceng/modules.hpp"

namespace kavranel::soceng {

OsintMonitor::OsintMonitor() = default;
OsintMonitor::~OsintMonitor() = default;
DeepfakeDetector::DeepfakeDetector() = default;
DeepfakeDetector::~DeepfakeDetector() = default;
AwarenessTracker::AwarenessTracker() = default;
AwarenessTracker::~AwarenessTracker() = default;
ImpersonationDetector::ImpersonationDetector() = default;
ImpersonationDetector::~ImpersonationDetector() = default;
PhishingSimulator::PhishingSimulator() = default;
PhishingSimulator::~PhishingSimulator() = default;
PretextingDetect::PretextingDetect() = default;
PretextingDetect::~PretextingDetect() = default;

}  // namespace kavranel::soceng
