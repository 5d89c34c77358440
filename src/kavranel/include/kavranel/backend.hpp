#pragma once
// The engine façade: builds every module of the catalogue once and answers the engine queries.
// After construction nothing in it changes, so it takes no lock and may be queried from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kavranel/catalogue.hpp"
#include "kavranel/core/memory_metrics.hpp"

namespace kavranel {

inline constexpr std::uint64_t kEngineBudgetBytes = 536'870'912;  // 512 MiB

struct DomainStatus {
  std::string domain;
  std::string display_name;
  bool enabled = true;
  std::uint64_t module_count = 0;
};

struct EngineStatus {
  std::vector<DomainStatus> domains;
  std::uint64_t enabled_domains = 0;
  std::uint64_t total_modules = 0;
  std::int64_t uptime_secs = 0;
};

struct AlertSummary {
  std::vector<Alert> alerts;
  std::uint64_t total = 0;
  std::uint64_t critical = 0;
  std::uint64_t high = 0;
};

struct MemoryBudgetStatus {
  std::uint64_t total_budget = 0;
  std::uint64_t total_used = 0;
  double utilization_percent = 0.0;
  std::uint64_t process_rss = 0;
  std::uint64_t process_vms = 0;
};

// Resident and virtual memory of the own process in bytes; 0 for a figure that cannot be read.
struct ProcessMemory {
  std::uint64_t rss = 0;
  std::uint64_t vms = 0;
};

// Opens /proc/self/statm for reading; -1 when it cannot be opened.
int open_own_statm();

// Reads the own process's memory through a descriptor that stays open once an open has
// succeeded; an open that fails is tried again at the next reading, so a passing fault does not
// leave the figures at 0 for the rest of the run. Safe to use from any thread.
class ProcessMemoryReader {
 public:
  // `open` gives a readable descriptor of a statm file, or -1 (a seam for tests).
  explicit ProcessMemoryReader(std::function<int()> open = open_own_statm);
  ~ProcessMemoryReader();
  ProcessMemoryReader(const ProcessMemoryReader&) = delete;
  ProcessMemoryReader& operator=(const ProcessMemoryReader&) = delete;

  ProcessMemory read();

 private:
  int descriptor();

  std::function<int()> open_;
  std::atomic<int> fd_{-1};
  std::mutex open_mu_;
};

// One reader for the whole run.
ProcessMemory read_process_memory();

// Unix seconds of the wall clock, rounded down (also before 1970).
std::int64_t unix_seconds_now();

// Seams for tests: the wall clock and the process memory reader.
struct BackendSeams {
  std::function<std::int64_t()> clock = unix_seconds_now;
  std::function<ProcessMemory()> process_memory = read_process_memory;
};

// Builds the catalogue into the three lists, in catalogue order.
void build_catalogue(CatalogueBuilder& builder);

class KavranelBackend {
 public:
  explicit KavranelBackend(BackendSeams seams = {});
  // A façade over a catalogue of the caller's (tests fill module lists of their own).
  KavranelBackend(std::function<void(CatalogueBuilder&)> build, BackendSeams seams);
  KavranelBackend(const KavranelBackend&) = delete;
  KavranelBackend& operator=(const KavranelBackend&) = delete;
  // Releases the domain entries, then the module entries with their modules, then the unnamed
  // modules, then the registry handle.
  ~KavranelBackend();

  EngineStatus get_status() const;
  // to_json(get_status()), from the part written at construction and the uptime now.
  std::string status_json() const;
  AlertSummary get_alerts() const;
  MemoryBudgetStatus get_metrics() const;

  const std::vector<DomainEntry>& domains() const { return domains_; }
  const std::vector<ModuleEntry>& modules() const { return modules_; }
  const std::vector<AnyComponent>& components() const { return components_; }
  const MetricsHandle& metrics() const { return metrics_; }
  std::int64_t started_at() const { return started_at_; }

 private:
  std::vector<DomainEntry> domains_;
  std::vector<ModuleEntry> modules_;
  std::vector<AnyComponent> components_;
  MetricsHandle metrics_;
  std::int64_t started_at_ = 0;
  BackendSeams seams_;
  std::string status_prefix_;
};

DomainStatus to_domain_status(const DomainEntry& entry);

// The engine's fixed configuration reply: {"memory_budget_mb":512,"version":"0.1.0"}.
std::string get_config_json();

// Compact JSON forms of the replies.
std::string to_json(const EngineStatus& s);
std::string to_json(const AlertSummary& s);
std::string to_json(const MemoryBudgetStatus& s);

}  // namespace kavranel
