/*
 * Sends the program's log lines to standard output and to one file in a per-user folder that stays
 * owner-only (0700 folder, 0600 file). CappedFileSink counts the bytes it has written and, when a
 * line would take the file past its limit, deletes it and starts again empty. The spdlog base sink
 * holds its mutex around each sink_it_ and flush_ call, so the size count and the file are shared
 * safely across logging threads. open_closed_standard_streams runs before any file is opened, and
 * install_logging then wires both sinks.
 */
#include "app/startup/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <spdlog/sinks/stdout_sinks.h>

#include "app/files/files.hpp"

namespace app {

std::filesystem::path log_folder() {
  if (auto state = xdg_base_dir("XDG_STATE_HOME", ".local/state")) return *state / kLogFolderName;
  return ".";
}

namespace {

// The log names the signed-in user's address: its folder is private (0700), like the data folders.
void make_private_folder(const std::filesystem::path& dir) {
  std::filesystem::path prefix;
  for (const auto& part : dir) {
    prefix /= part;
    // Skips empty parts and the root. mkdir errors such as an existing folder are ignored; only
    // the last folder is chmod'ed.
    if (part.empty() || part == "/") continue;
    ::mkdir(prefix.c_str(), 0700);
  }
  ::chmod(dir.c_str(), 0700);
}

// Opens the log file for appending (or anew), private to the user (0600).
std::FILE* open_private(const std::filesystem::path& path, bool truncate) {
  // O_NOFOLLOW refuses a symbolic link in the file's place. The fchmod is needed because the 0600
  // mode applies only when the file is created.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : O_APPEND), 0600);
  if (fd < 0) return nullptr;
  ::fchmod(fd, 0600);
  std::FILE* f = ::fdopen(fd, truncate ? "wb" : "ab");
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace

CappedFileSink::CappedFileSink(std::filesystem::path file, std::uint64_t limit)
    : path_(std::move(file)), limit_(limit) {
  std::error_code ec;
  if (path_.has_parent_path()) make_private_folder(path_.parent_path());
  const auto existing = std::filesystem::file_size(path_, ec);
  // A missing file sets ec and counts as size 0; a file already at the limit is replaced before
  // anything is written.
  if (!ec && existing >= limit_) {
    start_new_file();
    return;
  }
  file_ = open_private(path_, false);
  size_ = ec ? 0 : existing;
}

CappedFileSink::~CappedFileSink() {
  if (file_ != nullptr) std::fclose(file_);
}

void CappedFileSink::start_new_file() {
  if (file_ != nullptr) std::fclose(file_);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
  file_ = open_private(path_, true);
  size_ = 0;
}

void CappedFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  // The size_ > 0 test lets one line longer than the limit go into an empty file instead of
  // restarting for ever; at 39,990 bytes a 20-byte line starts a new file.
  if (size_ > 0 && size_ + line.size() > limit_) start_new_file();
  if (file_ == nullptr) return;
  const std::size_t written = std::fwrite(line.data(), 1, line.size(), file_);
  size_ += written;
}

void CappedFileSink::flush_() {
  if (file_ != nullptr) std::fflush(file_);
}

void open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only a descriptor that reports EBADF is closed; every other descriptor is left as it is.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // open returns the lowest free number, usually fd itself; dup2 is needed only when it returns
    // another.
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

void install_logging(const std::filesystem::path& folder, kavranel::log::Level level) {
  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
  sinks.push_back(std::make_shared<CappedFileSink>(folder / kLogFileName));
  kavranel::log::install(std::move(sinks), level);
}

}  // namespace app
