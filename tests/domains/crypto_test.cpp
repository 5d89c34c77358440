/*
 * Tests the crypto domain's two reference tables and its modules. The algorithm inventory and
 * protocol migration rows are checked for count, order and value ranges. QuantumReadiness is
 * expected to load, at construction and before any registry is attached, one profile per algorithm
 * into its cache's hot tier and one weight per protocol pair into its index. Profiles moved to the
 * cold tier are stored as compressed JSON. The remaining tests cover cache splits, window
 * reducers, history smoothers and record limits of the other modules.
 */
#include "kavranel/crypto/modules.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "domain_test_support.hpp"

namespace kavranel::crypto {
namespace {

using namespace kavranel::domain_test;

// ---------------------------------------------------------------------------------------------
// The two reference tables

TEST(QuantumTables, AlgorithmInventory) {
  // Names go into a set, so a repeated name would drop the count below 31.
  std::set<std::string_view> names;
  for (const AlgorithmRow& r : algorithm_inventory) {
    names.insert(r.name);
    EXPECT_GE(r.risk, 0.0);
    EXPECT_LE(r.risk, 1.0);
    EXPECT_LT(r.quantum_bits, r.classical_bits) << r.name;
  }
  EXPECT_EQ(names.size(), 31u);
  EXPECT_EQ(algorithm_inventory.front().name, "RSA-1024");
  EXPECT_EQ(algorithm_inventory.back().name, "HMAC-SHA384");
  // Families as stored: the ECDH rows belong to DH, the BLAKE rows to SHA.
  auto family = [](std::string_view name) {
    for (const AlgorithmRow& r : algorithm_inventory)
      if (r.name == name) return r.family;
    return std::string_view{};
  };
  EXPECT_EQ(family("ECDH-P256"), "DH");
  EXPECT_EQ(family("ECDH-P384"), "DH");
  EXPECT_EQ(family("BLAKE2b"), "SHA");
  EXPECT_EQ(family("BLAKE3"), "SHA");
  EXPECT_EQ(family("ChaCha20"), "ChaCha");
  // Every public-key row is broken outright by a quantum attacker.
  for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(algorithm_inventory[i].quantum_bits, 0u) << algorithm_inventory[i].name;
  for (std::size_t i = 17; i < 31; ++i) EXPECT_GT(algorithm_inventory[i].quantum_bits, 0u) << algorithm_inventory[i].name;
}

TEST(QuantumTables, ProtocolMigrations) {
  // Rows are told apart by protocol and current algorithm together, so one protocol may occur in
  // several rows.
  std::set<std::pair<std::string_view, std::string_view>> pairs;
  for (const ProtocolRow& r : protocol_migrations) {
    pairs.emplace(r.protocol, r.current);
    EXPECT_NE(r.risk, 0.0);
  }
  EXPECT_EQ(pairs.size(), 24u);
  EXPECT_EQ(protocol_migrations[16].current, "ECC (cv25519)");
  EXPECT_EQ(protocol_migrations[17].recommended, "SLH-DSA-128f");
}

// ---------------------------------------------------------------------------------------------
// Quantum Readiness

TEST(QuantumReadiness, FillsItsCacheAndIndexWhenBuilt) {
  const QuantumReadiness m;
  // All 31 profiles sit in the hot tier. Since each entry is charged profile_size and the total is
  // 1240 bytes, profile_size works out to 1240 / 31 = 40.
  EXPECT_EQ(m.cache.sizes(), (TierCapacities{31, 0, 0}));
  EXPECT_EQ(m.cache.bytes_used(), 1240u);
  EXPECT_EQ(m.cache.capacities(), split_of(5000));
  EXPECT_TRUE(m.cache.compress_cold());
  EXPECT_TRUE(m.cache.name().empty());

  std::map<std::string, AlgorithmProfile> stored;
  // A hot entry holds the plain profile in the first alternative of its variant; the second
  // alternative holds the compressed bytes seen in the cold tier.
  m.cache.visit_hot([&](const std::string& key, const auto& entry) {
    EXPECT_EQ(entry.size, profile_size) << key;
    EXPECT_EQ(entry.counter, 1u);
    ASSERT_FALSE(entry.value.compressed());
    stored.emplace(key, std::get<0>(entry.value.data).value);
  });
  ASSERT_EQ(stored.size(), 31u);
  EXPECT_EQ(stored.at("RSA-2048"), (AlgorithmProfile{0.95, 112, 0, "ML-KEM-768 + ML-DSA-65"}));
  EXPECT_EQ(stored.at("AES-256"), (AlgorithmProfile{0.0, 256, 128, "Already quantum-resistant"}));
  EXPECT_EQ(stored.at("HMAC-SHA384"), (AlgorithmProfile{0.0, 384, 192, "Already quantum-resistant"}));
  EXPECT_EQ(stored.at("SHA-256").replacement, "SHA-3-256 or SHA-512");
  // Keys are full algorithm names, so a bare family name is not a key.
  EXPECT_EQ(stored.count("RSA"), 0u);

  m.blocks.index.read([](const PairWeightMap& index) {
    EXPECT_EQ(index.weights.size(), 24u);
    EXPECT_EQ(index.default_weight, 0.0);
    // Lookups take the protocol first and the current algorithm second; a pair missing from the
    // table is absent from weights.
    EXPECT_EQ(index.get("PGP/GPG", "RSA-2048"), 0.95);
    EXPECT_EQ(index.get("TLS 1.2", "RSA key exchange"), 1.0);
    EXPECT_EQ(index.get("HPKE", "X25519"), 0.9);
    EXPECT_FALSE(index.weights.contains(std::pair<std::string, std::string>{"SSH", "RSA-2048"}));
  });
  m.ring.read([](const auto& ring) {
    EXPECT_EQ(ring.capacity, 64u);
    EXPECT_EQ(ring.window, 4u);
    EXPECT_TRUE(ring.entries.empty());
  });
}

TEST(QuantumReadiness, BudgetStepLeavesTheRegistryAtZero) {
  // The cache is filled when the module is built, before it has a registry: nothing is charged.
  auto reg = MemoryMetrics::create(512 * MiB);
  auto m = std::make_shared<QuantumReadiness>();
  m->with_metrics(reg);
  const MemoryReport r = reg->report();
  for (const auto& c : r.components) {
    EXPECT_EQ(c.used, 0u) << c.name;
    EXPECT_EQ(c.allocations, 0u) << c.name;
  }
  EXPECT_EQ(r.total_used, 0u);
  // Attaching the registry leaves the cache's own byte count unchanged.
  EXPECT_EQ(m->cache.bytes_used(), 1240u);
}

TEST(AlgorithmProfile, JsonForm) {
  // The JSON array holds classical bits, quantum bits, risk and replacement in that order; risk
  // always carries a decimal point, as in 1.0.
  EXPECT_EQ(profile_json({0.95, 112, 0, "ML-KEM-768 + ML-DSA-65"}), R"([112,0,0.95,"ML-KEM-768 + ML-DSA-65"])");
  EXPECT_EQ(profile_json({1.0, 80, 0, "x"}), R"([80,0,1.0,"x"])");
  EXPECT_EQ(profile_json({0.0, 256, 128, "Already quantum-resistant"}), R"([256,128,0.0,"Already quantum-resistant"])");
  // A double is printed in the shortest form that reads back to the same value, so 0.1 + 0.2 keeps
  // all its digits.
  EXPECT_EQ(profile_json({0.1 + 0.2, 1, 2, ""}), R"([1,2,0.30000000000000004,""])");
  // NaN and infinity become null, and quotes and backslashes in the text are escaped.
  EXPECT_EQ(profile_json({std::numeric_limits<double>::quiet_NaN(), 1, 2, "q\"\\"}), R"([1,2,null,"q\"\\"])");
  EXPECT_EQ(profile_json({std::numeric_limits<double>::infinity(), 1, 2, ""}), R"([1,2,null,""])");
}

TEST(AlgorithmProfile, ColdTierHoldsTheCompressedJsonForm) {
  // Capacity 3: one entry per tier, so the third insert moves the first one down to cold.
  TieredCache<std::string, AlgorithmProfile> cache(3);
  cache.insert("RSA-2048", {0.95, 112, 0, "ML-KEM-768 + ML-DSA-65"}, profile_size);
  cache.insert("AES-128", {0.4, 128, 64, "AES-256"}, profile_size);
  cache.insert("SHA-1", {0.8, 80, 40, "SHA-3-256"}, profile_size);
  ASSERT_EQ(cache.sizes(), (TierCapacities{1, 1, 1}));
  int cold = 0;
  cache.visit_cold([&](const std::string& key, const auto& entry) {
    ++cold;
    EXPECT_EQ(key, "RSA-2048");
    ASSERT_TRUE(entry.value.compressed());
    const auto& bytes = std::get<1>(entry.value.data).bytes;
    // A cold entry holds the JSON form compressed with its size prepended; decompressing it yields
    // exactly what profile_json gives.
    EXPECT_EQ(lz4_decompress_size_prepended(bytes), R"([112,0,0.95,"ML-KEM-768 + ML-DSA-65"])");
  });
  EXPECT_EQ(cold, 1);
}

// ---------------------------------------------------------------------------------------------
// The other three modules

TEST(CryptoModules, CaMonitorCacheSplitsItsCapacity) {
  EXPECT_EQ(CaMonitor().cache.capacities(), split_of(5000));
}

TEST(CryptoModules, WindowsHistoriesAndRecords) {
  const TlsAuditor tls;
  const KeyRotation rot;
  const QuantumReadiness q;
  // Over an empty window, and over the values of the cases below.
  EXPECT_EQ(reduce_window(tls, {}), 0.0);
  EXPECT_EQ(reduce_window(rot, {}), 100.0);
  EXPECT_EQ(reduce_window(q, {}), 0.0);
  // 0.5 on its own yields 0, so a value of exactly 0.5 does not count toward the key rotation
  // share.
  EXPECT_EQ(reduce_window(rot, {0.5}), 0.0);
  EXPECT_EQ(reduce_window(tls, {0.0, -0.0, 1.0, std::nan("")}), 50.0);
  EXPECT_EQ(reduce_window(rot, {0.2, 0.6, 0.9}), 33.33333333333333);  // share first, then times 100
  // The readiness module reduces to the plain mean, 1.7 / 3.
  EXPECT_EQ(reduce_window(q, {0.2, 0.6, 0.9}), 0.5666666666666668);

  tls.blocks.history.read([](const auto& h) {
    EXPECT_EQ(h.capacity, 64u);
    std::uint64_t n = 5;
    // The smoother adds the number of values, 3, to the running 5, not their sum.
    h.smoother(n, std::vector<std::uint64_t>{0, 0, 5});
    EXPECT_EQ(n, 8u);
  });
  rot.blocks.history.read([](const auto& h) {
    EXPECT_EQ(h.capacity, 128u);
    double x = 0.0;
    // Two ones folded from 0 at weights 0.9 and 0.1 reach 0.19.
    h.smoother(x, std::vector<double>{1.0, 1.0});
    EXPECT_EQ(x, 0.19);
  });
  tls.blocks.records.read([](const auto& rec) {
    EXPECT_EQ(rec.max_entries, 50000u);
    // 604800 seconds is seven days of 86400 seconds.
    EXPECT_EQ(rec.retention, std::optional<std::chrono::seconds>(604800));
  });
  rot.blocks.records.read([](const auto& rec) {
    EXPECT_EQ(rec.max_entries, 10000u);
    EXPECT_FALSE(rec.retention.has_value());
  });
  q.blocks.records.read([](const auto& rec) {
    EXPECT_EQ(rec.max_entries, 10000u);
    EXPECT_FALSE(rec.retention.has_value());
  });
}

}  // namespace
}  // namespace kavranel::crypto
