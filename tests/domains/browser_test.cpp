/*
 * Checks the fixed tables and container settings of the browser modules. ScriptAnalyzer's thirty
 * script rules are tested for size, exact row lengths, lower-case patterns and ids, severity
 * counts and a few rows picked out by index. UrlFilter's hosts, categories and TLD suffixes are
 * checked for count, form and order. The last tests compare each module's container settings and
 * show that a counting history counts pushed values, zeros included.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kavranel/browser/modules.hpp"

namespace kavranel::browser {
namespace {

using namespace kavranel::domain_test;

TEST(ScriptRules, ThirtyRulesWithStatedLengths) {
  // The length of every pattern as the table states it, in row order.
  const std::size_t lengths[] = {15, 15, 9, 10, 18, 5, 9, 12, 13, 5, 2, 19, 8, 11, 9,
                                 23, 13, 20, 15, 14, 26, 27, 24, 9, 16, 21, 12, 10, 9, 19};
  const ScriptAnalyzer analyzer;
  analyzer.rules.read([&](const std::vector<ScriptRule>& rules) {
    ASSERT_EQ(rules.size(), 30u);
    // Capacity equal to size shows the rule vector was built with no spare room.
    EXPECT_EQ(rules.capacity(), 30u);
    for (std::size_t i = 0; i < rules.size(); ++i) {
      SCOPED_TRACE(rules[i].rule_id);
      EXPECT_EQ(rules[i].pattern.size(), lengths[i]);
      // Patterns contain no upper-case letters, and rule ids use only lower-case letters, digits
      // and underscores.
      for (char c : rules[i].pattern) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c)));
      for (char c : rules[i].rule_id) EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '_' ||
                                                  std::isdigit(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(rules.front(), (ScriptRule{"document.cookie", "xss_cookie_theft", Severity::Critical}));
    EXPECT_EQ(rules.back(), (ScriptRule{"pointer-events:none", "clickjack_pointer", Severity::Medium}));
  });
}

// Checks rows picked out by index in script_rules, so reordering the table breaks this test.
TEST(ScriptRules, RowsSingledOut) {
  // Wrapped in std::string because the expected pattern is the two characters backslash and x.
  EXPECT_EQ(script_rules[10].pattern, std::string("\\x"));
  // The timer patterns end in an opening quote, so only calls that take a string literal match.
  EXPECT_EQ(script_rules[7].pattern, "settimeout(\"");
  EXPECT_EQ(script_rules[8].pattern, "setinterval(\"");
  // These three rows end in a quote and hold no closing parenthesis.
  for (std::size_t row : {20u, 21u, 22u}) {
    EXPECT_EQ(script_rules[row].pattern.back(), '"');
    EXPECT_EQ(script_rules[row].pattern.find(')'), std::string_view::npos);
  }
  // Row 3 starts with a dot and row 2 does not.
  EXPECT_EQ(script_rules[3].pattern.front(), '.');
  EXPECT_NE(script_rules[2].pattern.front(), '.');
  EXPECT_EQ(script_rules[14].rule_id, "cryptojacking_minero");
}

TEST(ScriptRules, SeverityCounts) {
  std::map<Severity, int> counts;
  for (const auto& r : script_rules) ++counts[r.severity];
  // The four counts add up to the thirty rules.
  EXPECT_EQ(counts[Severity::Critical], 4);
  EXPECT_EQ(counts[Severity::High], 10);
  EXPECT_EQ(counts[Severity::Medium], 13);
  EXPECT_EQ(counts[Severity::Low], 3);
}

TEST(UrlFilterTables, HostsCategoriesAndSuffixes) {
  const UrlFilter filter;
  filter.blocked_hosts.read([](const HashSet<std::string>& hosts) {
    EXPECT_EQ(hosts.size(), 12u);
    // Exactly two of the twelve blocked hosts begin with a dot.
    EXPECT_EQ(std::count_if(hosts.begin(), hosts.end(), [](const std::string& h) { return h.front() == '.'; }), 2);
    for (const auto& h : hosts)
      EXPECT_TRUE(std::none_of(h.begin(), h.end(), [](unsigned char c) { return std::isupper(c); })) << h;
  });
  filter.categories.read([](const std::vector<std::string>& c) {
    EXPECT_EQ(c, (std::vector<std::string>{"gambling", "adult", "malware", "phishing"}));
    EXPECT_EQ(c.capacity(), 4u);
  });
  filter.suspicious_tlds.read([](const std::vector<std::string>& t) {
    ASSERT_EQ(t.size(), 13u);
    EXPECT_EQ(t.capacity(), 13u);
    EXPECT_EQ(t.front(), ".tk");
    EXPECT_EQ(t[5], ".xyz");
    EXPECT_EQ(t.back(), ".bid");
    // Every suspicious TLD entry keeps its leading dot.
    for (const auto& s : t) EXPECT_EQ(s.front(), '.') << s;
  });
}

TEST(BrowserModules, ContainerSettings) {
  // DownloadScanner is given only its tiers, and ExtensionScanner, ScriptAnalyzer and UrlFilter
  // only history and records. The helper's defaults cover the rest.
  expect_full_settings(DownloadScanner(), {.module = "Download Scanner", .tiers = split_of(100000)});
  expect_full_settings(CookieGuard(), {.module = "Cookie Guard", .tiers = split_of(10000), .history = 64,
                                       .records = 50000, .retention = 86400});
  expect_full_settings(ExtensionScanner(), {.module = "Extension Scanner", .history = 64, .records = 50000, .retention = 604800});
  expect_full_settings(ScriptAnalyzer(), {.module = "Script Analyzer", .history = 64, .records = 50000, .retention = 86400});
  expect_full_settings(UrlFilter(), {.module = "URL Filter", .history = 64, .records = 50000, .retention = 86400});
}

// The pushed zeros count too: {0, 5, 0} gives state 3.
TEST(BrowserModules, CountingHistoriesCountValues) {
  CookieGuard guard;
  guard.blocks.history.write([](auto& h) {
    const std::uint64_t v[] = {0, 5, 0};
    h.push(v);
    EXPECT_EQ(h.state, 3u);
  });
}

}  // namespace
}  // namespace kavranel::browser
