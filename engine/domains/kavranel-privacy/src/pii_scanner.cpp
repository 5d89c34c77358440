#include "kavranel/privacy/pii_scanner.hpp"

#include <string>

#include <re2/re2.h>

#include "kavranel/core/log.hpp"

namespace kavranel::privacy {

void RegexDeleter::operator()(re2::RE2* regex) const { delete regex; }

void add_pattern(std::vector<PiiPattern>& patterns, std::string_view name, std::string_view pattern,
                 PiiClass pii_class, std::string_view category, Severity severity,
                 std::optional<std::string_view> region, double confidence, std::optional<Validator> validator) {
  re2::RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(10 * 1024 * 1024);
  std::unique_ptr<re2::RE2, RegexDeleter> regex(new re2::RE2(std::string(pattern), options));
  if (!regex->ok()) {
    log::target(pii_log_target).warn("Failed to compile PII regex '{}': {}", name, regex->error());
    return;
  }
  patterns.push_back(PiiPattern{name, std::move(regex), pii_class, category, severity, region, confidence, validator});
}

std::vector<PiiPattern> compile_patterns(std::span<const PiiRow> rows) {
  std::vector<PiiPattern> patterns;
  patterns.reserve(rows.size());
  for (const PiiRow& row : rows)
    add_pattern(patterns, row.name, row.pattern, row.pii_class, row.category, row.severity, row.region,
                row.confidence, row.validator);
  return patterns;
}

}  // namespace kavranel::privacy
