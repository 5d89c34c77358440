/*
 * Checks the WAF engine's 37 compiled rules: their ids, their names and patterns from
 * waf_rule_table, a score derived from severity, their category codes and the request parts they
 * inspect. It also checks the pattern lengths in both tables, and that compile_rules and
 * compile_agent_patterns leave out an entry whose pattern fails to compile while keeping the
 * others in order. A parameterised suite checks individual matches, and further tests cover the
 * engine's fixed limits, other web modules' settings and reducers, and SessionProtector taking
 * over session components in a shared metrics registry.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "case_names.hpp"
#include "kavranel/web/modules.hpp"

namespace kavranel::web {
namespace {

using namespace kavranel::domain_test;

const WafEngine& waf() {
  static const WafEngine engine;
  return engine;
}

TEST(WafRules, ThirtySevenRulesInTableOrder) {
  // The ids in table order, grouped by family: SQLi 9421x0, XSS 9411x0, command injection 9321x0,
  // and so on.
  const std::uint32_t ids[] = {942100, 942110, 942120, 942130, 942140, 942150, 942160, 942170, 942180, 941100,
                               941110, 941120, 941130, 941140, 941150, 941160, 932100, 932110, 932120, 930100,
                               930110, 930120, 934100, 934110, 934120, 937100, 937110, 938100, 938110, 939100,
                               940100, 943100, 944100, 945100, 950100, 950110, 951100};
  const auto& rules = waf().rules;
  ASSERT_EQ(rules.size(), 37u);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // Traces the 1-based rule number, matching the numbering of the rule table rows.
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(rules[i].id, ids[i]);
    EXPECT_EQ(rules[i].name, waf_rule_table[i].name);
    EXPECT_EQ(rules[i].count, 0u);
    EXPECT_TRUE(rules[i].enabled);
    EXPECT_EQ(rules[i].regex.pattern(), waf_rule_table[i].pattern);
    // The expected score follows from severity alone: Critical gives 5, High gives 4, and anything
    // else gives 3.
    const std::uint32_t score = rules[i].severity == Severity::Critical ? 5 : rules[i].severity == Severity::High ? 4 : 3;
    EXPECT_EQ(rules[i].score, score);
  }
  EXPECT_EQ(rules.front().name, "SQLi: UNION-based injection");
  EXPECT_EQ(rules[30].name, "HTTP Smuggling: Conflicting Content-Length/Transfer-Encoding");
  EXPECT_EQ(rules.back().name, "Upload: Dangerous file extension");
  std::map<Severity, int> counts;
  for (const auto& r : rules) ++counts[r.severity];
  // 19 Critical, 15 High and 3 Medium add up to all 37 rules.
  EXPECT_EQ(counts[Severity::Critical], 19);
  EXPECT_EQ(counts[Severity::High], 15);
  EXPECT_EQ(counts[Severity::Medium], 3);
}

TEST(WafRules, PatternLengthsAsStated) {
  // Rules 23 and 24 hold addresses of our choosing; their lengths follow from the chosen texts.
  const std::size_t lengths[] = {30, 68, 69, 54, 54, 81, 65, 18, 43, 20, 74, 18, 24, 61, 57, 97, 87, 17, 61,
                                 44, 96, 60, 62, 92, 37, 48, 31, 74, 56, 78, 103, 18, 27, 82, 87, 91, 86};
  for (std::size_t i = 0; i < waf_rule_table.size(); ++i)
    EXPECT_EQ(waf_rule_table[i].pattern.size(), lengths[i]) << "rule " << i + 1;
  const std::size_t agent_lengths[] = {53, 54, 49, 36, 50, 62, 63};
  for (std::size_t i = 0; i < agent_pattern_table.size(); ++i)
    EXPECT_EQ(agent_pattern_table[i].size(), agent_lengths[i]) << "agent pattern " << i + 1;
  EXPECT_EQ(waf().agent_patterns.size(), 7u);
}

TEST(WafRules, CategoriesAndRequestParts) {
  struct Range {
    std::size_t first, last;
    WafCategory category;
    std::uint8_t code;
  };
  // Each range uses 1-based inclusive rule numbers. The code pins each category's underlying
  // integer value, so renumbering the enum fails here.
  const Range ranges[] = {{1, 9, WafCategory::SqlInjection, 1},         {10, 16, WafCategory::CrossSiteScripting, 0},
                          {17, 19, WafCategory::CommandInjection, 4},   {20, 21, WafCategory::PathTraversal, 3},
                          {22, 22, WafCategory::LocalFileInclusion, 7}, {23, 25, WafCategory::ServerSideRequestForgery, 5},
                          {26, 27, WafCategory::XmlExternalEntity, 8},  {28, 29, WafCategory::TemplateInjection, 9},
                          {30, 30, WafCategory::OpenRedirect, 12},      {31, 31, WafCategory::RequestSmuggling, 14},
                          {32, 32, WafCategory::HeaderInjection, 11},   {33, 33, WafCategory::LdapInjection, 10},
                          {34, 34, WafCategory::PrototypePollution, 13}, {35, 35, WafCategory::InformationLeak, 19},
                          {36, 36, WafCategory::DirectoryListing, 18},  {37, 37, WafCategory::FileUpload, 17}};
  const auto& rules = waf().rules;
  for (const auto& r : ranges)
    for (std::size_t n = r.first; n <= r.last; ++n) {
      // The index is n - 1 because the ranges are 1-based.
      EXPECT_EQ(rules[n - 1].category, r.category) << "rule " << n;
      EXPECT_EQ(static_cast<int>(rules[n - 1].category), r.code) << "rule " << n;
    }
  using Parts = std::vector<std::uint8_t>;
  EXPECT_EQ(rules[0].parts, (Parts{0, 1, 6}));
  // rules[19] is rule 20; path traversal inspects parts 0 and 6 only.
  EXPECT_EQ(rules[19].parts, (Parts{0, 6}));
  // The two XXE rules, 26 and 27, inspect only part 1.
  EXPECT_EQ(rules[25].parts, (Parts{1}));
  EXPECT_EQ(rules[26].parts, (Parts{1}));
  EXPECT_EQ(rules[29].parts, (Parts{0, 6}));
  EXPECT_EQ(rules[30].parts, (Parts{2}));
  EXPECT_EQ(rules[31].parts, (Parts{0, 6, 2}));
  EXPECT_EQ(rules[34].parts, (Parts{0}));
  EXPECT_EQ(rules[35].parts, (Parts{0}));
  EXPECT_EQ(rules[36].parts, (Parts{0, 2}));
}

TEST(WafRules, PatternThatDoesNotCompileIsLeftOut) {
  auto table = waf_rule_table;
  // Breaks rule 5 (942140) with an unclosed group so that it cannot compile.
  table[4].pattern = "(?i)(unclosed";
  const auto rules = compile_rules(table);
  ASSERT_EQ(rules.size(), 36u);
  // The dropped rule closes the gap: index 3 is still 942130, index 4 is now 942150, and the last
  // rule is unchanged.
  EXPECT_EQ(rules[3].id, 942130u);
  EXPECT_EQ(rules[4].id, 942150u);
  EXPECT_EQ(rules.back().id, 951100u);

  auto agents = agent_pattern_table;
  // Breaks the third agent pattern; the later patterns must move down by one.
  agents[2] = "(?:dirbuster";
  const auto compiled = compile_agent_patterns(agents);
  ASSERT_EQ(compiled.size(), 6u);
  EXPECT_EQ(compiled[2].pattern(), agent_pattern_table[3]);
}

struct MatchCase {
  std::size_t rule;  // 1-based
  std::string text;
  bool matches;
};

// Gives gtest a readable name for each parameter when reporting a failure.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << "rule " << c.rule << " on " << kvtest::printable(c.text); }

class WafRuleMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WafRuleMatching, PartialMatch) {
  const auto& c = GetParam();
  // matches succeeds on a match anywhere in the text. c.rule - 1 turns the 1-based rule number
  // into an index.
  EXPECT_EQ(waf().rules[c.rule - 1].regex.matches(c.text), c.matches)
      << "rule " << c.rule << " on " << c.text;
}

// Among these cases: rule 8 needs six or more hex digits, so "0x12345" fails. Rules 7 and 17 lack
// (?i), so uppercase text fails. Rule 20 needs at least two traversal steps. Rule 32 matches a
// literal backslash-r or %0d but not raw CR or LF bytes, nor %0A. In "php9x", rule 37's php[3-8]?
// can neither take the 9 nor find a word boundary before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, WafRuleMatching,
    ::testing::Values(MatchCase{1, "id=1 UNION ALL SELECT password", true}, MatchCase{1, "1 union\tselect x", true},
                      MatchCase{1, "reunion selection", false}, MatchCase{8, "v=0X1a2B3c", true},
                      MatchCase{8, "v=0x12345", false}, MatchCase{7, "/**/UNION", false},
                      MatchCase{7, "/* x */ union", true}, MatchCase{17, "a; cat /etc/passwd", true},
                      MatchCase{17, "a; CAT /etc/passwd", false}, MatchCase{18, "$(id)", true},
                      MatchCase{20, "../../etc", true}, MatchCase{20, "../etc", false},
                      MatchCase{23, "http://169.254.169.254/latest/meta-data", true},
                      MatchCase{24, "http://192.168.0.1/", true}, MatchCase{24, "http://172.15.0.1/", false},
                      MatchCase{24, "HTTPS://LOCALHOST/", true}, MatchCase{26, "<!DOCTYPE x SYSTEM \"a\">", true},
                      MatchCase{32, R"(a\rb)", true}, MatchCase{32, R"(a\nb)", true}, MatchCase{32, "a%0db", true},
                      MatchCase{32, "a%0Ab", false}, MatchCase{32, "a\rb", false}, MatchCase{32, "a\nb", false},
                      MatchCase{36, "/backup.sql", true}, MatchCase{37, "shell.php5", true},
                      MatchCase{37, "shell.php9x", false}));

TEST(WafEngineModule, FixedNumbersAndEmptyState) {
  const WafEngine& w = waf();
  // The fixed limits include a body size of 10485760 bytes (10 × 1048576, i.e. 10 MiB) and a
  // header size of 16384 bytes.
  EXPECT_EQ(w.rate_limit, 100u);
  EXPECT_EQ(w.rate_window_secs, 60u);
  EXPECT_EQ(w.max_uri_length, 8192u);
  EXPECT_EQ(w.max_body_size, 10485760u);
  EXPECT_EQ(w.max_header_size, 16384u);
  EXPECT_EQ(w.anomaly_threshold, 5u);
  EXPECT_EQ(w.paranoia_level, 3u);
  EXPECT_EQ(w.cache.capacities(), split_of(50000));
  EXPECT_TRUE(w.alerts().empty());
}

TEST(WebModules, FullModuleSettingsAndReducers) {
  // The constructor argument becomes request_limit.
  BotDetector bot(100);
  EXPECT_EQ(bot.request_limit, 100u);
  EXPECT_EQ(bot.cache.capacities(), split_of(100000));
  bot.blocks.window.write([](auto& w) {
    // An empty window reduces to 0.0. After the pair 0.7 and 0.69 is added, it reduces to 0.5.
    EXPECT_DOUBLE_EQ(w.reduce(), 0.0);
    w.add({"a", 0.7});
    w.add({"b", 0.69});
    EXPECT_DOUBLE_EQ(w.reduce(), 0.5);
  });
  bot.blocks.history.write([](auto& h) {
    EXPECT_EQ(h.capacity, 256u);
    const double v[] = {1.0};
    h.push(v);
    // A single push of 1.0 into the 256-entry history leaves the smoothed state at 0.05.
    EXPECT_DOUBLE_EQ(h.state, 0.05);
  });
  bot.blocks.records.read([](const auto& r) { EXPECT_EQ(r.max_entries, 100000u); });

  SslInspector ssl;
  ssl.blocks.window.write([](auto& w) {
    // Unlike the bot window, an empty SSL window reports 100.0.
    EXPECT_DOUBLE_EQ(w.reduce(), 100.0);
    w.add({"a", 0.2});
    w.add({"b", 0.5});
    w.add({"c", 0.8});
    // An exact comparison, not a tolerance check: the literal must equal the computed double bit
    // for bit.
    EXPECT_EQ(w.reduce(), 33.33333333333333);
  });
  ssl.blocks.records.read([](const auto& r) { EXPECT_EQ(r.max_entries, 50000u); });
  EXPECT_EQ(ssl.cache.capacities(), split_of(50000));

  SessionProtector sessions;
  sessions.blocks.window.read([](const auto& w) { EXPECT_DOUBLE_EQ(w.reduce(), 0.0); });
  sessions.blocks.records.read([](const auto& r) {
    EXPECT_EQ(r.max_entries, 100000u);
    // An empty retention means session records are never dropped by age.
    EXPECT_FALSE(r.retention);
  });
  EXPECT_EQ(ContentScanner().cache.capacities(), split_of(50000));
}

TEST(WebModules, SessionProtectorReplacesTheIdentitySessionRecords) {
  // The registry allows 512 MiB in total across all components.
  auto registry = MemoryMetrics::create(512 * MiB);
  // The identity domain's Session Manager registered these first.
  registry->register_component("session_cache", 8 * MiB);
  registry->register_component("session_audit", 256 * KiB);
  (void)registry->record_allocation("session_cache", 64);
  auto sessions = std::make_shared<SessionProtector>();
  // Registering with the shared registry takes over the session_cache and session_audit names
  // already present.
  sessions->with_metrics(registry);
  // session_cache keeps its 8 MiB budget (8388608 bytes), and its used count drops from 64 to 0.
  EXPECT_EQ(component(registry, "session_cache")->budget, 8388608u);
  EXPECT_EQ(component(registry, "session_cache")->used, 0u);
  // session_audit grows from 256 KiB to 2097152 bytes, which is 2 MiB.
  EXPECT_EQ(component(registry, "session_audit")->budget, 2097152u);
  // SessionProtector's cache now carries the name of the component it took over.
  EXPECT_EQ(sessions->cache.name(), "session_cache");
}

}  // namespace
}  // namespace kavranel::web
