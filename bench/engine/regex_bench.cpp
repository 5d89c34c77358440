// Compilation of the built-in regular expressions: the 90 patterns of the Link Scanner, the WAF
// Engine and the PII Scanner on their own, and the three modules that compile them; and a search
// of every one of them through a text of about 2 KB that none of them but a few matches. Run it as
// a fresh process for the first-construction figure (--benchmark_repetitions with one iteration).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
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

// A request and a message of the kind the scanners read: mostly prose and markup, in several
// scripts, with a few things the patterns look for.
std::string sample_text() {
  std::string text =
      "GET /catalogue/search?q=caf%C3%A9+cr%C3%A8me&page=2&sort=price HTTP/1.1\r\n"
      "Host: shop.example.org\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64) Gecko/20100101 Firefox/128.0\r\n"
      "Accept: text/html,application/xhtml+xml\r\nCookie: session=0f3a9c; theme=dark\r\n\r\n";
  const std::string_view paragraph =
      "Dear customer, your order n\xC2\xBA 4471 of the caf\xC3\xA9 cr\xC3\xA8me set has shipped. "
      "\xD0\x92\xD0\xB0\xD1\x88 \xD0\xB7\xD0\xB0\xD0\xBA\xD0\xB0\xD0\xB7 \xD0\xBE\xD1\x82\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xBD. "
      "<p class=\"note\">Track it at https://track.example.net/parcel/7781 or call 020 7946 0018.</p> ";
  while (text.size() < 2048) text += paragraph;
  return text;
}

void BM_MatchBuiltInPatterns(benchmark::State& state) {
  std::vector<Regex> compiled;
  for (std::string_view p : built_in_patterns()) compiled.push_back(std::move(*compile_regex(p)));
  const std::string text = sample_text();
  for (auto _ : state) {
    std::size_t found = 0;
    for (const Regex& re : compiled) found += re.find(text).has_value();
    benchmark::DoNotOptimize(found);
  }
  state.counters["patterns"] = static_cast<double>(compiled.size());
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_MatchBuiltInPatterns)->Unit(benchmark::kMicrosecond);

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
