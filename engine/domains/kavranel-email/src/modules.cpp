/*
 * Defines the e-mail modules' constructors and destructors; only three constructors do work, and
 * the rest are defaulted and rely on the header's member initializers.
 */
#include "kavranel/email/modules.hpp"

#include "kavranel/core/tables.hpp"

namespace kavranel::email {

// texts_of copies the spam phrases into the module's own list; threshold is kept as given.
SpamFilter::SpamFilter(double threshold) : phrases(texts_of(spam_phrases)), threshold(threshold) {}
SpamFilter::~SpamFilter() = default;
// set_of builds the extensions set from the twenty table entries.
AttachmentScanner::AttachmentScanner() : extensions(set_of(dangerous_extensions)) {}
AttachmentScanner::~AttachmentScanner() = default;
DkimValidator::DkimValidator() = default;
DkimValidator::~DkimValidator() = default;
EmailDlp::EmailDlp() = default;
EmailDlp::~EmailDlp() = default;
DmarcEnforcer::DmarcEnforcer() = default;
DmarcEnforcer::~DmarcEnforcer() = default;
EmailEncrypt::EmailEncrypt() = default;
EmailEncrypt::~EmailEncrypt() = default;
// Both values are stored as given, with no range check.
EmailRateLimiter::EmailRateLimiter(std::uint64_t limit, std::uint64_t period) : limit(limit), period(period) {}
EmailRateLimiter::~EmailRateLimiter() = default;
HeaderAnalyzer::HeaderAnalyzer() = default;
HeaderAnalyzer::~HeaderAnalyzer() = default;
LinkAnalyzer::LinkAnalyzer() = default;
LinkAnalyzer::~LinkAnalyzer() = default;
PhishingDetect::PhishingDetect() = default;
PhishingDetect::~PhishingDetect() = default;
EmailQuarantine::EmailQuarantine() = default;
EmailQuarantine::~EmailQuarantine() = default;
SpfChecker::SpfChecker() = default;
SpfChecker::~SpfChecker() = default;

}  // namespace kavranel::email
