/*
 * Tests TieredCache, a key-value cache whose capacity is split into hot, warm and cold tiers. New
 * entries land in hot, and an insert into a full tier pushes that tier's oldest entry one tier
 * down. Warm entries stay uncompressed, while cold ones are held as LZ4 blocks of the value's JSON
 * text, and the oldest cold entry is evicted. Each entry carries a charged byte size: the cache
 * sums these in bytes_used and, once with_metrics binds a registry component, mirrors the sum
 * there. The tests pin the split, the reserved room, the compression helpers, the byte accounting
 * through demotion and eviction, and the totals under concurrent inserts.
 */
#include "kavranel/core/tiered_cache.hpp"

#include <sys/mman.h>

#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace kavranel {
namespace {

TEST(TieredCache, TierCapacitiesFollowTheGoldenSplit) {
  struct Case {
    std::uint64_t capacity;
    TierCapacities expected;
  };
  // Cold gets the capacity less the hot and warm shares before each share is lifted to a floor of
  // 1. For 10000, hot is 3819 and warm 2360, so cold is 10000 − 3819 − 2360 = 3821. For 3, hot is
  // 1 and warm is 0, lifted to 1, so cold is 3 − 1 − 0 = 2. For 0, every share is 0 and is lifted
  // to 1.
  for (const Case& c : std::initializer_list<Case>{{10000, {3819, 2360, 3821}},
                                                    {1000, {381, 236, 383}},
                                                    {5000, {1909, 1180, 1911}},
                                                    {50000, {19098, 11803, 19099}},
                                                    {20000, {7639, 4721, 7640}},
                                                    {30000, {11458, 7082, 11460}},
                                                    {100000, {38196, 23606, 38198}},
                                                    {0, {1, 1, 1}},
                                                    {1, {1, 1, 1}},
                                                    {2, {1, 1, 2}},
                                                    {3, {1, 1, 2}}}) {
    TieredCache<int, int> cache(c.capacity);
    EXPECT_EQ(cache.capacities(), c.expected) << "capacity " << c.capacity;
  }
}

TEST(TieredCache, AShareOfZeroReservesNothing) {
  // Capacity 1: hot and warm shares are 0 (their tables stay unallocated), cold's is 1.
  TieredCache<int, int> one(1);
  // room() reports what each tier's table reserves, which can differ from capacities(): per the
  // table above, capacity 1 still reads {1, 1, 1} there.
  EXPECT_EQ(one.room().hot, 0u);
  EXPECT_EQ(one.room().warm, 0u);
  EXPECT_GE(one.room().cold, 1u);
  TieredCache<int, int> none(0);
  // Capacity 0 reserves nothing in any tier, even though each capacity reads 1.
  EXPECT_EQ(none.room(), (TierCapacities{0, 0, 0}));
  TieredCache<int, int> some(100);
  // A capacity of 100 gives a hot share of 38; the check allows a table to reserve more than that.
  EXPECT_GE(some.room().hot, 38u);
}

TEST(TieredCache, TakingAndInsertingAtAConstantSizeNeverGrowsATier) {
  TieredCache<std::uint64_t, std::string> cache(1000);  // 381, 236, 383
  const std::string v(8, 'v');
  for (std::uint64_t k = 0; k < 1000; ++k) cache.insert(k, v, 8);
  // 1000 distinct keys fill every tier exactly to its share, so each later insert demotes from
  // every tier.
  ASSERT_EQ(cache.sizes(), (TierCapacities{381, 236, 383}));
  const TierCapacities room = cache.room();
  // Every further insertion takes one entry out of each full tier and puts one in.
  for (std::uint64_t k = 1000; k < 60000; ++k) cache.insert(k, v, 8);
  EXPECT_EQ(cache.sizes(), (TierCapacities{381, 236, 383}));
  // Equal room after 59000 more inserts shows that no tier's table grew while entries cycled
  // through it.
  EXPECT_EQ(cache.room(), room);
}

TEST(TieredCache, TextLongerThanOneBlockStaysUncompressed) {
  // A text past LZ4's input limit is refused before a byte of it is read: a reserved, untouched
  // mapping stands in for it.
  const std::size_t length = std::size_t{0x7E000000} + 1;
  // MAP_NORESERVE with PROT_READ only reserves address space, so a length past the limit costs no
  // memory unless its pages are touched.
  void* p = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  const std::string_view text(static_cast<const char*>(p), length);
  // The length check alone refuses the text, shown as an empty optional.
  EXPECT_FALSE(lz4_compress_prepend_size(text).has_value());
  // compress_text reports the refusal as TooLongToCompress carrying the length, rather than as
  // bytes.
  const Compression c = compress_text(text);
  ASSERT_TRUE(std::holds_alternative<TooLongToCompress>(c));
  EXPECT_EQ(std::get<TooLongToCompress>(c).length, length);
  // A 4096-byte prefix of the same mapping compresses, so only the length caused the refusal
  // above.
  EXPECT_TRUE(std::holds_alternative<Bytes>(compress_text(text.substr(0, 4096))));
  munmap(p, length);
}

TEST(TieredCache, HugeCapacitySplitsWithoutOverflow) {
  // With the largest capacity, a wrapped intermediate product would break the hot-above-warm order
  // that the split otherwise keeps.
  const TierCapacities s = tier_shares(std::numeric_limits<std::uint64_t>::max());
  EXPECT_LE(s.hot, std::numeric_limits<std::uint64_t>::max());
  EXPECT_GT(s.hot, s.warm);
}

// A cache of capacity 5 splits into hot 1, warm 1, cold 3.
struct SmallCache : ::testing::Test {
  TieredCache<std::string, std::string> cache{5};
  // A budget of 1 GiB keeps the registry from ever limiting these small tests.
  std::shared_ptr<MemoryMetrics> metrics = MemoryMetrics::create(1 << 30);
  void SetUp() override {
    // Capacity 5 gives hot ⌊5 × 0.382⌋ = 1, warm ⌊5 × 0.236⌋ = 1, and cold 5 − 1 − 1 = 3.
    ASSERT_EQ(cache.capacities(), (TierCapacities{1, 1, 3}));
    metrics->register_component("c", 1 << 30);
    // The component must be registered before binding; every later charge and release goes to "c".
    cache.with_metrics(metrics, "c");
  }
  // Maps each key in one tier to its charged size: 0 is hot, 1 warm, 2 cold, and any other value
  // yields an empty map.
  std::map<std::string, std::uint64_t> tier(int which) {
    std::map<std::string, std::uint64_t> out;
    auto f = [&](const std::string& k, const auto& e) { out[k] = e.size; };
    if (which == 0) cache.visit_hot(f);
    if (which == 1) cache.visit_warm(f);
    if (which == 2) cache.visit_cold(f);
    return out;
  }
  std::uint64_t registry_used() { return metrics->report().total_used; }
};

TEST_F(SmallCache, EntriesMoveDownOneTierPerInsertion) {
  // The charge is the given 1000, not the 200-character length of the value.
  cache.insert("a", std::string(200, 'x'), 1000);
  EXPECT_EQ(tier(0), (std::map<std::string, std::uint64_t>{{"a", 1000}}));
  EXPECT_TRUE(tier(1).empty());
  EXPECT_EQ(cache.bytes_used(), 1000u);

  cache.insert("b", std::string(200, 'y'), 1000);  // a -> warm, uncompressed, same size
  EXPECT_EQ(tier(0), (std::map<std::string, std::uint64_t>{{"b", 1000}}));
  EXPECT_EQ(tier(1), (std::map<std::string, std::uint64_t>{{"a", 1000}}));
  // A warm entry's counter reads 1, whereas the cold entry in the next test reads 0.
  cache.visit_warm([](const std::string&, const auto& e) {
    EXPECT_FALSE(e.value.compressed());
    EXPECT_EQ(e.counter, 1u);
  });
  EXPECT_EQ(cache.bytes_used(), 2000u);

  cache.insert("c", std::string(200, 'z'), 1000);  // a -> cold compressed, b -> warm
  EXPECT_EQ(tier(0).count("c"), 1u);
  EXPECT_EQ(tier(1).count("b"), 1u);
  auto cold = tier(2);
  ASSERT_EQ(cold.count("a"), 1u);
  // 200 identical characters compress far below the 1000 charged.
  EXPECT_LT(cold["a"], 1000u);
  // The total is the two full charges of b and c plus a's compressed byte count.
  EXPECT_EQ(cache.bytes_used(), 2000u + cold["a"]);
  EXPECT_EQ(registry_used(), cache.bytes_used());
}

TEST_F(SmallCache, ColdValueDecompressesToItsJsonText) {
  const std::string value = "payload \"quoted\" " + std::string(100, 'q');
  cache.insert("k", value, 5000);
  cache.insert("k2", "v2", 10);
  cache.insert("k3", "v3", 10);
  bool seen = false;
  cache.visit_cold([&](const std::string& key, const auto& e) {
    ASSERT_EQ(key, "k");
    ASSERT_TRUE(e.value.compressed());
    const auto& bytes = std::get<typename CacheValue<std::string>::Compressed>(e.value.data).bytes;
    // The compressed bytes are a length-prefixed LZ4 block of the value's JSON dump, with its
    // inner quotes escaped.
    EXPECT_EQ(lz4_decompress_size_prepended(bytes), nlohmann::json(value).dump());
    // In cold, the size is the compressed length, which replaces the 5000 charged.
    EXPECT_EQ(e.size, bytes.size());
    EXPECT_EQ(e.counter, 0u);
    seen = true;
  });
  EXPECT_TRUE(seen);
}

TEST_F(SmallCache, FullCacheEvictsOldestColdEntryAndReleasesIt) {
  // After five inserts, hot holds 5, warm holds 4, and cold holds 1, 2 and 3.
  for (const char* k : {"1", "2", "3", "4", "5"}) cache.insert(k, std::string(300, k[0]), 5000);
  EXPECT_EQ(cache.sizes(), (TierCapacities{1, 1, 3}));
  const auto cold_before = tier(2);
  ASSERT_EQ(cold_before.size(), 3u);
  const std::uint64_t before = cache.bytes_used();
  // Inserting 6 moves 5 to warm and 4 to the full cold tier, so cold's oldest entry, 1, is
  // evicted.
  cache.insert("6", std::string(300, '6'), 5000);
  EXPECT_EQ(cache.sizes(), (TierCapacities{1, 1, 3}));
  const auto cold_after = tier(2);
  EXPECT_EQ(cold_after.count("1"), 0u);  // the oldest cold entry left
  EXPECT_EQ(cold_after.count("4"), 1u);  // the warm victim moved in
  // One cold entry released, the new warm victim compressed, the new entry charged.
  EXPECT_EQ(cache.bytes_used(), before - cold_before.at("1") - 5000 + cold_after.at("4") + 5000);
  // Every change above, the eviction included, reached the registry component.
  EXPECT_EQ(registry_used(), cache.bytes_used());
}

TEST_F(SmallCache, InsertingTheOldestHotKeyKeepsItInTwoTiers) {
  cache.insert("k", "first", 10);
  // Hot holds one entry, so the second insert demotes the first copy of k instead of replacing it.
  cache.insert("k", "second", 10);
  EXPECT_EQ(tier(0).count("k"), 1u);
  EXPECT_EQ(tier(1).count("k"), 1u);
}

TEST(TieredCache, CompressedLengthPrefixIsLittleEndian) {
  const std::string text(100, 'a');
  const Bytes b = lz4_compress_prepend_size(text).value();
  ASSERT_GE(b.size(), 4u);
  // The prefix is the text length, 100, low byte first.
  EXPECT_EQ(b[0], 0x64);
  EXPECT_EQ(b[1], 0x00);
  EXPECT_EQ(b[2], 0x00);
  EXPECT_EQ(b[3], 0x00);
  EXPECT_EQ(lz4_decompress_size_prepended(b), text);
}

TEST(TieredCache, ValueOfNinetyEightCharactersHasAHundredByteJsonText) {
  // A text value of 98 characters is written as 100 bytes of JSON (two quotes).
  auto r = compress_value(std::string(98, 'z'));
  const Bytes& b = std::get<Bytes>(r);
  // The first prefix byte holds the JSON text's length.
  EXPECT_EQ(b[0], 100);
}

TEST(TieredCache, CompressionSavingsAndLaterEvictionRelease) {
  // 5000 bytes charged that compress to fewer: the difference leaves on the way into cold, the
  // rest when it is evicted.
  TieredCache<std::string, std::string> cache(3);  // 1, 1, 1
  auto m = MemoryMetrics::create(1 << 30);
  m->register_component("c", 1 << 30);
  cache.with_metrics(m, "c");
  cache.insert("a", std::string(1000, 'a'), 5000);
  cache.insert("b", "b", 1);
  cache.insert("c", "c", 1);  // a reaches cold
  std::uint64_t cold_size = 0;
  cache.visit_cold([&](const std::string&, const auto& e) { cold_size = e.size; });
  ASSERT_GT(cold_size, 0u);
  // a's compressed size plus 1 each for b and c.
  EXPECT_EQ(cache.bytes_used(), cold_size + 2);
  cache.insert("d", "d", 1);  // b reaches cold, a is evicted
  cache.insert("e", "e", 1);
  // After further demotions and evictions, the cache's total and the registry's total must still
  // agree.
  EXPECT_EQ(cache.bytes_used(), m->report().total_used);
}

TEST(TieredCache, ValueWithoutJsonTextStaysUncompressedAtFullSize) {
  TieredCache<std::string, std::string> cache(3);
  // The two bytes have no JSON text, so the value reaches cold uncompressed and keeps its full
  // charge of 500.
  cache.insert("bad", std::string("\xff\xfe", 2), 500);
  cache.insert("b", "b", 1);
  cache.insert("c", "c", 1);
  cache.visit_cold([](const std::string& k, const auto& e) {
    EXPECT_EQ(k, "bad");
    EXPECT_FALSE(e.value.compressed());
    EXPECT_EQ(e.size, 500u);
  });
  // The 500 for "bad" plus 1 each for b and c.
  EXPECT_EQ(cache.bytes_used(), 502u);
}

TEST(TieredCache, WithoutRegistryOnlyCountsBytes) {
  TieredCache<std::string, std::string> cache(10);
  cache.insert("a", "b", 42);
  EXPECT_EQ(cache.bytes_used(), 42u);
  // Without with_metrics, there is no registry and no component name.
  EXPECT_EQ(cache.metrics(), nullptr);
  EXPECT_TRUE(cache.name().empty());
  EXPECT_EQ(cache.ttl(), std::chrono::seconds(300));
  EXPECT_TRUE(cache.compress_cold());
}

TEST(TieredCache, ConcurrentInsertsKeepCountsConsistent) {
  // Capacity 100 splits into hot 38, warm 23 and cold 39.
  TieredCache<std::string, std::string> cache(100);
  auto m = MemoryMetrics::create(1ull << 40);
  m->register_component("c", 1ull << 40);
  cache.with_metrics(m, "c");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // 2000 distinct keys from four threads, far past the capacity, so demotions and evictions
      // run concurrently.
      for (int i = 0; i < 500; ++i) cache.insert(std::to_string(t * 1000 + i), std::string(64, 'v'), 300);
    });
  for (auto& t : threads) t.join();
  const TierCapacities s = cache.sizes();
  // Every tier ends full.
  EXPECT_EQ(s, cache.capacities());
  std::uint64_t held = 0;
  auto add = [&](const std::string&, const auto& e) { held += e.size; };
  cache.visit_hot(add);
  cache.visit_warm(add);
  cache.visit_cold(add);
  // The entry sizes summed across the tiers must match both counters; a lost update to either
  // would show here.
  EXPECT_EQ(cache.bytes_used(), held);
  EXPECT_EQ(m->report().total_used, held);
}

}  // namespace
}  // namespace kavranel
