#include "kavranel/browser/modules.hpp"

namespace kavranel::browser {
namespace {

template <class T, std::size_t N>
std::vector<T> list_of(const std::array<T, N>& table) {
  return std::vector<T>(table.begin(), table.end());
}

template <std::size_t N>
std::vector<std::string> texts_of(const std::array<std::string_view, N>& table) {
  std::vector<std::string> out;
  out.reserve(N);
  for (std::string_view t : table) out.emplace_back(t);
  return out;
}

template <std::size_t N>
HashSet<std::string> set_of(const std::array<std::string_view, N>& table) {
  HashSet<std::string> out;
  for (std::string_view t : table) out.emplace(t);
  return out;
}

}  // namespace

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
