// Tiered-cache insertion (with demotion into the compressed cold tier) and registry charging.

#include <benchmark/benchmark.h>

#include <string>

#include "kavranel/core/tiered_cache.hpp"

namespace kavranel {
namespace {

// Inserts into a cache that is already full, so every insertion demotes through warm into cold
// and evicts from cold. Each tier search scans the whole tier.
void BM_TieredCacheInsertFull(benchmark::State& state) {
  const auto capacity = static_cast<std::uint64_t>(state.range(0));
  TieredCache<std::string, std::string> cache(capacity);
  auto metrics = MemoryMetrics::create(1ull << 40);
  metrics->register_component("bench_cache", 1ull << 40);
  cache.with_metrics(metrics, "bench_cache");
  const std::string value(256, 'v');
  std::uint64_t i = 0;
  for (; i < capacity + 8; ++i) cache.insert("k" + std::to_string(i), value, 512);
  for (auto _ : state) {
    cache.insert("k" + std::to_string(i++), value, 512);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TieredCacheInsertFull)->Arg(100)->Arg(1000)->Arg(10000);

// Building an empty cache with its tiers reserved, as every module does at start-up.
void BM_TieredCacheConstruct(benchmark::State& state) {
  const auto capacity = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    TieredCache<std::string, std::string> cache(capacity);
    benchmark::DoNotOptimize(&cache);
  }
}
BENCHMARK(BM_TieredCacheConstruct)->Arg(5000)->Arg(50000)->Arg(500000);

// Charge and release against one shared registry from several threads.
MetricsHandle& shared_registry() {
  static MetricsHandle m = [] {
    auto r = MemoryMetrics::create(1ull << 40);
    for (int i = 0; i < 363; ++i) r->register_component("component_" + std::to_string(i), 1ull << 30);
    return r;
  }();
  return m;
}

void BM_RegistryChargeRelease(benchmark::State& state) {
  auto& m = shared_registry();
  const std::string name = "component_" + std::to_string(state.thread_index() * 7 % 363);
  for (auto _ : state) {
    benchmark::DoNotOptimize(m->record_allocation(name, 4096));
    m->record_release(name, 4096);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RegistryChargeRelease)->Threads(1)->Threads(8)->UseRealTime();

void BM_RegistryReport(benchmark::State& state) {
  auto& m = shared_registry();
  for (auto _ : state) benchmark::DoNotOptimize(m->report());
}
BENCHMARK(BM_RegistryReport);

}  // namespace
}  // namespace kavranel

BENCHMARK_MAIN();
