#include "kavranel/phishing/modules.hpp"

namespace kavranel::phishing {

LookalikeDomain::LookalikeDomain() {}
LookalikeDomain::~LookalikeDomain() = default;
LinkScanner::LinkScanner() {}
LinkScanner::~LinkScanner() = default;
QrScanner::QrScanner() {}
QrScanner::~QrScanner() = default;
VishingDetector::VishingDetector() {}
VishingDetector::~VishingDetector() = default;

}  // namespace kavranel::phishing
