/*
 * Tests what each endpoint module holds once it is constructed. This covers its cache tier split,
 * the ransomware detector's tables and limits, the integrity modules' lists, and the settings of
 * the bucket, records, history and window blocks. ScreenLock takes its start time from a clock
 * passed to its constructor, so fixed clocks test how time points round to seconds. Alerts are
 * checked for five severity levels, deep copies and conversion to the shared Alert. The last test
 * compares the addresses of a module's blocks to see which order they are declared in.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "../../src/kavranel/include/kavranel/alert.hpp"
#include "kavranel/endpoint/modules.hpp"

namespace kavranel::endpoint {
namespace {

using namespace kavranel::domain_test;

using namespace std::chrono;
TEST(Endpoint, CachesSplitTheirCapacities) {
  EXPECT_EQ(cache_tiers<UsbGuard>(), split_of(10000));
  EXPECT_EQ(cache_tiers<RansomwareDetector>(), split_of(50000));
  EXPECT_EQ(cache_tiers<ClipboardMonitor>(), split_of(1000));
  EXPECT_EQ(cache_tiers<FileIntegrity>(), split_of(100000));
  EXPECT_EQ(cache_tiers<KernelMonitor>(), split_of(10000));
  EXPECT_EQ(cache_tiers<LoginMonitor>(), split_of(50000));
  EXPECT_EQ(cache_tiers<PrivilegeMonitor>(), split_of(50000));
  EXPECT_EQ(cache_tiers<ProcessMonitor>(), split_of(50000));
  EXPECT_EQ(cache_tiers<RegistryMonitor>(), split_of(50000));
  EXPECT_EQ(cache_tiers<ScheduledTasks>(), split_of(10000));
  // The arguments are typed explicitly because cache_tiers deduces its parameter types from them
  // and passes them on by value to the constructor.
  EXPECT_EQ(cache_tiers<ScreenLock>(std::int64_t{300}), split_of(1000));
  EXPECT_EQ(cache_tiers<AppControl>(std::uint8_t{0}), split_of(50000));
}

TEST(Endpoint, RansomwareTables) {
  RansomwareDetector m;
  // The raw list keeps both ".krab" rows, while the detector's set, below, holds one.
  EXPECT_EQ(ransomware_extensions.size(), 129u);
  EXPECT_EQ(std::count(ransomware_extensions.begin(), ransomware_extensions.end(), ".krab"), 2);
  EXPECT_EQ(m.extensions.size(), 128u);
  for (const char* e : {".krab", ".ryk", ".RYK", ".conti", ".CONTI", ".key.hive", ".zeppelin", ".encrypted"})
    EXPECT_TRUE(m.extensions.contains(e)) << e;
  // Lookup is case-sensitive: ".Krab" is absent although ".krab" is present.
  EXPECT_FALSE(m.extensions.contains(".Krab"));

  ASSERT_EQ(m.note_names.size(), 47u);
  // A capacity equal to the size shows the vector was reserved for exactly the 47 names.
  EXPECT_EQ(m.note_names.capacity(), 47u);
  EXPECT_EQ(m.note_names[1], "HOW_TO_DECRYPT.txt");
  // The repeated names stay at their own positions, 1 and 31, and 14 and 28.
  EXPECT_EQ(m.note_names[31], "HOW_TO_DECRYPT.txt");
  EXPECT_EQ(m.note_names[14], "DECRYPT-FILES.txt");
  EXPECT_EQ(m.note_names[28], "DECRYPT-FILES.txt");
  EXPECT_EQ(m.note_names[23], "[random]-readme.txt");
  EXPECT_EQ(m.note_names.front(), "README_DECRYPT.txt");
  EXPECT_EQ(m.note_names.back(), "RANSOM.txt");

  EXPECT_EQ(m.indicator_names.size(), 34u);
  EXPECT_TRUE(m.indicator_names.contains("delete shadows"));
  EXPECT_TRUE(m.indicator_names.contains("shadowcopy delete"));
  // Indicators match only as whole entries, so a spacing variant is not found.
  EXPECT_FALSE(m.indicator_names.contains("deleteshadows"));

  EXPECT_EQ(m.bounded_map.read([](const auto& b) { return std::pair(b.max_entries, b.retention); }),
            std::pair(std::uint64_t{50000}, std::optional<seconds>(300)));
  EXPECT_EQ(m.entropy_threshold, 7.5);
  EXPECT_EQ(m.history_limit, 5000u);
}

TEST(Endpoint, ListsOfTheIntegrityModules) {
  ProcessMonitor proc;
  proc.tool_names.read([](const auto& l) {
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l.front(), "mimikatz");
    EXPECT_EQ(l.back(), "rubeus");
  });
  EXPECT_EQ(proc.memory_limit, 4294967296u);
  EXPECT_EQ(proc.cpu_percent_limit, 90.0f);
  RegistryMonitor reg;
  reg.paths.read([](const auto& l) {
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l.front(), "/etc/passwd");
    EXPECT_EQ(l.back(), "/etc/hosts");
  });
  FileIntegrity fim;
  fim.patterns.read([](const auto& l) { EXPECT_EQ(l, (std::vector<std::string>{"*.log", "*.tmp", "*.swp"})); });
  UsbGuard usb;
  usb.byte_codes.read([](const auto& b) { EXPECT_EQ(b, (std::vector<std::uint8_t>{0, 6})); });
  AppControl app(7);
  EXPECT_EQ(app.mode, 7);
  KernelMonitor kern;
  EXPECT_TRUE(kern.watch_modules);
}

TEST(Endpoint, BlockParameters) {
  PrivilegeMonitor priv;
  FileIntegrity fim;
  ProcessMonitor proc;
  UsbGuard usb;
  // All three modules share six buckets of ten, while UsbGuard's buckets hold 64 each.
  for (auto* ring : {&priv.blocks.buckets, &fim.blocks.buckets, &proc.blocks.buckets})
    ring->read([](const auto& r) {
      EXPECT_EQ(r.bucket_count, 6u);
      EXPECT_EQ(r.bucket_capacity, 10u);
    });
  usb.blocks.buckets.read([](const auto& r) { EXPECT_EQ(r.bucket_capacity, 64u); });
  EXPECT_EQ(proc.blocks.records.read([](const auto& m) { return m.retention; }), seconds(3600));
  EXPECT_EQ(priv.blocks.records.read([](const auto& m) { return m.retention; }), seconds(86400));
  // count_values over a run of three from 7 gives 10.
  usb.blocks.history.read([](const auto& h) {
    EXPECT_EQ(h.capacity, 64u);
    std::uint64_t c = 7;
    const std::vector<std::uint64_t> run{5, 0, 9};
    h.smoother(c, run);
    EXPECT_EQ(c, 10u);
  });
  ClipboardMonitor clip;
  std::vector<Sample> s{{"a", 0.2}, {"b", 0.7}, {"c", 0.9}};
  // EXPECT_EQ compares the doubles exactly, so the reducer must produce this value bit for bit.
  EXPECT_EQ(clip.blocks.window.read([&](const auto& w) { return w.reducer(s); }), 66.66666666666666);
}

// Fixed clocks: midday on a leap day, 900 ms after the epoch, and 500 ms before it.
system_clock::time_point fixed_leap_day() { return sys_days{2024y / February / 29} + 12h; }
system_clock::time_point fixed_epoch_fraction() { return system_clock::time_point{} + 900ms; }
system_clock::time_point fixed_before_epoch() { return system_clock::time_point{} - 500ms; }

TEST(Endpoint, ScreenLockRecordsItsConstructionTime) {
  const struct {
    WallClock clock;
    std::int64_t expected;
  } cases[] = {{&fixed_leap_day, 1709208000}, {&fixed_epoch_fraction, 0}, {&fixed_before_epoch, -1}};
  for (const auto& c : cases) {
    ScreenLock m(300, c.clock);
    EXPECT_EQ(m.started_at, c.expected);
    EXPECT_EQ(m.idle_timeout_secs, 300);
    EXPECT_EQ(m.lock_mode, 3);
    EXPECT_FALSE(m.locked);
  }
  // The real clock's reading is unknown, so readings taken before and after construction bracket
  // it.
  const auto before = unix_seconds(system_clock::now());
  ScreenLock live(300);
  const auto after = unix_seconds(system_clock::now());
  EXPECT_LE(before, live.started_at);
  EXPECT_LE(live.started_at, after);
}

TEST(Endpoint, AlertsCopyDeeplyAndConvertWithFiveLevels) {
  const struct {
    EndpointSeverity level;
    const char* text;
  } levels[] = {{EndpointSeverity::Info, "Info"},
                {EndpointSeverity::Low, "Low"},
                {EndpointSeverity::Medium, "Medium"},
                {EndpointSeverity::High, "High"},
                {EndpointSeverity::Critical, "Critical"}};
  for (std::size_t i = 0; i < std::size(levels); ++i) {
    // The levels must be numbered 0 to 4 in order, from Info to Critical.
    EXPECT_EQ(static_cast<std::size_t>(levels[i].level), i);
    EXPECT_EQ(severity_text(levels[i].level), levels[i].text);
  }

  UsbGuard m;
  EndpointAlert full{"usb", "Blocked device", "mass storage", EndpointAlertBlock{"/dev/sdb", "ab12", "acme", "r1"},
                     EndpointAlertContext{"udevd", "udevd --daemon", std::nullopt, 1}, 1700000000,
                     EndpointSeverity::Info};
  m.alert_list().push(full);
  m.alert_list().push(EndpointAlert{"usb", "t", "d", std::nullopt, std::nullopt, 5, EndpointSeverity::High});
  auto copy = m.alerts();
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[0], full);
  // Distinct data pointers show the copy holds its own strings and does not point into the pushed
  // alert.
  EXPECT_NE(copy[0].block->path.data(), full.block->path.data()) << "the copy owns its texts";
  EXPECT_FALSE(copy[1].block.has_value());
  EXPECT_FALSE(copy[1].context.has_value());

  // Conversion keeps the severity text and the main fields; the optional block and context are not
  // carried over.
  EXPECT_EQ(to_alert(std::move(copy[0]), "endpoint"),
            (Alert{1700000000, "Info", "endpoint", "usb", "Blocked device", "mass storage"}));
}

// Where the text map (with its counters) sits: ahead of the bounded map or after the audit state.
template <class M>
bool text_map_ahead(const M& m) {
  // Within one object, data members with the same access control sit at higher addresses the later
  // they are declared, so comparing addresses reveals declaration order.
  const auto at = [](const auto& block) { return reinterpret_cast<std::uintptr_t>(&block); };
  // The records map comes before the audit state in every module checked, and the return value
  // says whether the index comes before the records map.
  EXPECT_LT(at(m.blocks.records), at(m.blocks.audit));
  return at(m.blocks.index) < at(m.blocks.records);
}

TEST(Endpoint, BlockOrderOfEachModule) {
  EXPECT_TRUE(text_map_ahead(UsbGuard{}));
  EXPECT_TRUE(text_map_ahead(PrivilegeMonitor{}));
  EXPECT_TRUE(text_map_ahead(FileIntegrity{}));
  EXPECT_TRUE(text_map_ahead(KernelMonitor{}));
  EXPECT_TRUE(text_map_ahead(ProcessMonitor{}));
  EXPECT_TRUE(text_map_ahead(RegistryMonitor{}));
  EXPECT_TRUE(text_map_ahead(AppControl{0}));
  // False shows only that the index is not ahead of the records map for these four modules.
  EXPECT_FALSE(text_map_ahead(ClipboardMonitor{}));
  EXPECT_FALSE(text_map_ahead(LoginMonitor{}));
  EXPECT_FALSE(text_map_ahead(ScheduledTasks{}));
  EXPECT_FALSE(text_map_ahead(ScreenLock{300}));
}

}  // namespace
}  // namespace kavranel::endpoint
