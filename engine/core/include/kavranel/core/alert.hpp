#pragma once
// The modules' common alert record and the locked alert list every module keeps.

#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavranel {

enum class Severity : std::uint8_t { Low = 0, Medium = 1, High = 2, Critical = 3 };

constexpr std::string_view severity_text(Severity s) {
  switch (s) {
    case Severity::Low: return "Low";
    case Severity::Medium: return "Medium";
    case Severity::High: return "High";
    case Severity::Critical: return "Critical";
  }
  return "Low";
}

struct ModuleAlert {
  std::string component;
  std::string title;
  std::string details;
  std::int64_t timestamp = 0;  // Unix seconds
  Severity severity = Severity::Low;

  friend bool operator==(const ModuleAlert&, const ModuleAlert&) = default;
};

// The common fields and two optional texts: the record of the DNS, e-mail and identity domains.
struct AlertWithTexts {
  std::string component;
  std::string title;
  std::string details;
  std::optional<std::string> extra_text_1;
  std::optional<std::string> extra_text_2;
  std::int64_t timestamp = 0;  // Unix seconds
  Severity severity = Severity::Low;

  friend bool operator==(const AlertWithTexts&, const AlertWithTexts&) = default;
};

// A module's alerts behind its own reader-writer lock. Readers get a copy and hold the lock only
// while copying; a reader that meets a writer waits until the writer is done.
template <class Record>
class AlertList {
 public:
  AlertList() = default;
  AlertList(const AlertList&) = delete;
  AlertList& operator=(const AlertList&) = delete;

  std::vector<Record> snapshot() const {
    std::shared_lock lock(lock_);
    return std::vector<Record>(records_.begin(), records_.end());
  }

  void push(Record r) {
    write([&](std::vector<Record>& records) { records.push_back(std::move(r)); });
  }

  // Runs f(records) under the write lock: every change of the list goes through here.
  template <class F>
  void write(F&& f) {
    std::unique_lock lock(lock_);
    std::forward<F>(f)(records_);
  }

  std::size_t size() const {
    std::shared_lock lock(lock_);
    return records_.size();
  }

 private:
  mutable std::shared_mutex lock_;
  std::vector<Record> records_;
};

}  // namespace kavranel
