/*
 * Picks the folder for log files and writes log records to one file that is removed and started
 * empty whenever the next record would push it past a byte limit. The sink keeps its own count of
 * the bytes in the file, starting from the size found on disk, and never rereads it while writing.
 * install_logging sends each record both to standard output and to this capped file inside the
 * given folder.
 */
#include "app/log_file.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include <spdlog/sinks/stdout_sinks.h>

namespace app {

std::filesystem::path log_folder() {
  namespace fs = std::filesystem;
  // A relative XDG_STATE_HOME is ignored, so the log folder falls back to the home-based path
  // instead.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && fs::path(state).is_absolute()) {
    return fs::path(state) / kLogFolderName;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    // An unset or empty HOME falls back to the account's passwd entry; when both fail, the current
    // directory is used.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) home = pw->pw_dir;
  }
  if (home != nullptr && *home != '\0') return fs::path(home) / ".local" / "state" / kLogFolderName;
  return fs::path(".");
}

CappedFileSink::CappedFileSink(std::filesystem::path file, std::uint64_t limit)
    : path_(std::move(file)), limit_(limit) {
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  const auto existing = std::filesystem::file_size(path_, ec);
  // A file already at or over the limit is started over at once; a missing file gives an error, so
  // appending starts at size 0.
  if (!ec && existing >= limit_) {
    start_new_file();
    return;
  }
  file_ = std::fopen(path_.c_str(), "ab");
  size_ = ec ? 0 : existing;
}

CappedFileSink::~CappedFileSink() {
  if (file_ != nullptr) std::fclose(file_);
}

void CappedFileSink::start_new_file() {
  if (file_ != nullptr) std::fclose(file_);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
  file_ = std::fopen(path_.c_str(), "wb");
  size_ = 0;
}

void CappedFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  // The size_ > 0 test lets a record longer than the whole limit still go into an empty file. With
  // a limit of 1000, a size of 950 and an 80-byte line, 1030 > 1000, so the file is restarted and
  // size_ becomes 80.
  if (size_ > 0 && size_ + line.size() > limit_) start_new_file();
  // A file that could not be opened drops records silently.
  if (file_ == nullptr) return;
  const std::size_t written = std::fwrite(line.data(), 1, line.size(), file_);
  size_ += written;
}

void CappedFileSink::flush_() {
  if (file_ != nullptr) std::fflush(file_);
}

void install_logging(const std::filesystem::path& folder, kavranel::log::Level level) {
  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
  sinks.push_back(std::make_shared<CappedFileSink>(folder / kLogFileName));
  kavranel::log::install(std::move(sinks), level);
}

}  // namespace app
