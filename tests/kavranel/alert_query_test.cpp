/*
 * Exercises the engine's alert query over a catalogue of three modules in two domains. get_alerts
 * gathers every module's alerts, one rich record type being converted to the common form, and
 * sorts them newest first. Equal timestamps keep the order in which they were gathered: by domain,
 * by module within a domain, then by push order. Only the newest 500 are kept, and the critical
 * and high counts cover only those kept. The query leaves the modules' lists untouched and runs
 * alongside a module that is still recording.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "kavranel/backend.hpp"
#include "kavranel/core/module.hpp"

namespace kavranel {
namespace {

// A richer record with its own severity scale, as some domains keep.
enum class TestSeverity { Info, Low, Medium, High, Critical };
std::string_view severity_text(TestSeverity s) {
  // The array is indexed by the enum's value, so its order must match the enum's order.
  constexpr std::string_view names[] = {"Info", "Low", "Medium", "High", "Critical"};
  return names[static_cast<int>(s)];
}
struct RichAlert {
  std::string component, title, details;
  std::int64_t timestamp = 0;
  TestSeverity severity = TestSeverity::Info;
  std::optional<std::string> extra;
};

struct PlainModule : kit::Module<PlainModule> {};
struct RichModule : kit::Module<RichModule, RichAlert> {};

// A plain alert with component "comp", empty details, and the given time, severity and title.
ModuleAlert at(std::int64_t t, Severity s, std::string title = "") { return {"comp", std::move(title), "", t, s}; }

struct Fixture {
  PlainModule* first = nullptr;
  PlainModule* second = nullptr;
  RichModule* rich = nullptr;
  std::unique_ptr<KavranelBackend> engine;

  // named() hands back each module inside the build callback, so the fixture keeps pointers to
  // them and can push alerts after the engine is built.
  Fixture() {
    engine = std::make_unique<KavranelBackend>(
        [this](CatalogueBuilder& b) {
          b.begin_domain("endpoint", "Endpoint Protection");
          rich = &b.named<RichModule>("Rich");
          b.end_domain();
          b.begin_domain("threat_intel", "Threat Intelligence");
          first = &b.named<PlainModule>("First");
          second = &b.named<PlainModule>("Second");
          b.end_domain();
        },
        BackendSeams{});
  }
};

TEST(AlertQuery, EmptyCatalogueGivesTheEmptySummary) {
  Fixture f;
  EXPECT_EQ(to_json(f.engine->get_alerts()), R"({"alerts":[],"total":0,"critical":0,"high":0})");
}

TEST(AlertQuery, ConversionAndJsonForm) {
  Fixture f;
  // The severity becomes its text, the domain comes from begin_domain's id, and the extra field
  // does not appear in the JSON.
  f.rich->alert_list().push({"", "", "", 0, TestSeverity::High, "dropped"});
  EXPECT_EQ(to_json(f.engine->get_alerts()),
            R"({"alerts":[{"timestamp":0,"severity":"High","domain":"endpoint","component":"","title":"","details":""}],"total":1,"critical":0,"high":1})");
}

TEST(AlertQuery, NewestFirstAndStableForEqualTimestamps) {
  Fixture f;
  f.rich->alert_list().push({"c", "rich", "", 5, TestSeverity::Info, std::nullopt});
  f.first->alert_list().push(at(5, Severity::Low, "first-a"));
  f.first->alert_list().push(at(5, Severity::Low, "first-b"));
  f.second->alert_list().push(at(5, Severity::Low, "second"));
  f.second->alert_list().push(at(-1, Severity::Low, "negative"));
  f.first->alert_list().push(at(9, Severity::Low, "newest"));
  const AlertSummary s = f.engine->get_alerts();
  std::vector<std::string> titles;
  for (const auto& a : s.alerts) titles.push_back(a.title);
  // Time 9 comes first. The four at time 5 follow in gathering order: the endpoint domain's
  // module, then First's two alerts in push order, then Second. Time -1 comes last.
  EXPECT_EQ(titles, (std::vector<std::string>{"newest", "rich", "first-a", "first-b", "second", "negative"}));
  EXPECT_EQ(s.alerts[1].domain, "endpoint");
  EXPECT_EQ(s.alerts[1].severity, "Info");
  EXPECT_EQ(s.alerts[2].domain, "threat_intel");
}

TEST(AlertQuery, KeepsTheNewest500AndCountsOnlyThoseKept) {
  Fixture f;
  f.first->alert_list().push(at(0, Severity::Critical, "oldest, dropped"));
  // Timestamps 1 to 500 are kept, and the odd ones, 250 of them, are High. The critical alert at
  // time 0 falls outside the 500, so it is counted nowhere.
  for (int i = 1; i <= 500; ++i) f.second->alert_list().push(at(i, i % 2 ? Severity::High : Severity::Medium));
  const AlertSummary s = f.engine->get_alerts();
  EXPECT_EQ(s.total, 500u);
  EXPECT_EQ(s.alerts.front().timestamp, 500);
  EXPECT_EQ(s.alerts.back().timestamp, 1);
  EXPECT_EQ(s.critical, 0u);
  EXPECT_EQ(s.high, 250u);
}

TEST(AlertQuery, TiesAtTheCutKeepTheEarlierGathered) {
  Fixture f;
  for (int i = 0; i < 300; ++i) f.first->alert_list().push(at(7, Severity::Low, "first"));
  for (int i = 0; i < 300; ++i) f.second->alert_list().push(at(7, Severity::Low, "second"));
  const AlertSummary s = f.engine->get_alerts();
  ASSERT_EQ(s.alerts.size(), 500u);
  // All 600 alerts share one time, so the cut keeps First's 300 and Second's first 200: index 299
  // is First's last and index 300 is Second's first.
  EXPECT_EQ(s.alerts[299].title, "first");
  EXPECT_EQ(s.alerts[300].title, "second");
}

TEST(AlertQuery, SeverityCountsCompareWholeTexts) {
  Fixture f;
  f.rich->alert_list().push({"", "", "", 1, TestSeverity::Critical, {}});
  f.rich->alert_list().push({"", "", "", 1, TestSeverity::Info, {}});
  f.first->alert_list().push(at(1, Severity::Critical));
  f.first->alert_list().push(at(1, Severity::High));
  f.first->alert_list().push(at(1, Severity::Medium));
  const AlertSummary s = f.engine->get_alerts();
  EXPECT_EQ(s.total, 5u);
  // Critical counts from both record types, 2 here, while Medium and Info count toward neither
  // number.
  EXPECT_EQ(s.critical, 2u);
  EXPECT_EQ(s.high, 1u);
}

TEST(AlertQuery, SourcesLeaveModulesUnchanged) {
  Fixture f;
  f.first->alert_list().push(at(3, Severity::Low, "x"));
  const auto a = f.engine->get_alerts();
  const auto b = f.engine->get_alerts();
  EXPECT_EQ(a.alerts, b.alerts);
  // Two queries return equal results and the module still holds its one alert.
  EXPECT_EQ(f.first->alerts().size(), 1u);
}

TEST(AlertQuery, ConcurrentQueriesWhileAModuleRecords) {
  Fixture f;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // Every alert pushed is High, so any snapshot a reader takes must have high equal to total and
    // no more than 500 alerts.
    for (int i = 0; i < 2000; ++i) f.first->alert_list().push(at(i, Severity::High));
    stop = true;
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&] {
      while (!stop) {
        const AlertSummary s = f.engine->get_alerts();
        ASSERT_LE(s.total, 500u);
        ASSERT_EQ(s.high, s.total);
      }
    });
  writer.join();
  for (auto& t : readers) t.join();
  EXPECT_EQ(f.engine->get_alerts().total, 500u);
}

}  // namespace
}  // namespace kavranel
