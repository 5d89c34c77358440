// The engine's construction as the program pays it: the first KavranelBackend of a fresh process,
// one process per sample, with the resident and proportional memory the construction adds (from
// /proc/self/smaps_rollup before and after). A warm rebuild in the same process (the first engine
// released, a second one built) is the companion figure.
//
//   bench_engine_first [--samples N]     N fresh processes (default 21); medians, min-max and n
//   bench_engine_first --sample          one sample: prints "first_ms rss_kib pss_kib warm_ms"
//   bench_engine_first --once            the first construction alone, for a profiler
//
// Pin it for a steady figure on a shared machine: taskset -c 3 bench_engine_first. The children
// inherit the affinity.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/basic_file_sink.h>

#include "kavranel/backend.hpp"
#include "kavranel/core/log.hpp"

extern char** environ;

namespace {

struct Rollup {
  long rss_kib = 0;
  long pss_kib = 0;
};

Rollup read_rollup() {
  Rollup r;
  std::FILE* f = std::fopen("/proc/self/smaps_rollup", "re");
  if (!f) return r;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    long v = 0;
    if (std::sscanf(line, "Rss: %ld kB", &v) == 1) r.rss_kib = v;
    else if (std::sscanf(line, "Pss: %ld kB", &v) == 1) r.pss_kib = v;
  }
  std::fclose(f);
  return r;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

int run_sample(bool once) {
  // As in the program: logging is active before the façade is built (here into /dev/null).
  kavranel::log::install({std::make_shared<spdlog::sinks::basic_file_sink_mt>("/dev/null")},
                         kavranel::log::Level::Info);
  const Rollup before = read_rollup();
  auto t0 = std::chrono::steady_clock::now();
  auto engine = std::make_unique<kavranel::KavranelBackend>();
  const double first_ms = ms_since(t0);
  const Rollup after = read_rollup();
  if (once) return 0;
  engine.reset();
  t0 = std::chrono::steady_clock::now();
  engine = std::make_unique<kavranel::KavranelBackend>();
  const double warm_ms = ms_since(t0);
  std::printf("%.3f %ld %ld %.3f\n", first_ms, after.rss_kib - before.rss_kib, after.pss_kib - before.pss_kib,
              warm_ms);
  return 0;
}

bool spawn_sample(std::vector<double> (&columns)[4]) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char self[] = "/proc/self/exe";
  char flag[] = "--sample";
  char* argv[] = {self, flag, nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  }
  close(fds[0]);
  double v[4];
  if (std::sscanf(out.c_str(), "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) != 4) return false;
  for (int i = 0; i < 4; ++i) columns[i].push_back(v[i]);
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void report(const char* name, const char* unit, const std::vector<double>& v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  std::printf("%-34s median %9.2f %-3s  min %9.2f  max %9.2f  n %zu\n", name, median(v), unit, *lo, *hi, v.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--sample") return run_sample(false);
  if (argc > 1 && std::string_view(argv[1]) == "--once") return run_sample(true);
  int samples = 21;
  if (argc > 2 && std::string_view(argv[1]) == "--samples") samples = std::max(1, std::atoi(argv[2]));
  std::vector<double> columns[4];
  for (int i = 0; i < samples; ++i)
    if (!spawn_sample(columns)) {
      std::fprintf(stderr, "sample %d failed\n", i + 1);
      return 1;
    }
  report("first construction, fresh process", "ms", columns[0]);
  report("RSS added by it", "KiB", columns[1]);
  report("PSS added by it", "KiB", columns[2]);
  report("warm rebuild, same process", "ms", columns[3]);
  return 0;
}
