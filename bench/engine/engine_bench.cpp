// The engine rebuilt in a warm process and the four queries through the command dispatcher. The
// first construction in a fresh process is bench_engine_first.

#include <benchmark/benchmark.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "app/commands/dispatcher.hpp"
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

// The four queries as the page asks them: through the command dispatcher, reply text included.
app::CommandDispatcher& dispatcher() {
  static const std::unique_ptr<app::CommandDispatcher> d =
      app::make_dispatcher(app::ShellServices{std::make_shared<KavranelBackend>(), nullptr, nullptr});
  return *d;
}

void BM_Query(benchmark::State& state, const char* command) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    dispatcher().dispatch(command, nlohmann::json::object(), [&](app::CommandResult r) {
      if (!r) {
        state.SkipWithError(r.error().c_str());
        return;
      }
      bytes = r->size();
      benchmark::DoNotOptimize(r->data());
    });
  }
  state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_Query, get_status, "get_status")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Query, get_alerts, "get_alerts")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Query, get_metrics, "get_metrics")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Query, get_config, "get_config")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kavranel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
