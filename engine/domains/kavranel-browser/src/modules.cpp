/*
 * Defines the browser modules' constructors and destructors. ScriptAnalyzer and UrlFilter fill
 * their rule, host, category and domain members from the header tables through helpers in
 * tables.hpp. The rest are defaulted.
 */
#include "kavranel/browser/modules.hpp"

#include "kavranel/core/tables.hpp"

namespace kavranel::browser {

DownloadScanner::DownloadScanner() = default;
DownloadScanner::~DownloadScanner() = default;
CookieGuard::CookieGuard() = default;
CookieGuard::~CookieGuard() = default;
ExtensionScanner::ExtensionScanner() = default;
ExtensionScanner::~ExtensionScanner() = default;
ScriptAnalyzer::ScriptAnalyzer() : rules(list_of(script_rules)) {}
ScriptAnalyzer::~ScriptAnalyzer() = default;
UrlFilter::UrlFilter()
    : blocked_hosts(set_of(blocked_host_table)),
      categories(texts_of(category_table)),
      suspicious_tlds(texts_of(suspicious_tld_table)) {}
UrlFilter::~UrlFilter() = default;

}  // namespace kavranel::browser
