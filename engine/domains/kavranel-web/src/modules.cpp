/*
 * Compiles the constant rule and agent tables into the runtime lists WafEngine holds, and defines
 * the five web modules' constructors and destructors; only WafEngine's and BotDetector's
 * constructors do work.
 */
#include "kavranel/web/modules.hpp"

namespace kavranel::web {

std::vector<WafRule> compile_rules(std::span<const WafRuleSpec> table) {
  std::vector<WafRule> rules;
  // Sized for every row; a skipped row leaves the result shorter, with each later rule one index
  // earlier than its row.
  rules.reserve(table.size());
  for (const WafRuleSpec& row : table) {
    Result<Regex> compiled = compile_regex(row.pattern);
    if (!compiled) continue;
    // Designated initializers must follow WafRule's declaration order, so adding or moving a field
    // means reordering this list.
    rules.push_back(WafRule{.name = std::string(row.name),
                            .regex = std::move(*compiled),
                            .parts = {row.parts.codes.begin(), row.parts.codes.begin() + row.parts.size},
                            .id = row.id,
                            .score = row.score,
                            .severity = row.severity,
                            .category = row.category});
  }
  return rules;
}

std::vector<Regex> compile_agent_patterns(std::span<const std::string_view> table) {
  std::vector<Regex> out;
  out.reserve(table.size());
  for (std::string_view p : table)
    if (Result<Regex> compiled = compile_regex(p)) out.push_back(std::move(*compiled));
  return out;
}

// Each engine compiles both tables anew when it is constructed.
WafEngine::WafEngine() : rules(compile_rules(waf_rule_table)), agent_patterns(compile_agent_patterns(agent_pattern_table)) {}
WafEngine::~WafEngine() = default;
BotDetector::BotDetector(std::uint64_t request_limit) : request_limit(request_limit) {}
BotDetector::~BotDetector() = default;
ContentScanner::ContentScanner() = default;
ContentScanner::~ContentScanner() = default;
SessionProtector::SessionProtector() = default;
SessionProtector::~SessionProtector() = default;
SslInspector::SslInspector() = default;
SslInspector::~SslInspector() = default;

}  // namespace kavranel::web
