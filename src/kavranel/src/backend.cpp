/*
 * Implements the engine façade. The constructor fills the domain, module and component lists
 * through one CatalogueBuilder that shares a registry with a 512 MiB budget. It then stamps the
 * start time and caches the status reply up to its uptime value. After that, the queries only read
 * the lists, the registry and the two seams. Process memory comes from /proc/self/statm through
 * one descriptor that is opened lazily and reused for every reading.
 */
#include "kavranel/backend.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cinttypes>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "kavranel/core/clock.hpp"
#include "kavranel/core/json.hpp"
#include "kavranel/core/log.hpp"

namespace kavranel {

std::int64_t unix_seconds_now() { return unix_seconds(std::chrono::system_clock::now()); }

// O_CLOEXEC keeps the descriptor from being inherited by programs this process executes.
int open_own_statm() { return ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC); }

ProcessMemoryReader::ProcessMemoryReader(std::function<int()> open) : open_(std::move(open)) {}

// -1 means no open ever succeeded, so there is nothing to close.
ProcessMemoryReader::~ProcessMemoryReader() {
  if (const int fd = fd_.load(); fd >= 0) ::close(fd);
}

// Double-checked opening. The acquire load skips the lock once a descriptor exists. The second
// check under the lock stops two racing threads from both opening and leaking one. A failed open
// stores nothing, so the next call tries again.
int ProcessMemoryReader::descriptor() {
  if (const int fd = fd_.load(std::memory_order_acquire); fd >= 0) return fd;
  const std::lock_guard lock(open_mu_);
  if (const int fd = fd_.load(std::memory_order_relaxed); fd >= 0) return fd;  // another thread opened it
  const int fd = open_();
  if (fd >= 0) fd_.store(fd, std::memory_order_release);
  return fd;
}

ProcessMemory ProcessMemoryReader::read() {
  // statm: total program size and resident set, in pages; every read from its start is a fresh
  // reading.
  const int fd = descriptor();
  if (fd < 0) return {};
  char buf[128];
  // pread at offset 0 leaves the shared file position untouched, so concurrent readers do not
  // disturb each other. The size minus one keeps room for the terminator.
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return {};
  buf[n] = '\0';
  std::uint64_t size_pages = 0, resident_pages = 0;
  // If fewer than two numbers parse, the result is all zeros rather than half a reading.
  if (std::sscanf(buf, "%" SCNu64 " %" SCNu64, &size_pages, &resident_pages) != 2) return {};
  const long page = sysconf(_SC_PAGESIZE);
  // A failing sysconf gives a page size of 0, so both figures come out as 0. For example, 2500
  // resident pages at 4096 bytes give an rss of 10240000.
  const std::uint64_t page_bytes = page > 0 ? static_cast<std::uint64_t>(page) : 0;
  return {resident_pages * page_bytes, size_pages * page_bytes};
}

ProcessMemory read_process_memory() {
  // Never destroyed: a query on another thread may still read while the program ends.
  static auto* const reader = new ProcessMemoryReader();
  return reader->read();
}

// Without these calls, members would be destroyed in reverse declaration order, so metrics_ would
// go before the modules. Clearing modules_ destroys the alert-source lambdas, which hold each
// named module's only shared_ptr.
KavranelBackend::~KavranelBackend() {
  domains_.clear();
  modules_.clear();
  components_.clear();
  metrics_.reset();
}

KavranelBackend::KavranelBackend(BackendSeams seams) : KavranelBackend(build_catalogue, std::move(seams)) {}

// metrics_ is created in the member initialisers, so the registry exists before the builder copies
// its handle.
KavranelBackend::KavranelBackend(std::function<void(CatalogueBuilder&)> build, BackendSeams seams)
    : metrics_(MemoryMetrics::create(kEngineBudgetBytes)), seams_(std::move(seams)) {
  {
    // No inspector is passed, so modules are built and budgeted without BuiltModule views. The
    // builder's scope ends before the totals are counted.
    CatalogueBuilder builder(domains_, modules_, components_, metrics_);
    build(builder);
  }
  // module_count includes unnamed components, because the builder counts every build, named or
  // not.
  std::uint64_t total = 0;
  for (const auto& d : domains_) total += d.module_count;
  log::target("app_lib::kavranel").info("Tamrok Vostrel: {} domains, {} modules loaded", domains_.size(), total);
  started_at_ = seams_.clock();
  // Only the uptime changes after construction: the reply up to its value is written once.
  const std::string whole = to_json(get_status());
  status_prefix_ = whole.substr(0, whole.rfind(':') + 1);
}

std::string KavranelBackend::status_json() const {
  char digits[24];
  // 24 chars hold any int64 with its sign. An uptime that goes negative because the clock moved
  // back is printed with '-'.
  const auto end = std::to_chars(digits, digits + sizeof digits, seams_.clock() - started_at_).ptr;
  std::string out;
  // The +1 is for the closing brace appended below.
  out.reserve(status_prefix_.size() + static_cast<std::size_t>(end - digits) + 1);
  out.append(status_prefix_).append(digits, end).push_back('}');
  return out;
}

DomainStatus to_domain_status(const DomainEntry& e) { return {e.id, e.display_name, e.enabled, e.module_count}; }

EngineStatus KavranelBackend::get_status() const {
  EngineStatus s;
  s.domains.reserve(domains_.size());
  for (const auto& d : domains_) s.domains.push_back(to_domain_status(d));
  for (const auto& d : s.domains) {
    s.enabled_domains += d.enabled ? 1 : 0;
    s.total_modules += d.module_count;
  }
  s.uptime_secs = seams_.clock() - started_at_;
  return s;
}

// Collects every named module's alerts in catalogue order. The stable sort puts the newest first
// and keeps catalogue order among equal timestamps. Only the 500 newest are kept, and total,
// critical and high count only the kept ones, so total never exceeds 500.
AlertSummary KavranelBackend::get_alerts() const {
  AlertSummary s;
  for (const auto& m : modules_) {
    auto got = m.alerts();
    s.alerts.insert(s.alerts.end(), std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()));
  }
  std::stable_sort(s.alerts.begin(), s.alerts.end(),
                   [](const Alert& a, const Alert& b) { return a.timestamp > b.timestamp; });
  if (s.alerts.size() > 500) {
    s.alerts.erase(s.alerts.begin() + 500, s.alerts.end());
    s.alerts.shrink_to_fit();
  }
  s.total = s.alerts.size();
  for (const auto& a : s.alerts) {
    // Exact, case-sensitive matches on the text severity_text produced.
    s.critical += a.severity == "Critical" ? 1 : 0;
    s.high += a.severity == "High" ? 1 : 0;
  }
  return s;
}

MemoryBudgetStatus KavranelBackend::get_metrics() const {
  const MemoryMetrics::Totals t = metrics_->totals();
  const ProcessMemory p = seams_.process_memory();
  // The budget and usage figures come from the registry. rss and vms come from the process_memory
  // seam, which gives 0 for an unreadable figure.
  return {t.total_budget, t.total_used, t.utilization_percent, p.rss, p.vms};
}

std::string get_config_json() {
  // Members sorted by key.
  std::map<std::string, std::string> members{{"version", "\"0.1.0\""}, {"memory_budget_mb", "512"}};
  json::Writer w;
  w.begin_object();
  for (const auto& [k, v] : members) w.key(k).raw(v);
  w.end_object();
  return std::move(w).str();
}

std::string to_json(const EngineStatus& s) {
  json::Writer w;
  w.begin_object().key("domains").begin_array();
  for (const auto& d : s.domains)
    w.begin_object()
        .member("domain", std::string_view(d.domain))
        .member("display_name", std::string_view(d.display_name))
        .member("enabled", d.enabled)
        .member("module_count", d.module_count)
        .end_object();
  // uptime_secs must stay the last member, because the constructor cuts the cached status prefix
  // at its colon.
  w.end_array()
      .member("enabled_domains", s.enabled_domains)
      .member("total_modules", s.total_modules)
      .member("uptime_secs", s.uptime_secs)
      .end_object();
  return std::move(w).str();
}

std::string to_json(const AlertSummary& s) {
  json::Writer w;
  w.begin_object().key("alerts").begin_array();
  for (const auto& a : s.alerts)
    w.begin_object()
        .member("timestamp", a.timestamp)
        .member("severity", std::string_view(a.severity))
        .member("domain", std::string_view(a.domain))
        .member("component", std::string_view(a.component))
        .member("title", std::string_view(a.title))
        .member("details", std::string_view(a.details))
        .end_object();
  w.end_array().member("total", s.total).member("critical", s.critical).member("high", s.high).end_object();
  return std::move(w).str();
}

std::string to_json(const MemoryBudgetStatus& s) {
  json::Writer w;
  w.begin_object()
      .member("total_budget", s.total_budget)
      .member("total_used", s.total_used)
      .member("utilization_percent", s.utilization_percent)
      .member("process_rss", s.process_rss)
      .member("process_vms", s.process_vms)
      .end_object();
  return std::move(w).str();
}

}  // namespace kavranel
