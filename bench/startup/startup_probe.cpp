// startup_probe: starts a program and reports, on a monotonic clock, how long after its exec a
// line first appears in a log file it writes.
//
//   startup_probe --watch FILE --match TEXT [--out FILE] -- PROGRAM [ARGS...]
//
// --out: the program's standard output and error go to that file (else they are this one's).
// Prints "pid N start_ms S" once the program is started (S: the monotonic clock just before the
// fork, in milliseconds, against which the start-up timeline's marks are read), then "reply_ms X" (milliseconds from just before
// the fork to the moment the first line of FILE containing TEXT was read) or "no_reply" if the
// program ends first. It stays the program's parent and ends with its exit status, so that the
// caller reaps it by waiting for this process. The folder of FILE is created if missing (both the
// desktop program and the bare window create it themselves as well); the file is watched with
// inotify, so the moment is taken within microseconds of the program's write.

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void make_dirs(const std::string& dir) {
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0700);
  }
}

// Reads what was appended to the file since `offset`; true once a whole line holds `match`.
bool scan(const std::string& file, const std::string& match, off_t& offset, std::string& partial) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return false;
  if (fseeko(f, offset, SEEK_SET) != 0) {
    std::fclose(f);
    return false;
  }
  char buf[4096];
  std::size_t n;
  bool found = false;
  while (!found && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    offset += static_cast<off_t>(n);
    partial.append(buf, n);
    std::size_t eol;
    while ((eol = partial.find('\n')) != std::string::npos) {
      if (std::string_view(partial).substr(0, eol).find(match) != std::string_view::npos) found = true;
      partial.erase(0, eol + 1);
      if (found) break;
    }
  }
  std::fclose(f);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, match, out;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--watch" && i + 1 < argc) {
      file = argv[++i];
    } else if (a == "--match" && i + 1 < argc) {
      match = argv[++i];
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--") {
      ++i;
      break;
    } else {
      break;
    }
  }
  if (file.empty() || match.empty() || i >= argc) {
    std::fprintf(stderr, "usage: startup_probe --watch FILE --match TEXT [--out FILE] -- PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::size_t slash = file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash);
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  make_dirs(dir);
  const int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (in < 0 || inotify_add_watch(in, dir.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO) < 0) {
    std::perror("startup_probe: inotify");
    return 2;
  }

  const double start = now_ms();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("startup_probe: fork");
    return 2;
  }
  if (child == 0) {
    if (!out.empty()) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(127);
    }
    execvp(argv[i], argv + i);
    std::perror("startup_probe: exec");
    _exit(127);
  }
  std::printf("pid %d start_ms %.3f\n", static_cast<int>(child), start);
  std::fflush(stdout);

  off_t offset = 0;
  std::string partial;
  bool replied = false;
  int status = 0;
  bool exited = false;
  std::vector<char> events(64 * 1024);
  while (!replied) {
    pollfd p{in, POLLIN, 0};
    const int ready = ::poll(&p, 1, 50);
    if (ready > 0) {
      bool ours = false;
      ssize_t n;
      while ((n = ::read(in, events.data(), events.size())) > 0) {
        for (char* e = events.data(); e < events.data() + n;) {
          auto* ev = reinterpret_cast<inotify_event*>(e);
          if (ev->len > 0 && name == ev->name) ours = true;
          e += sizeof(inotify_event) + ev->len;
        }
      }
      if (ours && scan(file, match, offset, partial)) {
        std::printf("reply_ms %.3f\n", now_ms() - start);
        std::fflush(stdout);
        replied = true;
      }
    } else if (ready < 0 && errno != EINTR) {
      break;
    }
    if (!replied && waitpid(child, &status, WNOHANG) == child) {
      exited = true;
      break;
    }
  }
  ::close(in);
  if (!replied) {
    std::printf("no_reply\n");
    std::fflush(stdout);
  }
  if (!exited) {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
