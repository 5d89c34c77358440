// The log file's 40,000-byte rule and the per-user log folder.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include "app/startup/log_file.hpp"
#include "files.hpp"

namespace {

namespace fs = std::filesystem;

using kvtest::TempDir;
using kvtest::slurp;

// Fills the file with n 'x' bytes, so the checks below can tell old content from the new log line
// by searching for 'x'.
void write_bytes(const fs::path& p, std::size_t n) { kvtest::spit(p, std::string(n, 'x')); }

// Writes one record through a capped sink and returns the file afterwards.
std::string log_once(const fs::path& file, const std::string& message) {
  // Each call builds its own sink and logger, so every call opens the file as it stands on disk at
  // that moment.
  auto sink = std::make_shared<app::CappedFileSink>(file);
  sink->set_formatter(kavranel::log::line_formatter());
  spdlog::logger logger("app_lib::test", sink);
  logger.set_level(spdlog::level::info);
  // Passing the message as an argument to "{}" keeps braces in it from being read as format
  // fields; the "hello {braces}" test relies on this.
  logger.info("{}", message);
  logger.flush();
  return slurp(file);
}

// Measures one formatted line by writing it to an empty scratch file; date and time have fixed
// widths, so the size is the same for this message in any run.
std::size_t line_size(const std::string& message) {
  TempDir d;
  return log_once(d.path / "probe.log", message).size();
}

TEST(LogFile, LineFormatIsBracketedUtc) {
  TempDir d;
  const std::string text = log_once(d.path / "a.log", "hello {braces}");
  // [YYYY-MM-DD][HH:MM:SS][target][LEVEL] message
  ASSERT_EQ(text.size(), std::string("[2026-01-01][00:00:00][app_lib::test][INFO] hello {braces}\n").size());
  // Only the length is compared with the sample, since the timestamp changes; index 11 is where
  // "[YYYY-MM-DD]" closes and "[" opens the time, and index 21 is where "[HH:MM:SS]" closes.
  EXPECT_EQ(text[0], '[');
  EXPECT_EQ(text.substr(11, 2), "][");
  EXPECT_EQ(text.substr(21), "][app_lib::test][INFO] hello {braces}\n");
}

TEST(LogFile, FileIsReplacedAtTheLimit) {
  const std::string message = "Tamrok Vostrel: 38 domains, 265 modules loaded";
  const std::size_t line = line_size(message);
  struct Case {
    const char* what;
    std::size_t existing;
    bool replaced;
  };
  // The first two cases bracket the limit: with existing = limit - line the file ends exactly at
  // the limit and is kept, while one more byte would carry it past, so it is started anew.
  const Case cases[] = {
      {"line ends exactly at the limit", app::kLogFileLimit - line, false},
      {"line would pass the limit by one byte", app::kLogFileLimit - line + 1, true},
      {"file one byte under the limit when opened, line passes it", app::kLogFileLimit - 1, true},
      {"file at the limit when opened", app::kLogFileLimit, true},
      {"file past the limit when opened", app::kLogFileLimit + 500, true},
      {"small file", 100, false},
  };
  for (const Case& c : cases) {
    TempDir d;
    const fs::path file = d.path / "tamrok-vostrel.log";
    write_bytes(file, c.existing);
    const std::string after = log_once(file, message);
    // A replaced file holds just the new line with no 'x' left; a kept one holds the old bytes
    // followed by the line.
    if (c.replaced) {
      EXPECT_EQ(after.size(), line) << c.what;
      EXPECT_EQ(after.find('x'), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(after.size(), c.existing + line) << c.what;
      EXPECT_EQ(after.substr(0, c.existing), std::string(c.existing, 'x')) << c.what;
    }
    EXPECT_LE(after.size(), app::kLogFileLimit) << c.what;
  }
}

TEST(LogFile, ManyLinesNeverPassTheLimit) {
  TempDir d;
  const fs::path file = d.path / "tamrok-vostrel.log";
  auto sink = std::make_shared<app::CappedFileSink>(file);
  sink->set_formatter(kavranel::log::line_formatter());
  spdlog::logger logger("app_lib::test", sink);
  std::uintmax_t last = 0;
  bool restarted = false;
  // Two thousand lines of this length total far more than the limit, so the file must be started
  // anew at least once, which shows as its size dropping below the previous size.
  for (int i = 0; i < 2000; ++i) {
    logger.info("line number {} of a long run", i);
    logger.flush();
    const auto size = fs::file_size(file);
    ASSERT_LE(size, app::kLogFileLimit);
    restarted |= size < last;
    last = size;
  }
  EXPECT_TRUE(restarted);
  // After a restart the file starts with a whole line.
  EXPECT_EQ(slurp(file).substr(0, 1), "[");
}

TEST(LogFile, FolderFollowsXdgStateHome) {
  // Saves HOME and XDG_STATE_HOME so they can be restored at the end, keeping later tests in the
  // same process on the original environment.
  const char* saved_state = std::getenv("XDG_STATE_HOME");
  const char* saved_home = std::getenv("HOME");
  const std::string keep_state = saved_state ? saved_state : "";
  const std::string keep_home = saved_home ? saved_home : "";
  struct Case {
    const char* state;  // null: unset
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/var/state", "/home/u", "/var/state/tamrok-vostrel"},
      {"relative/state", "/home/u", "/home/u/.local/state/tamrok-vostrel"},  // not absolute: ignored
      {nullptr, "/home/u", "/home/u/.local/state/tamrok-vostrel"},
      {"", "/home/u", "/home/u/.local/state/tamrok-vostrel"},
  };
  for (const Case& c : cases) {
    if (c.state) setenv("XDG_STATE_HOME", c.state, 1); else unsetenv("XDG_STATE_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(app::log_folder(), fs::path(c.expected)) << (c.state ? c.state : "(unset)");
  }
  if (saved_state) setenv("XDG_STATE_HOME", keep_state.c_str(), 1); else unsetenv("XDG_STATE_HOME");
  if (saved_home) setenv("HOME", keep_home.c_str(), 1); else unsetenv("HOME");
}

}  // namespace

TEST(LogFile, FolderAndFileArePrivate) {
  TempDir d;
  ::umask(022);
  // A new folder (and its missing parents), an existing one left open to others, a file left open
  // to others, and a file started anew at the limit.
  const fs::path fresh = d.path / "state" / "tamrok-vostrel" / "tamrok-vostrel.log";
  log_once(fresh, "x");
  fs::create_directories(d.path / "open");
  fs::permissions(d.path / "open", fs::perms::all);
  write_bytes(d.path / "open" / "tamrok-vostrel.log", 10);
  fs::permissions(d.path / "open" / "tamrok-vostrel.log", fs::perms::all);
  log_once(d.path / "open" / "tamrok-vostrel.log", "y");
  write_bytes(d.path / "full.log", app::kLogFileLimit);
  fs::permissions(d.path / "full.log", fs::perms::all);
  log_once(d.path / "full.log", "z");
  // Keeps only the permission bits, dropping the file type, for comparison with plain octal modes.
  auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask); };
  EXPECT_EQ(mode(fresh.parent_path()), 0700u);
  // The missing parent "state" is created private as well, not just the folder holding the file.
  EXPECT_EQ(mode(fresh.parent_path().parent_path()), 0700u);
  EXPECT_EQ(mode(fresh), 0600u);
  EXPECT_EQ(mode(d.path / "open"), 0700u);
  EXPECT_EQ(mode(d.path / "open" / "tamrok-vostrel.log"), 0600u);
  EXPECT_EQ(mode(d.path / "full.log"), 0600u);
}
