/*
 * Registers the email security domain, key "email", adding twelve modules in order between
 * begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/email/modules.hpp"

namespace kavranel::catalogue {

void build_email(CatalogueBuilder& b) {
  b.begin_domain("email", "Email Security");
  // The double 0.7 follows the display name and is the only argument SpamFilter gets.
  b.named<email::SpamFilter>("Spam Filter", 0.7);
  b.named<email::AttachmentScanner>("Attachment Scanner");
  b.named<email::DkimValidator>("DKIM Validator");
  b.named<email::EmailDlp>("Email DLP");
  b.named<email::DmarcEnforcer>("DMARC Enforcer");
  b.named<email::EmailEncrypt>("Email Encrypt");
  // This shares the display name Rate Limiter with the API domain's ApiRateLimiter. Its two braced
  // std::uint64_t values are passed in this order.
  b.named<email::EmailRateLimiter>("Rate Limiter", std::uint64_t{100}, std::uint64_t{60});
  b.named<email::HeaderAnalyzer>("Header Analyzer");
  b.named<email::LinkAnalyzer>("Link Analyzer");
  b.named<email::PhishingDetect>("Phishing Detect");
  // This module is listed only as Quarantine, without the Email prefix that its type name has.
  b.named<email::EmailQuarantine>("Quarantine");
  b.named<email::SpfChecker>("SPF Checker");
  b.end_domain();
}

}  // namespace kavranel::catalogue
