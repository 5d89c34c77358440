#include "kavranel/phishing/modules.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "kavranel/core/log.hpp"

namespace kavranel::phishing {

Regex compile_required(std::string_view pattern) {
  Result<Regex> compiled = compile_regex(pattern);
  if (!compiled) {
    const std::string& error = compiled.error();
    log::target("kavranel_phishing::link_scanner").error("Failed to compile link pattern '{}': {}", pattern, error);
    std::fprintf(stderr, "Link Scanner: failed to compile pattern '%.*s': %s\n", static_cast<int>(pattern.size()),
                 pattern.data(), error.c_str());
    std::abort();
  }
  return std::move(*compiled);
}

LookalikeDomain::LookalikeDomain() = default;
LookalikeDomain::~LookalikeDomain() = default;

LinkScanner::LinkScanner()
    : ip_host_re(compile_required(ip_host_pattern)),
      data_html_re(compile_required(data_html_pattern)),
      punycode_re(compile_required(punycode_pattern)),
      double_ext_re(compile_required(double_ext_pattern)),
      userinfo_re(compile_required(userinfo_pattern)),
      redirect_param_re(compile_required(redirect_param_pattern)) {}
LinkScanner::~LinkScanner() = default;

QrScanner::QrScanner() = default;
QrScanner::~QrScanner() = default;
VishingDetector::VishingDetector() = default;
VishingDetector::~VishingDetector() = default;

}  // namespace kavranel::phishing
