#include "kavranel/soceng/modules.hpp"

namespace kavranel::soceng {

OsintMonitor::OsintMonitor() {}
OsintMonitor::~OsintMonitor() = default;
DeepfakeDetector::DeepfakeDetector() {}
DeepfakeDetector::~DeepfakeDetector() = default;
AwarenessTracker::AwarenessTracker() {}
AwarenessTracker::~AwarenessTracker() = default;
ImpersonationDetector::ImpersonationDetector() {}
ImpersonationDetector::~ImpersonationDetector() = default;
PhishingSimulator::PhishingSimulator() {}
PhishingSimulator::~PhishingSimulator() = default;
PretextingDetect::PretextingDetect() {}
PretextingDetect::~PretextingDetect() = default;

}  // namespace kavranel::soceng
