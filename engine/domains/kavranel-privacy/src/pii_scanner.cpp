#include "kavranel/privacy/pii_scanner.hpp"

#include <utility>

#include "kavranel/core/log.hpp"

namespace kavranel::privacy {

void add_pattern(std::vector<PiiPattern>& patterns, std::string_view name, std::string_view pattern,
                 PiiClass pii_class, std::string_view category, Severity severity,
                 std::optional<std::string_view> region, double confidence, std::optional<Validator> validator) {
  Result<Regex> compiled = compile_regex(pattern, pii_max_compiled_bytes);
  if (!compiled) {
    log::target(pii_log_target).warn("Failed to compile PII regex '{}': {}", name, compiled.error());
    return;
  }
  patterns.push_back(
      PiiPattern{name, std::move(*compiled), pii_class, category, severity, region, confidence, validator});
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
