#pragma once
// The Web App Security domain.

#include <cstdint>
#include <optional>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::web {

class WafEngine : public kit::Module<WafEngine> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"waf_engine", 4 * MiB});
  WafEngine();
  ~WafEngine();

  // state: pending
};

class BotDetector : public kit::Module<BotDetector> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"bot_cache", 4 * MiB}, kit::Component{"bot_audit", 2 * MiB});
  explicit BotDetector(std::uint64_t request_limit);
  ~BotDetector();

  // state: pending
  std::uint64_t request_limit;
};

class ContentScanner : public kit::Module<ContentScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"content_scanner", 2 * MiB});
  ContentScanner();
  ~ContentScanner();

  // state: pending
};

class SessionProtector : public kit::Module<SessionProtector> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"session_cache", 8 * MiB}, kit::Component{"session_audit", 2 * MiB});
  SessionProtector();
  ~SessionProtector();

  // state: pending
};

class SslInspector : public kit::Module<SslInspector> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"ssl_cache", 4 * MiB}, kit::Component{"ssl_audit", 1 * MiB});
  SslInspector();
  ~SslInspector();

  // state: pending
};

}  // namespace kavranel::web
