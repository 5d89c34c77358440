#pragma once
// The Email Security domain.

#include <cstdint>
#include <optional>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::email {

struct EmailAlert {
  std::string component;
  std::string title;
  std::string details;
  std::optional<std::string> extra_text_1;
  std::optional<std::string> extra_text_2;
  std::int64_t timestamp = 0;  // Unix seconds
  Severity severity = Severity::Low;

  friend bool operator==(const EmailAlert&, const EmailAlert&) = default;
};

class SpamFilter : public kit::Module<SpamFilter, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"spam_cache", 4 * MiB}, kit::Component{"spam_audit", 128 * KiB});
  explicit SpamFilter(double threshold);
  ~SpamFilter();

  // state: pending
  double threshold;
};

class AttachmentScanner : public kit::Module<AttachmentScanner, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"att_scan_cache", 4 * MiB}, kit::Component{"att_scan_audit", 512 * KiB});
  AttachmentScanner();
  ~AttachmentScanner();

  // state: pending
};

class DkimValidator : public kit::Module<DkimValidator, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dkim_validator", 2 * MiB});
  DkimValidator();
  ~DkimValidator();

  // state: pending
};

class EmailDlp : public kit::Module<EmailDlp, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dlp_scanner", 4 * MiB});
  EmailDlp();
  ~EmailDlp();

  // state: pending
};

class DmarcEnforcer : public kit::Module<DmarcEnforcer, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dmarc_enforcer", 2 * MiB});
  DmarcEnforcer();
  ~DmarcEnforcer();

  // state: pending
};

class EmailEncrypt : public kit::Module<EmailEncrypt, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"email_encrypt", 2 * MiB});
  EmailEncrypt();
  ~EmailEncrypt();

  // state: pending
};

class EmailRateLimiter : public kit::Module<EmailRateLimiter, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"email_rl_cache", 2 * MiB}, kit::Component{"email_rl_audit", 512 * KiB});
  EmailRateLimiter(std::uint64_t limit, std::uint64_t period);
  ~EmailRateLimiter();

  // state: pending
  std::uint64_t limit;
  std::uint64_t period;
};

class HeaderAnalyzer : public kit::Module<HeaderAnalyzer, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"header_analyzer", 2 * MiB});
  HeaderAnalyzer();
  ~HeaderAnalyzer();

  // state: pending
};

class LinkAnalyzer : public kit::Module<LinkAnalyzer, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"link_cache", 4 * MiB}, kit::Component{"link_audit", 512 * KiB});
  LinkAnalyzer();
  ~LinkAnalyzer();

  // state: pending
};

class PhishingDetect : public kit::Module<PhishingDetect, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"phish_cache", 4 * MiB}, kit::Component{"phish_audit", 512 * KiB});
  PhishingDetect();
  ~PhishingDetect();

  // state: pending
};

class EmailQuarantine : public kit::Module<EmailQuarantine, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"q_cache", 8 * MiB}, kit::Component{"q_audit", 512 * KiB});
  EmailQuarantine();
  ~EmailQuarantine();

  // state: pending
};

class SpfChecker : public kit::Module<SpfChecker, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"spf_cache", 2 * MiB}, kit::Component{"spf_audit", 2 * MiB});
  SpfChecker();
  ~SpfChecker();

  // state: pending
};

}  // namespace kavranel::email
