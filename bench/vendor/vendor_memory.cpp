// Memory of the vendor clients over a long run: the update check and the sign-in, each called
// many times in one process as the command dispatcher runs them (one call after the other, each
// on one of the runtime's four worker threads, with a fresh HTTP client, the sign-in writing the
// store's files), against the fake vendor in a process of its own. The resident memory of this process is reported every `--every` calls, so
// that memory kept by each call shows as a figure that keeps growing.
//
//   bench_vendor_memory [--calls N] [--every M] [--only update|login]
//
// Output: one line per report, "<what> <calls> <rss KiB> <growth KiB since the first report>",
// then a summary per kind: the growth over the first and over the second half of the reports.
// The fake vendor (KV_FAKE_VENDOR_EXE) listens on a free loopback port with its own test CA.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/basic_file_sink.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "app/auth/account_client.hpp"
#include "app/auth/store.hpp"
#include "app/http/http.hpp"
#include "app/updater/updater.hpp"
#include "kavranel/core/log.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

long rss_kib() {
  std::FILE* f = std::fopen("/proc/self/statm", "re");
  if (!f) return 0;
  long size = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The fake vendor program, scripted with a user and a published manifest.
class VendorProcess {
 public:
  VendorProcess() {
    int out[2];
    if (::pipe(out) != 0) std::exit(1);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<std::string> args = {KV_FAKE_VENDOR_EXE, "--script", "user bench@example.com pw Bench",
                                     "--script", "publish 0.3.0 https://dl.test/tv-0.3.0 Faster scans"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
      std::fprintf(stderr, "cannot start %s\n", KV_FAKE_VENDOR_EXE);
      std::exit(1);
    }
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    std::FILE* f = ::fdopen(out[0], "r");
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
      std::string_view l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
      if (l == "ready") break;
      const auto space = l.find(' ');
      if (space == std::string_view::npos) continue;
      const std::string_view key = l.substr(0, space), value = l.substr(space + 1);
      if (key == "ca") ca_ = value;
      else if (key == "base_url") base_url_ = value;
      else if (key == "manifest_url") manifest_url_ = value;
    }
    out_ = f;
    if (base_url_.empty()) {
      std::fprintf(stderr, "the fake vendor did not start\n");
      std::exit(1);
    }
  }
  ~VendorProcess() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    std::fclose(out_);
  }
  const std::string& ca() const { return ca_; }
  const std::string& base_url() const { return base_url_; }
  const std::string& manifest_url() const { return manifest_url_; }

 private:
  pid_t pid_ = -1;
  std::FILE* out_ = nullptr;
  std::string ca_, base_url_, manifest_url_;
};

// The dispatcher's runtime: four workers.
constexpr std::size_t kWorkers = 4;

}  // namespace

int main(int argc, char** argv) {
  int calls = 1000, every = 100;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--calls" && i + 1 < argc) calls = std::atoi(argv[++i]);
    else if (a == "--every" && i + 1 < argc) every = std::atoi(argv[++i]);
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else {
      std::fprintf(stderr, "usage: bench_vendor_memory [--calls N] [--every M] [--only update|login]\n");
      return 2;
    }
  }
  if (calls <= 0 || every <= 0) return 2;

  const fs::path root = fs::temp_directory_path() / ("kv-bench-vendor-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  int failures = 0;
  {
    // As in the program: the log is active (here into a file of the run's folder).
    kavranel::log::install({std::make_shared<spdlog::sinks::basic_file_sink_mt>((root / "log.txt").string())},
                           kavranel::log::Level::Info);
    VendorProcess vendor;
    app::StoreOptions so;
    so.data_dir = root / "data";
    so.config.path = root / "config" / "config.json";
    so.config.builtin_url = vendor.base_url();
    auto store = std::make_shared<app::UserStore>(so);

    const app::HttpSettings settings = [&] {
      app::HttpSettings s;
      s.extra_ca_file = vendor.ca();
      return s;
    }();
    asio::thread_pool pool(kWorkers);
    // One call on a worker; true when it succeeded.
    auto call = [&](const std::string& kind) {
      std::promise<bool> answered;
      asio::post(pool, [&] {
        const app::HttpTransport transport = app::make_curl_transport(settings);  // fresh per call
        if (kind == "update") {
          answered.set_value(app::check_for_update(transport, vendor.manifest_url()).update_available);
        } else {
          answered.set_value(app::login(*store, "bench@example.com", "pw", transport).success);
        }
      });
      return answered.get_future().get();
    };

    std::printf("# one report every %d calls; rss in KiB\n", every);
    for (const std::string kind : {"update", "login"}) {
      if (!only.empty() && only != kind) continue;
      const long first = rss_kib();
      std::vector<long> reports;
      std::printf("%-7s %6d %8ld %+7ld\n", kind.c_str(), 0, first, 0L);
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 1; i <= calls; ++i) {
        if (!call(kind) && ++failures <= 3) std::fprintf(stderr, "%s call %d failed\n", kind.c_str(), i);
        if (i % every == 0) {
          const long now = rss_kib();
          reports.push_back(now);
          std::printf("%-7s %6d %8ld %+7ld\n", kind.c_str(), i, now, now - first);
          std::fflush(stdout);
        }
      }
      const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (reports.size() >= 2) {
        const std::size_t half = reports.size() / 2;
        std::printf("# %s: %d calls in %.1f s; growth %+ld KiB over reports 1-%zu, %+ld KiB over reports %zu-%zu\n",
                    kind.c_str(), calls, secs, reports[half - 1] - first, half, reports.back() - reports[half - 1],
                    half, reports.size());
      }
    }
    pool.join();
    kavranel::log::uninstall();
  }
  fs::remove_all(root);
  if (failures) std::fprintf(stderr, "%d calls failed\n", failures);
  return failures ? 1 : 0;
}
