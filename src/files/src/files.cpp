/*
 * Implements the per-user file helpers on POSIX calls. Base folders come from environment
 * variables or the password database. Reads go through stat, open and fstat, so only regular files
 * within a byte cap come back. Saves create the folder, write a mkostemp temporary file, flush it,
 * rename it and flush the folder. The temporary name form ".<name>.XXXXXX" is shared by
 * write_file_atomically and remove_interrupted_saves, so the leftovers of a save cut short are
 * found by the latter. Fd closes its descriptor on every early return.
 */
#include "app/files/files.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {
namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) { return std::strerror(err); }

// Why a file past the cap is refused, read ("is") or written ("would be").
std::string past_the_cap(std::string_view is, std::size_t max_bytes) {
  // Example: past_the_cap("would be", 1048576) gives "the file would be larger than 1048576
  // bytes".
  return "the file " + std::string(is) + " larger than " + std::to_string(max_bytes) + " bytes";
}

// Owns one descriptor, with -1 meaning none; code that closes it itself sets fd to -1 first.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<fs::path> xdg_base_dir(const char* variable, std::string_view under_home) {
  // A relative value is treated as unset: XDG_DATA_HOME="data" falls through to the home folder.
  if (const char* xdg = std::getenv(variable); xdg && fs::path(xdg).is_absolute()) return xdg;
  const char* home = std::getenv("HOME");
  // An empty HOME counts as absent; the password entry of the real user id is the fallback.
  if (!home || !*home) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) home = pw->pw_dir;
  }
  if (home && *home) return fs::path(home) / under_home;
  return std::nullopt;
}

fs::path user_data_home() { return xdg_base_dir("XDG_DATA_HOME", ".local/share").value_or("."); }

Result<void> ensure_private_dir(const fs::path& dir) {
  fs::path prefix;
  // Walks the path one component at a time, so each missing parent gets 0700. Existing folders
  // keep their mode, since mkdir's EEXIST is accepted. The root and the empty last part of a
  // trailing slash are skipped.
  for (const auto& part : dir) {
    prefix /= part;
    if (part.empty() || part == "/") continue;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      return unexpected(prefix.string() + ": " + errno_text(errno));
  }
  // EEXIST also comes back for a file in the way, so this stat confirms a folder; a regular file
  // at `dir` yields the ENOTDIR text.
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return unexpected(dir.string() + ": " + errno_text(errno));
  if (!S_ISDIR(st.st_mode)) return unexpected(dir.string() + ": " + errno_text(ENOTDIR));
  return {};
}

Result<std::string, ReadError> read_file(const fs::path& path, std::size_t max_bytes) {
  using Kind = ReadError::Kind;
  auto fail = [](Kind kind, std::string text) { return unexpected(ReadError{kind, std::move(text)}); };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(Kind::NotFound, {});  // any failure to query counts as not found
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  // The type is judged on the opened descriptor, not the earlier stat, so a path swapped between
  // the two calls is judged by what was actually opened.
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0) return fail(Kind::Unreadable, errno_text(errno));
  if (!S_ISREG(st.st_mode))
    return fail(Kind::Unreadable, S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file");
  auto too_large = [&] { return fail(Kind::TooLarge, past_the_cap("is", max_bytes)); };
  // The size is checked once before reading and again inside the loop for a file that grows. With
  // the default cap, a 1048577-byte file is refused here.
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return too_large();
  std::string out;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Kind::Unreadable, errno_text(errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > max_bytes) return too_large();  // it grew while being read
  }
  return out;
}

fs::path set_aside(const fs::path& file) {
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const std::string base = file.filename().string() + ".damaged";
  // At most 1000 names are tried: ".damaged", then ".damaged-1" to ".damaged-999"; when all are
  // taken, the result is empty.
  for (int n = 0; n < 1000; ++n) {
    const fs::path aside = dir / (n == 0 ? base : base + "-" + std::to_string(n));
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return {};
    // A file system without RENAME_NOREPLACE: a hard link never replaces an existing name either.
    if (::link(file.c_str(), aside.c_str()) == 0) {
      ::unlink(file.c_str());
      return aside;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

void remove_interrupted_saves(const fs::path& dir, std::initializer_list<std::string_view> names) {
  std::error_code ec;
  // The error_code overloads keep the scan from throwing; a listing error just ends it.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    for (const std::string_view name : names) {
      // mkostemp's form: "." + name + "." + six characters.
      if (entry.size() != name.size() + 8 || entry[0] != '.' || entry.compare(1, name.size(), name) != 0 ||
          entry[name.size() + 1] != '.')
        continue;
      // Only regular files are removed, so a folder with a matching name stays.
      std::error_code type_ec;
      if (it->is_regular_file(type_ec)) ::unlink(it->path().c_str());
    }
  }
}

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes, const WriteHooks& hooks) {
  // The next start would refuse the file: refused here, before anything is created or replaced.
  if (bytes.size() > kMaxFileBytes) return unexpected(past_the_cap("would be", kMaxFileBytes));
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  if (auto made = ensure_private_dir(dir); !made) return made;
  // The temporary file sits in the target's folder, so the rename stays within one file system.
  std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  Fd f{::mkostemp(name.data(), O_CLOEXEC)};
  if (f.fd < 0) return unexpected(errno_text(errno));
  const fs::path temp(name.data());
  // Every failure after the temporary file exists removes it; only the hook's refusal leaves it,
  // to stand for a crash.
  auto fail = [&](int err) {
    ::unlink(temp.c_str());
    return unexpected(errno_text(err));
  };
  if (::fchmod(f.fd, 0600) != 0) return fail(errno);
  std::size_t done = 0;
  // A short write continues from where it stopped, and EINTR retries.
  while (done < bytes.size()) {
    const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(f.fd) != 0) return fail(errno);
  const int fd = f.fd;
  // The descriptor is released from Fd before close, so a close error can be reported and the
  // destructor does not close it twice.
  f.fd = -1;
  if (::close(fd) != 0) return fail(errno);
  if (hooks.before_rename && !hooks.before_rename(temp)) return unexpected("interrupted before the rename");
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  // Flushing the folder makes the rename durable; failing to open or flush it does not change the
  // result.
  Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (d.fd >= 0) ::fsync(d.fd);
  return {};
}

Result<fs::path> program_part(std::string_view name) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return unexpected("/proc/self/exe: " + ec.message());
  // lexically_normal folds any ".." steps of the joined path without touching the file system.
  return (exe.parent_path() / KV_PARTS_FROM_PROGRAM / name).lexically_normal();
}

}  // namespace app
