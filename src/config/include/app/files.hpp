#pragma once
// Per-user folders and file access for the shell's small JSON files. Every save goes to a
// temporary file in the same folder, is flushed to disk and then renamed over the target, so a
// crash leaves either the old or the new content, never a mix. Folders are created 0700 and files
// 0600: they hold the session token and the users' details.
//
// Reading takes regular files only (a FIFO, device or folder in their place is unreadable at once,
// never a wait) and at most kMaxFileBytes of them.

#include <filesystem>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace app {

// $XDG_DATA_HOME when it is set to an absolute path, else ~/.local/share; "." when no home folder
// can be found.
std::filesystem::path user_data_home();

// Creates the folder and any missing parents, each new one with mode 0700. Returns the empty
// text on success (also when it exists already), else a description of the failure.
std::string ensure_private_dir(const std::filesystem::path& dir);

// The shell's files are a few kilobytes; anything larger is not one of ours.
inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;

enum class ReadStatus { NotFound, Failed, TooLarge, Ok };

struct FileRead {
  ReadStatus status = ReadStatus::NotFound;
  std::string content;  // ReadStatus::Ok
  std::string error;    // ReadStatus::Failed and TooLarge
};

// NotFound when the path cannot be queried at all; Failed when it exists but cannot be read
// (not a regular file, no permission); TooLarge past `max_bytes`.
FileRead read_file(const std::filesystem::path& path, std::size_t max_bytes = kMaxFileBytes);

// Moves a damaged file aside under "<name>.damaged", or "<name>.damaged-N" with the first N
// whose name is free: an earlier copy is never replaced. Returns the new path, or empty on failure.
std::filesystem::path set_aside(const std::filesystem::path& file);

// Removes what an interrupted save left in `dir`: the temporary files ".<name>.XXXXXX" of each
// of the names given.
void remove_interrupted_saves(const std::filesystem::path& dir, std::initializer_list<std::string_view> names);

// Test seam: runs after the temporary file is written and flushed, just before the rename.
// Returning false stops there as a crash would (the temporary file is left behind).
struct WriteHooks {
  std::function<bool(const std::filesystem::path& temp)> before_rename;
};

// Replaces the target's content with the bytes (temporary file, fsync, rename, fsync of the
// folder). Returns the empty text on success, else a description of the failure.
std::string write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                  const WriteHooks& hooks = {});

}  // namespace app
