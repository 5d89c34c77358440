/*
 * Registers the browser security domain, key "browser": five modules, each added through named
 * with only its display name, inside the begin_domain and end_domain pair.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/browser/modules.hpp"

namespace kavranel::catalogue {

void build_browser(CatalogueBuilder& b) {
  b.begin_domain("browser", "Browser Security");
  b.named<browser::DownloadScanner>("Download Scanner");
  b.named<browser::CookieGuard>("Cookie Guard");
  b.named<browser::ExtensionScanner>("Extension Scanner");
  b.named<browser::ScriptAnalyzer>("Script Analyzer");
  b.named<browser::UrlFilter>("URL Filter");
  b.end_domain();
}

}  // namespace kavranel::catalogue
