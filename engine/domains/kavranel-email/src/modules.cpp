#include "kavranel/email/modules.hpp"

namespace kavranel::email {

SpamFilter::SpamFilter(double threshold) : threshold(threshold) {}
SpamFilter::~SpamFilter() = default;
AttachmentScanner::AttachmentScanner() {}
AttachmentScanner::~AttachmentScanner() = default;
DkimValidator::DkimValidator() {}
DkimValidator::~DkimValidator() = default;
EmailDlp::EmailDlp() {}
EmailDlp::~EmailDlp() = default;
DmarcEnforcer::DmarcEnforcer() {}
DmarcEnforcer::~DmarcEnforcer() = default;
EmailEncrypt::EmailEncrypt() {}
EmailEncrypt::~EmailEncrypt() = default;
EmailRateLimiter::EmailRateLimiter(std::uint64_t limit, std::uint64_t period) : limit(limit), period(period) {}
EmailRateLimiter::~EmailRateLimiter() = default;
HeaderAnalyzer::HeaderAnalyzer() {}
HeaderAnalyzer::~HeaderAnalyzer() = default;
LinkAnalyzer::LinkAnalyzer() {}
LinkAnalyzer::~LinkAnalyzer() = default;
PhishingDetect::PhishingDetect() {}
PhishingDetect::~PhishingDetect() = default;
EmailQuarantine::EmailQuarantine() {}
EmailQuarantine::~EmailQuarantine() = default;
SpfChecker::SpfChecker() {}
SpfChecker::~SpfChecker() = default;

}  // namespace kavranel::email
