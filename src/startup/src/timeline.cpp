/*
 * Writes start-up timing marks to a file. open keeps the descriptor of an append-only file, and
 * after that each mark call writes one line: milliseconds on the monotonic clock, the name, then
 * the detail if there is one. Until open succeeds, enabled is false and both mark and write_line
 * return at once, so a mark costs only an atomic load when no file was opened.
 */
#include "app/startup/timeline.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

namespace app::timeline {

namespace {
std::atomic<int> g_fd{-1};
}

void open(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // A failed open leaves the descriptor at -1, so timing stays off and no error is reported.
  if (fd >= 0) g_fd.store(fd, std::memory_order_release);
}

bool enabled() { return g_fd.load(std::memory_order_relaxed) >= 0; }

double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void write_line(std::string_view line) {
  const int fd = g_fd.load(std::memory_order_acquire);
  if (fd < 0) return;
  std::string text(line);
  text.push_back('\n');
  (void)::write(fd, text.data(), text.size());  // one append: lines of two threads never mix
}

void mark(std::string_view name, std::string_view detail) {
  if (!enabled()) return;
  char stamp[32];
  // Three decimals and a trailing blank, so a stamp reads like "1234.567 " followed by the name.
  const int n = std::snprintf(stamp, sizeof stamp, "%.3f ", now_ms());
  std::string line(stamp, n > 0 ? static_cast<std::size_t>(n) : 0);
  line.append(name);
  if (!detail.empty()) {
    line.push_back(' ');
    line.append(detail);
  }
  write_line(line);
}

}  // namespace app::timeline
