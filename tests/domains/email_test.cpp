/*
 * Tests the email domain's modules as they are constructed. The fixed tables are checked: spam and
 * lure phrases, dangerous attachment extensions, link patterns and DLP rules. Further tests cover
 * stored constructor arguments and limits, block settings through expect_blocks, and what the
 * history folds and windows produce. The last ones check cache tier splits, what happens when a
 * second registration takes over a registry record, and how alerts are copied and converted.
 * expect_blocks builds on the shared expect_full_settings, so a change to FullSettings defaults
 * moves every call here that leaves a field unset.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "../../src/kavranel/include/kavranel/alert.hpp"
#include "kavranel/email/modules.hpp"

namespace kavranel::email {
namespace {

using namespace kavranel::domain_test;

// The shared settings, and blocks that start empty with room for their capacities.
template <class M>
void expect_blocks(const M& m, const FullSettings& s) {
  // No call here passes tiers, so only the window, history and records settings are compared. The
  // trace set just after this labels the emptiness checks that follow, since expect_full_settings
  // opens and closes its own.
  expect_full_settings(m, s);
  SCOPED_TRACE(s.module);
  const auto& blocks = m.blocks;
  blocks.window.read([&](const auto& w) { EXPECT_TRUE(w.samples.empty()); });
  blocks.history.read([&](const auto& h) {
    // Room equal to the capacity shows that nothing has been pushed, and a state of 0 is the
    // fold's starting value.
    EXPECT_EQ(h.values.room(), s.history);
    EXPECT_EQ(h.state, 0);
  });
  blocks.buckets.read([&](const auto& b) {
    EXPECT_EQ(b.bucket_count, 6u);
    // ASSERT rather than EXPECT, because the next line indexes the first bucket. Only that
    // bucket's room is checked.
    ASSERT_EQ(b.buckets.size(), 6u);
    EXPECT_EQ(b.buckets[0].room(), 64u);
  });
  blocks.rows.read([&](const RowTable& r) { EXPECT_EQ(r.capacity, 64u); });
}

TEST(EmailTables, SpamAndLurePhrasesInOrder) {
  const SpamFilter spam(0.7);
  spam.phrases.read([](const std::vector<std::string>& p) {
    ASSERT_EQ(p.size(), 14u);
    EXPECT_EQ(p.front(), "buy now");
    EXPECT_EQ(p[7], "nigerian prince");
    EXPECT_EQ(p.back(), "lottery");
    // Each phrase is checked character by character to hold no upper-case letter.
    for (const auto& s : p) EXPECT_TRUE(std::none_of(s.begin(), s.end(), ::isupper)) << s;
  });
  // Unlike SpamFilter's list, which is read under its lock through read(), the lure phrases are a
  // static member indexed directly.
  ASSERT_EQ(PhishingDetect::phrases.size(), 10u);
  EXPECT_EQ(PhishingDetect::phrases.front(), "verify your account");
  EXPECT_EQ(PhishingDetect::phrases[6], "update your payment");
  EXPECT_EQ(PhishingDetect::phrases.back(), "action required");
}

TEST(EmailTables, DangerousExtensionsAreTwentyDistinctBareNames) {
  const AttachmentScanner scanner;
  scanner.extensions.read([](const HashSet<std::string>& ext) {
    EXPECT_EQ(ext.size(), 20u);
    EXPECT_TRUE(ext.contains("js"));
    EXPECT_TRUE(ext.contains("jse"));
    EXPECT_TRUE(ext.contains("ps1"));
    EXPECT_TRUE(ext.contains("lnk"));
    // Extensions are stored without a leading dot, whereas the endpoint detector's extensions keep
    // theirs.
    for (const auto& e : ext) EXPECT_NE(e.front(), '.') << e;
  });
  EXPECT_EQ(scanner.max_size, 26214400u);
}

TEST(EmailTables, LinkPatternsHaveStatedLengths) {
  ASSERT_EQ(LinkAnalyzer::patterns.size(), 5u);
  // The first two patterns are pinned only by length; the other three are compared as whole texts.
  EXPECT_EQ(LinkAnalyzer::patterns[0].size(), 6u);
  EXPECT_EQ(LinkAnalyzer::patterns[1].size(), 11u);
  EXPECT_EQ(LinkAnalyzer::patterns[2], "data:text/html");
  EXPECT_EQ(LinkAnalyzer::patterns[3], "javascript:");
  EXPECT_EQ(LinkAnalyzer::patterns[4], "@");
}

TEST(EmailTables, DlpRulesKeepTheirTextsAndSeverities) {
  struct Row {
    std::string_view name;
    std::size_t length;
    Severity severity;
  };
  // Lengths counted by hand: the backslashes are characters of the patterns.
  const Row expected[] = {
      {"Credit Card", 35, Severity::Critical}, {"SSN", 17, Severity::Critical},
      {"API Key", 11, Severity::High},         {"Password", 8, Severity::High},
      {"Private Key", 18, Severity::Critical}, {"AWS Access Key", 4, Severity::Critical},
      {"Bank Account", 15, Severity::High},
  };
  // Rules are compared by position, so reordering the table fails even when each rule's name,
  // length and severity are unchanged.
  ASSERT_EQ(EmailDlp::rules.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(EmailDlp::rules[i].name, expected[i].name);
    EXPECT_EQ(EmailDlp::rules[i].pattern.size(), expected[i].length);
    EXPECT_EQ(EmailDlp::rules[i].severity, expected[i].severity);
  }
  // The literal "\\d" is two characters, a backslash and a d, which is also why the hand-counted
  // lengths include the backslashes.
  EXPECT_EQ(EmailDlp::rules[0].pattern.substr(0, 2), "\\d");
  EXPECT_EQ(EmailDlp::rules[1].pattern, "\\d{3}-\\d{2}-\\d{4}");
}

TEST(EmailModules, StoredArgumentsAndLimits) {
  const SpamFilter spam(0.7);
  // Exact equality holds because the stored value comes from the same literal.
  EXPECT_EQ(spam.threshold, 0.7);
  const EmailRateLimiter rl(100, 60);
  EXPECT_EQ(rl.limit, 100u);
  EXPECT_EQ(rl.period, 60u);
  EXPECT_EQ(DkimValidator().limit, 5000u);
  EXPECT_EQ(DmarcEnforcer().limit, 5000u);
  EXPECT_EQ(EmailDlp().limit, 10000u);
  EXPECT_EQ(EmailEncrypt().limit, 5000u);
  EXPECT_EQ(HeaderAnalyzer().limit, 5000u);
  EXPECT_EQ(EmailQuarantine().limit, 50000u);
}

TEST(EmailModules, FullContainerSettings) {
  // Spam Filter overrides history, records and retention, and SPF Checker overrides window and
  // records. Every other field takes the FullSettings defaults: window 4096, empty window 0.0,
  // history 128, records 10000 and no retention.
  expect_blocks(SpamFilter(0.7), {.module = "Spam Filter", .history = 64, .records = 100000, .retention = 86400});
  expect_blocks(AttachmentScanner(), {.module = "Attachment Scanner"});
  expect_blocks(EmailRateLimiter(100, 60), {.module = "Rate Limiter"});
  expect_blocks(LinkAnalyzer(), {.module = "Link Analyzer"});
  expect_blocks(PhishingDetect(), {.module = "Phishing Detect"});
  expect_blocks(EmailQuarantine(), {.module = "Quarantine"});
  expect_blocks(SpfChecker(), {.module = "SPF Checker", .window = 2048, .records = 50000});
}

TEST(EmailModules, WindowsAndFoldsBehaveAsConfigured) {
  // Spam Filter counts values; the others fold with an average.
  SpamFilter spam(0.7);
  spam.blocks.history.write([](auto& h) {
    const std::uint64_t v[] = {7, 0, 9};
    h.push(v);
    // The pushed values 7, 0 and 9 give a state of 3, so the zero counts like any other value.
    EXPECT_EQ(h.state, 3u);
  });
  spam.blocks.window.write([](auto& w) {
    w.add({"a", 0.0});
    w.add({"b", 2.0});
    EXPECT_DOUBLE_EQ(w.reduce(), 50.0);
  });
  SpfChecker spf;
  spf.blocks.history.write([](auto& h) {
    const double v[] = {1.0};
    h.push(v);
    // From a state of 0, one push of 1.0 moves the state only to 0.05, so a push folds into the
    // state rather than replacing it.
    EXPECT_DOUBLE_EQ(h.state, 0.05);
  });
  spf.blocks.window.write([](auto& w) {
    w.add({"a", 1.0});
    w.add({"b", 0.99});
    // The result 0.5 is not the mean of 1.0 and 0.99 (0.995), so this window's reducer is not a
    // plain average. Quarantine's window below does give the mean, 2.5 from 1.0 and 4.0.
    EXPECT_DOUBLE_EQ(w.reduce(), 0.5);
  });
  EmailQuarantine q;
  q.blocks.window.write([](auto& w) {
    w.add({"a", 1.0});
    w.add({"b", 4.0});
    EXPECT_DOUBLE_EQ(w.reduce(), 2.5);
  });
}

TEST(EmailModules, CacheCapacitiesSplitIntoTiers) {
  // From the support table, 100000 splits into 38196 hot, 23606 warm and 38198 cold, and 50000
  // splits into 19098, 11803 and 19099.
  EXPECT_EQ(SpamFilter(0.7).cache.capacities(), split_of(100000));
  EXPECT_EQ(DkimValidator().cache.capacities(), split_of(50000));
  EXPECT_EQ(SpfChecker().cache.capacities(), split_of(50000));
}

TEST(EmailModules, LaterRegistrationOfDlpScannerReplacesTheRecord) {
  auto registry = MemoryMetrics::create(512 * MiB);
  auto dlp = registered<EmailDlp>(registry);
  // The 100 bytes show up under "dlp_scanner", which shows that the email DLP's cache reports
  // under that name.
  dlp->cache.insert("k", "v", 100);
  EXPECT_EQ(component(registry, "dlp_scanner")->used, 100u);
  // Registering the same name again replaces the record: the budget becomes 8 MiB and used falls
  // back to 0, even though the cache still holds its entry and keeps its name.
  registry->register_component("dlp_scanner", 8 * MiB);  // the data domain's scanner
  const auto record = component(registry, "dlp_scanner");
  EXPECT_EQ(record->budget, 8 * MiB);
  EXPECT_EQ(record->used, 0u);
  EXPECT_EQ(dlp->cache.name(), "dlp_scanner");
}

TEST(EmailAlerts, FreshListsAreEmptyAndIndependent) {
  EmailQuarantine q;
  // alerts() hands back a copy, so pushing onto it leaves the module's own list empty.
  auto first = q.alerts();
  EXPECT_TRUE(first.empty());
  first.push_back({});
  EXPECT_TRUE(q.alerts().empty());
}

TEST(EmailAlerts, ConversionDropsTheOptionalTexts) {
  HeaderAnalyzer h;
  // alert_list() is the module's mutable list; alerts() copies it, extra texts included.
  h.alert_list().push(EmailAlert{"hdr", "Spoofed sender", "Return-Path differs", "extra one", "extra two", 1700000000,
                                 Severity::High});
  auto records = h.alerts();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].extra_text_1, "extra one");
  // Conversion keeps the timestamp, the severity as text, the given domain, the source, the title
  // and the description. The two extra texts are not carried over.
  const Alert a = to_alert(std::move(records[0]), "email");
  EXPECT_EQ(a, (Alert{1700000000, "High", "email", "hdr", "Spoofed sender", "Return-Path differs"}));
}

}  // namespace
}  // namespace kavranel::email
