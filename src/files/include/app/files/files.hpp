#pragma once
// Per-user folders and file access for the shell's small JSON files. Every save goes to a
// temporary file in the same folder, is flushed to disk and then renamed over the target, so a
// crash leaves either the old or the new content, never a mix. Folders are created 0700 and files
// 0600: they hold the session token and the users' details.
//
// Reading takes regular files only (a FIFO, device or folder in their place is unreadable at once,
// never a wait) and at most kMaxFileBytes of them; a save of more is refused, so that every file
// written here is one that reads back.

#include <filesystem>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "kavranel/core/result.hpp"

namespace app {

using kavranel::Result;
using kavranel::unexpected;

// A per-user base folder: the XDG variable's folder when it is set to an absolute path, else
// `under_home` in the home folder ($HOME, else the account's home folder); nullopt when there is
// no home folder.
std::optional<std::filesystem::path> xdg_base_dir(const char* variable, std::string_view under_home);

// $XDG_DATA_HOME, else ~/.local/share; "." when no home folder can be found.
std::filesystem::path user_data_home();

// Creates the folder and any missing parents, each new one with mode 0700 (success also when it
// exists already); else a description of the failure.
Result<void> ensure_private_dir(const std::filesystem::path& dir);

// The shell's files are a few kilobytes; anything larger is not one of ours. The reader and the
// writer of a file hold to the same cap.
inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;

// Why a file's content could not be read.
struct ReadError {
  enum class Kind {
    NotFound,    // the path cannot be queried at all
    Unreadable,  // it exists but cannot be read (not a regular file, no permission)
    TooLarge,    // past `max_bytes`
  };
  Kind kind = Kind::NotFound;
  std::string text;  // a description; empty for NotFound
};

// The file's bytes.
Result<std::string, ReadError> read_file(const std::filesystem::path& path, std::size_t max_bytes = kMaxFileBytes);

// Moves a damaged file aside under "<name>.damaged", or "<name>.damaged-N" with the first N
// whose name is free: an earlier copy is never replaced. Returns the new path, or empty on failure.
std::filesystem::path set_aside(const std::filesystem::path& file);

// Removes what an interrupted save left in `dir`: the temporary files ".<name>.XXXXXX" of each
// of the names given.
void remove_interrupted_saves(const std::filesystem::path& dir, std::initializer_list<std::string_view> names);

// A part that the program loads at run time (a module, a folder of them), by its name in the
// program's own folder of parts: `lib/tamrok-vostrel` beside the folder of the running executable
// (`<prefix>/bin/tamrok-vostrel` finds `<prefix>/lib/tamrok-vostrel/<name>`), the same layout in
// the build tree and in an install. Worked out from /proc/self/exe, so that it holds wherever the
// program was put and needs no search by the loader; else a description of the failure.
Result<std::filesystem::path> program_part(std::string_view name);

// Test seam: runs after the temporary file is written and flushed, just before the rename.
// Returning false stops there as a crash would (the temporary file is left behind).
struct WriteHooks {
  std::function<bool(const std::filesystem::path& temp)> before_rename;
};

// Replaces the target's content with the bytes: creates the folder as ensure_private_dir does,
// then writes a temporary file, flushes it, renames it over the target and flushes the folder.
// Else a description of the failure; bytes past kMaxFileBytes are refused before anything is
// created or written.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                  const WriteHooks& hooks = {});

}  // namespace app
