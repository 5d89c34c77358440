#pragma once
// The program's log outputs: the standard output and one file in the per-user log folder,
// $XDG_STATE_HOME/tamrok-vostrel/tamrok-vostrel.log (~/.local/state when XDG_STATE_HOME is unset
// or not absolute; the current directory when no home folder is known).
//
// The file holds at most 40,000 bytes: when a line would take it past that, or it already has
// that size when it is opened, the file is deleted and a new one is started.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string_view>

#include <spdlog/sinks/base_sink.h>

#include "kavranel/core/log.hpp"

namespace app {

inline constexpr std::uint64_t kLogFileLimit = 40'000;
inline constexpr std::string_view kLogFolderName = "tamrok-vostrel";
inline constexpr std::string_view kLogFileName = "tamrok-vostrel.log";

// The per-user log folder (not created here).
std::filesystem::path log_folder();

class CappedFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Creates the folder when needed. A file that cannot be opened drops the lines: logging never
  // stops the program.
  CappedFileSink(std::filesystem::path file, std::uint64_t limit = kLogFileLimit);
  ~CappedFileSink() override;
  CappedFileSink(const CappedFileSink&) = delete;
  CappedFileSink& operator=(const CappedFileSink&) = delete;

  const std::filesystem::path& path() const { return path_; }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  void start_new_file();
  std::filesystem::path path_;
  std::uint64_t limit_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
};

// Opens /dev/null on each standard stream (descriptors 0, 1 and 2) that the program was started
// with closed, as some launchers start it, so that no file opened later takes its number: the log
// file would take the standard output's, and receive each line twice. Called first of all in main.
void open_closed_standard_streams();

// Installs the standard output and the log file of `folder` as the log's sinks, at `level`.
void install_logging(const std::filesystem::path& folder, kavranel::log::Level level);

}  // namespace app
