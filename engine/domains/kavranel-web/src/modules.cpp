#include "kavranel/web/modules.hpp"

#include <re2/re2.h>

namespace kavranel::web {
namespace {

// Compiles with the engine's defaults; nullptr when the pattern does not compile.
std::unique_ptr<re2::RE2> compile(std::string_view pattern) {
  re2::RE2::Options options;
  options.set_log_errors(false);
  auto re = std::make_unique<re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  if (!re->ok()) return nullptr;
  return re;
}

}  // namespace

WafRule::WafRule() = default;
WafRule::WafRule(WafRule&&) noexcept = default;
WafRule& WafRule::operator=(WafRule&&) noexcept = default;
WafRule::~WafRule() = default;

std::vector<WafRule> compile_rules(std::span<const WafRuleSpec> table) {
  std::vector<WafRule> rules;
  rules.reserve(table.size());
  for (const WafRuleSpec& row : table) {
    auto re = compile(row.pattern);
    if (!re) continue;
    WafRule& rule = rules.emplace_back();
    rule.name = std::string(row.name);
    rule.regex = std::move(re);
    rule.parts.assign(row.parts.codes.begin(), row.parts.codes.begin() + row.parts.size);
    rule.id = row.id;
    rule.score = row.score;
    rule.severity = row.severity;
    rule.category = row.category;
  }
  return rules;
}

std::vector<std::unique_ptr<re2::RE2>> compile_agent_patterns(std::span<const std::string_view> table) {
  std::vector<std::unique_ptr<re2::RE2>> out;
  out.reserve(table.size());
  for (std::string_view p : table)
    if (auto re = compile(p)) out.push_back(std::move(re));
  return out;
}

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
