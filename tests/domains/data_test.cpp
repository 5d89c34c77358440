/*
 * Tests the data domain's modules. A shared helper checks a full-template module's settings and
 * then its blocks as built. One test shows a later module taking over a registry record of the
 * same name while both caches keep charging it. Others pin the sensitive field table, the history
 * smoothers and the window reducers, and show that alert lists are handed out as copies.
 */
#include "kavranel/data/modules.hpp"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "domain_test_support.hpp"

namespace kavranel::data {
namespace {

using namespace kavranel::domain_test;

// The shared settings, and blocks that start empty with room for their capacities, the rows'
// flag set and every pair at weight 0.
template <class M>
void expect_full(const M& m, const FullSettings& s) {
  // Settings are checked first by the shared helper; the block checks that follow are labelled
  // with the module name through SCOPED_TRACE.
  expect_full_settings(m, s);
  SCOPED_TRACE(s.module);
  // Only a lower bound on room() is required.
  m.blocks.history.read([&](const auto& h) { EXPECT_GE(h.values.room(), s.history); });
  m.blocks.records.read([](const auto& r) { EXPECT_TRUE(r.entries.empty()); });
  m.blocks.buckets.read([](const auto& b) {
    EXPECT_EQ(b.bucket_count, 6u);
    ASSERT_EQ(b.buckets.size(), 6u);
    EXPECT_GE(b.buckets[0].room(), 64u);
  });
  m.blocks.rows.read([](const auto& r) {
    EXPECT_EQ(r.capacity, 64u);
    EXPECT_TRUE(r.flag);
  });
  m.blocks.index.read([](const auto& i) {
    EXPECT_TRUE(i.weights.empty());
    EXPECT_EQ(i.default_weight, 0.0);
  });
}

// A module of another domain that registered "dlp_scanner" before.
struct EarlierDlp : kit::Module<EarlierDlp> {
  // Registers dlp_scanner at half of the DlpScanner's 8 MiB.
  static constexpr auto budget = kit::budget(kit::Component{"dlp_scanner", 4 * MiB});
  TextCache cache{100};
};

TEST(DataModules, DlpScannerReplacesAnEarlierRecordOfItsName) {
  auto reg = MemoryMetrics::create(512 * MiB);
  auto earlier = std::make_shared<EarlierDlp>();
  earlier->with_metrics(reg);
  earlier->cache.insert("k", "v", 10);
  ASSERT_EQ(component(reg, "dlp_scanner")->used, 10u);
  auto dlp = std::make_shared<DlpScanner>();
  dlp->with_metrics(reg);
  MemoryReport r = reg->report();
  ASSERT_EQ(r.components.size(), 1u);
  // The later registration leaves one record, resets its usage from 10 to 0 and takes the new 8
  // MiB budget.
  EXPECT_EQ(r.components[0], (ComponentBudget{"dlp_scanner", 8 * MiB, 0, 0, 0, 0}));
  // Both caches now charge the one record.
  earlier->cache.insert("a", "b", 5);
  dlp->cache.insert("c", "d", 7);
  // 5 + 7 = 12: after the reset, both caches add to the same record.
  EXPECT_EQ(component(reg, "dlp_scanner")->used, 12u);
}

TEST(MaskingEngine, HoldsTheThirtyEightSensitiveFieldNames) {
  // Any duplicate would shrink the set below 38.
  const std::set<std::string_view> distinct(sensitive_field_names.begin(), sensitive_field_names.end());
  EXPECT_EQ(distinct.size(), 38u);
  EXPECT_EQ(sensitive_field_names.front(), "password");
  EXPECT_EQ(sensitive_field_names[13], "credit_card");
  EXPECT_EQ(sensitive_field_names[26], "dob");
  EXPECT_EQ(sensitive_field_names.back(), "bearer");
  // Names hold only lower-case letters and underscores.
  for (std::string_view name : sensitive_field_names)
    for (char c : name) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << name;

  const MaskingEngine m;
  m.sensitive_fields.read([](const auto& set) {
    EXPECT_EQ(set.size(), 38u);
    for (const char* name : {"pass", "password", "phone", "phone_number", "token", "access_token", "bearer"})
      EXPECT_TRUE(set.contains(std::string(name))) << name;
    // Lookup is exact, so a different case, a plural or the empty string does not match.
    for (const char* name : {"Password", "PASSWORD", "passwords", "user", ""})
      EXPECT_FALSE(set.contains(std::string(name))) << name;
  });
  EXPECT_EQ(m.cache.capacities(), split_of(10000));
  EXPECT_TRUE(m.alerts().empty());
}

// The five modules of the full template with the pair-weight index, as built.
struct FullTemplateModules {
  const DataAccessController acl;
  const BackupManager backup;
  const EncryptionEngine enc;
  const IntegrityChecker integrity;
  const KeyManager keys;
};

TEST(DataModules, FullBlockSettings) {
  const FullTemplateModules modules;
  const auto& [acl, backup, enc, integrity, keys] = modules;
  // Fields left out of each designated initializer keep FullSettings' defaults, so each line names
  // only what differs.
  expect_full(acl, {.module = "Access Controller", .tiers = split_of(100000), .history = 256, .records = 50000});
  expect_full(backup, {.module = "Backup Manager", .empty_window = 100.0});
  expect_full(enc, {.module = "Encryption Engine", .empty_window = 100.0});
  expect_full(integrity, {.module = "Integrity Checker", .records = 50000});
  expect_full(keys, {.module = "Key Manager", .tiers = split_of(50000)});

  // The Access Controller folds at 0.95 / 0.05, the others at 0.9 / 0.1.
  const std::vector<double> ones{1.0, 1.0};
  double slow = 0.0, fast = 0.0;
  acl.blocks.history.read([&](const auto& h) { h.smoother(slow, ones); });
  keys.blocks.history.read([&](const auto& h) { h.smoother(fast, ones); });
  // From 0, two ones fold to 0.05 and then 0.0975 at 0.95 / 0.05, and to 0.1 and then 0.19 at 0.9
  // / 0.1.
  EXPECT_EQ(slow, 0.0975);
  EXPECT_EQ(fast, 0.19);
}

TEST(DataModules, WindowReducers) {
  const FullTemplateModules modules;
  const auto& [acl, backup, enc, integrity, keys] = modules;
  const double nan = std::nan("");
  struct Case {
    std::vector<double> values;
    double acl, backup, enc, integrity, keys;
  };
  // Backup, encryption and key rows give the share of counted values times 100: two of three, two
  // of four, none, then one of two. The NaN row gives 50, so the NaN stays in the number of
  // values. On an empty window the key manager gives 0 while backup and encryption give 100. The
  // access controller rows match the largest value, floored at 0.
  const std::vector<Case> cases{
      {{}, 0.0, 100.0, 100.0, 0.0, 0.0},
      {{0.2, 0.6, 0.9}, 0.9, 66.66666666666666, 66.66666666666666, 0.0, 66.66666666666666},
      {{0.5, 1.0, 2.5, -3.0}, 2.5, 50.0, 50.0, 0.5, 50.0},
      {{-1.0, -2.0}, 0.0, 0.0, 0.0, 0.0, 0.0},
      {{nan, 0.7}, 0.7, 50.0, 50.0, 0.0, 50.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reduce_window(acl, c.values), c.acl);
    EXPECT_EQ(reduce_window(backup, c.values), c.backup);
    EXPECT_EQ(reduce_window(enc, c.values), c.enc);
    EXPECT_EQ(reduce_window(integrity, c.values), c.integrity);
    EXPECT_EQ(reduce_window(keys, c.values), c.keys);
  }
}

TEST(DataModules, AlertListsStartEmpty) {
  const Tokenizer t;
  const DlpScanner d;
  const ClassificationEngine c;
  auto first = t.alerts();
  EXPECT_TRUE(first.empty());
  // alerts() hands back a copy, so pushing onto it leaves the module's list empty.
  first.push_back({});
  EXPECT_TRUE(t.alerts().empty());
  EXPECT_TRUE(d.alerts().empty());
  EXPECT_TRUE(c.alerts().empty());
  EXPECT_EQ(t.cache.capacities(), split_of(100000));
  EXPECT_EQ(d.cache.capacities(), split_of(50000));
}

}  // namespace
}  // namespace kavranel::data
