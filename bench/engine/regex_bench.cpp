// Compilation of the built-in regular expressions: the 90 patterns of the Link Scanner, the WAF
// Engine and the PII Scanner on their own, and the three modules that compile them. Run it as a
// fresh process for the first-construction figure (--benchmark_repetitions with one iteration).

#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>
#include <vector>

#include "kavranel/core/regex.hpp"
#include "kavranel/phishing/modules.hpp"
#include "kavranel/privacy/modules.hpp"
#include "kavranel/web/modules.hpp"

namespace kavranel {
namespace {

std::vector<std::string_view> built_in_patterns() {
  std::vector<std::string_view> out{phishing::ip_host_pattern,    phishing::data_html_pattern,
                                    phishing::punycode_pattern,   phishing::double_ext_pattern,
                                    phishing::userinfo_pattern,   phishing::redirect_param_pattern};
  for (const auto& r : web::waf_rule_table) out.push_back(r.pattern);
  for (std::string_view p : web::agent_pattern_table) out.push_back(p);
  for (const auto& r : privacy::pii_pattern_table) out.push_back(r.pattern);
  return out;
}

void BM_CompileBuiltInPatterns(benchmark::State& state) {
  const auto patterns = built_in_patterns();
  for (auto _ : state) {
    std::vector<Result<Regex>> compiled;
    compiled.reserve(patterns.size());
    for (std::string_view p : patterns) compiled.push_back(compile_regex(p));
    benchmark::DoNotOptimize(compiled.data());
  }
  state.counters["patterns"] = static_cast<double>(patterns.size());
}
BENCHMARK(BM_CompileBuiltInPatterns)->Unit(benchmark::kMicrosecond);

void BM_BuildPatternModules(benchmark::State& state) {
  for (auto _ : state) {
    auto links = std::make_unique<phishing::LinkScanner>();
    auto waf = std::make_unique<web::WafEngine>();
    auto pii = std::make_unique<privacy::PiiScanner>();
    benchmark::DoNotOptimize(links.get());
    benchmark::DoNotOptimize(waf.get());
    benchmark::DoNotOptimize(pii.get());
  }
}
BENCHMARK(BM_BuildPatternModules)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kavranel

BENCHMARK_MAIN();
