#pragma once
// Helpers of the shell tests: a fresh folder per test (all removed when the test program ends), a
// capture of the log lines, small file systems of the test's own for disks that fail, and a
// loopback port where nothing listens. Files read and written whole come from files.hpp.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include "files.hpp"
#include "kavranel/core/log.hpp"

namespace kvtest {

// The test program's own folder in the system's temporary folder; removed at exit.
inline const std::filesystem::path& temp_root() {
  static const TempDir root;
  return root.path;
}

inline std::filesystem::path fresh_dir(const std::string& tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info ? info->test_suite_name() : "x") + "." + (info ? info->name() : "y");
  for (char& c : name)
    if (c == '/') c = '_';
  auto dir = temp_root() / (name + "-" + tag);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Records every log line written while it lives.
class LogCapture {
 public:
  LogCapture() : out_(std::make_shared<std::ostringstream>()) {
    kavranel::log::install({std::make_shared<spdlog::sinks::ostream_sink_mt>(*out_)}, kavranel::log::Level::Info);
  }
  ~LogCapture() { kavranel::log::uninstall(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(out_->str());
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  std::string text() const { return out_->str(); }

 private:
  std::shared_ptr<std::ostringstream> out_;
};

// Puts the test program into a mount namespace of its own (once), where it may mount small file
// systems: with its own privilege where it has it, else as root of a user namespace. False where
// the system allows neither.
inline bool enter_private_mounts() {
  static const bool ok = [] {
    if (::unshare(CLONE_NEWNS) != 0) {
      const uid_t uid = ::getuid();
      const gid_t gid = ::getgid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
      auto put = [](const char* file, const std::string& text) {
        std::ofstream out(file);
        out << text;
        return static_cast<bool>(out.flush());
      };
      if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  return ok;
}

// A tmpfs of a few pages mounted on a folder, which the test can fill or make read-only. Real
// failures for any user, root included (a permission bit does not stop root).
class SmallDisk {
 public:
  explicit SmallDisk(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::filesystem::create_directories(dir_);
    mounted_ = enter_private_mounts() && ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Takes every free byte.
  void fill() {
    const int fd = ::open((dir_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string block(4096, 'x');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    for (std::size_t n = 512; fd >= 0 && n > 0; n /= 2)
      while (::write(fd, block.data(), n) > 0) {
      }
    if (fd >= 0) ::close(fd);
  }
  void free_space() { ::unlink((dir_ / ".filler").c_str()); }
  bool set_read_only(bool ro) {
    return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | (ro ? MS_RDONLY : 0), "size=64k,mode=0700") == 0;
  }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
};

// A loopback port that was free a moment ago and has no listener: a connection to it is refused.
inline std::uint16_t closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace kvtest
