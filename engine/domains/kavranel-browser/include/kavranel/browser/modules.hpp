#pragma once
// The Browser Security domain.

#include <cstdint>
#include <optional>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::browser {

class DownloadScanner : public kit::Module<DownloadScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dl_cache", 4 * MiB}, kit::Component{"dl_audit", 1 * MiB});
  DownloadScanner();
  ~DownloadScanner();

  // state: pending
};

class CookieGuard : public kit::Module<CookieGuard> {
 public:
  CookieGuard();
  ~CookieGuard();

  // state: pending
};

class ExtensionScanner : public kit::Module<ExtensionScanner> {
 public:
  ExtensionScanner();
  ~ExtensionScanner();

  // state: pending
};

class ScriptAnalyzer : public kit::Module<ScriptAnalyzer> {
 public:
  ScriptAnalyzer();
  ~ScriptAnalyzer();

  // state: pending
};

class UrlFilter : public kit::Module<UrlFilter> {
 public:
  UrlFilter();
  ~UrlFilter();

  // state: pending
};

}  // namespace kavranel::browser
