#include "kavranel/phishing/modules.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <re2/re2.h>

#include "kavranel/core/log.hpp"

namespace kavranel::phishing {

std::unique_ptr<re2::RE2> compile_required(std::string_view pattern) {
  re2::RE2::Options options;
  options.set_log_errors(false);
  auto re = std::make_unique<re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  if (!re->ok()) {
    const std::string error = re->error();
    log::target("kavranel_phishing::link_scanner").error("Failed to compile link pattern '{}': {}", pattern, error);
    std::fprintf(stderr, "Link Scanner: failed to compile pattern '%.*s': %s\n", static_cast<int>(pattern.size()),
                 pattern.data(), error.c_str());
    std::abort();
  }
  return re;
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
