// Construction of the whole engine and the four queries; the resident memory construction adds
// is reported as a counter (read from /proc before and after building one engine).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>

#include "kavranel/backend.hpp"

namespace kavranel {
namespace {

void BM_BuildEngine(benchmark::State& state) {
  for (auto _ : state) {
    auto engine = std::make_unique<KavranelBackend>();
    benchmark::DoNotOptimize(engine.get());
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildEngine)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Resident memory added by one engine, measured in a fresh state of the heap.
void BM_EngineResidentMemory(benchmark::State& state) {
  for (auto _ : state) {
    malloc_trim(0);
    const ProcessMemory before = read_process_memory();
    auto engine = std::make_unique<KavranelBackend>();
    const ProcessMemory after = read_process_memory();
    state.counters["rss_added_MiB"] = static_cast<double>(after.rss - before.rss) / (1024.0 * 1024.0);
    state.counters["vms_added_MiB"] = static_cast<double>(after.vms - before.vms) / (1024.0 * 1024.0);
  }
}
BENCHMARK(BM_EngineResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

const KavranelBackend& engine() {
  static const KavranelBackend e;
  return e;
}

void BM_GetStatus(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(to_json(engine().get_status()));
}
BENCHMARK(BM_GetStatus)->Unit(benchmark::kMicrosecond);

void BM_GetAlerts(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(to_json(engine().get_alerts()));
}
BENCHMARK(BM_GetAlerts)->Unit(benchmark::kMicrosecond);

void BM_GetMetrics(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(to_json(engine().get_metrics()));
}
BENCHMARK(BM_GetMetrics)->Unit(benchmark::kMicrosecond);

void BM_GetConfig(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(get_config_json());
}
BENCHMARK(BM_GetConfig)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kavranel

int main(int argc, char** argv) {
  // A fixed mmap threshold keeps large reservations lazily mapped, as in the program.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
