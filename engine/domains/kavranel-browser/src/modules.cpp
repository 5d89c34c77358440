#include "kavranel/browser/modules.hpp"

namespace kavranel::browser {

DownloadScanner::DownloadScanner() {}
DownloadScanner::~DownloadScanner() = default;
CookieGuard::CookieGuard() {}
CookieGuard::~CookieGuard() = default;
ExtensionScanner::ExtensionScanner() {}
ExtensionScanner::~ExtensionScanner() = default;
ScriptAnalyzer::ScriptAnalyzer() {}
ScriptAnalyzer::~ScriptAnalyzer() = default;
UrlFilter::UrlFilter() {}
UrlFilter::~UrlFilter() = default;

}  // namespace kavranel::browser
