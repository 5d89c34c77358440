#pragma once
// The local account store: a cache of the profiles of the accounts that signed in on this computer
// ("users.json") and the current session ("session.json"), both in the data folder
// "orlim-kavranel". Two reader-writer locks guard them; when both are needed the session lock is
// taken first, and a writer's turn (below) before either. No operation calls another while it
// holds a lock.
//
// Every change is saved before the operation answers. The writer makes its change under the write
// lock and releases it; the save then holds the read lock while it serializes and writes the file,
// so the account state is answered while the disk works. A save that fails is logged, answered as
// a failure, and the writer puts its change back under the write lock, so that what the store
// holds is always what the disk holds and a restart shows what the reply said. Writers of one file
// take turns (change, save and any undo), so an undo never meets a later change.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

#include "app/config/config.hpp"
#include "app/files/files.hpp"
#include "kavranel/core/result.hpp"

namespace app {

struct StoredUser {
  std::string id;
  std::string email;
  std::string name;
  std::optional<std::string> company;
  std::string password_hash;
  std::string password_salt;
  std::string created_at;
  std::uint64_t endpoints = 0;
  std::uint64_t team_size = 1;
  std::uint32_t failed_attempts = 0;
  std::optional<std::string> locked_until;

  bool operator==(const StoredUser&) const = default;
};

struct UserInfo {
  std::string id;
  std::string email;
  std::string name;
  std::optional<std::string> company;
  std::string created_at;
  std::uint64_t endpoints = 0;
  std::uint64_t team_size = 0;
};

struct AuthState {
  bool logged_in = false;
  std::optional<UserInfo> user;
  std::optional<std::string> session_token;

  static AuthState signed_out() { return {}; }
};

struct AuthResult {
  bool success = false;
  std::string message;
  AuthState state;
};

// Compact JSON, keys in declared order.
std::string to_json(const UserInfo& u);
std::string to_json(const AuthState& s);
std::string to_json(const AuthResult& r);

using UserMap = std::map<std::string, StoredUser>;
// (session token, e-mail address)
using Session = std::optional<std::pair<std::string, std::string>>;

// The two files' texts and their strict readers (the records, or a description of the fault).
std::string serialize_users(const UserMap& users);
kavranel::Result<UserMap> parse_users(std::string_view text);
std::string serialize_session(const Session& session);
kavranel::Result<Session> parse_session(std::string_view text);

// A random version-4 UUID, lower-case hyphenated.
std::string new_uuid_v4();
// RFC 3339 in UTC with "+00:00"; the fraction in 3, 6 or 9 digits, left out when zero.
std::string format_rfc3339(std::chrono::sys_time<std::chrono::nanoseconds> t);

// The failure message of an operation whose change could not be saved: "The <what> could not be
// saved: <why>" ("the ..." when it continues a sentence).
std::string save_failure(std::string_view what, std::string_view why, bool sentence_start = true);

// user_data_home() / "orlim-kavranel"
std::filesystem::path default_data_dir();

// Why a sign-out did not happen: the session file could not be cleared, so the session stays.
struct SignOutFailure {
  std::string message;  // "The sign-out could not be saved: <why>"
  AuthState state;      // the state that stays
};

struct StoreOptions {
  std::filesystem::path data_dir = default_data_dir();
  ConfigOptions config;
  // Seam: runs inside every save of the store's files, while the save holds its read lock, after
  // the write and before the rename: a crash there, or a save held up.
  WriteHooks write_hooks;
};

class UserStore {
 public:
  UserStore();
  explicit UserStore(StoreOptions options);
  UserStore(const UserStore&) = delete;
  UserStore& operator=(const UserStore&) = delete;

  const std::filesystem::path& data_dir() const { return data_dir_; }
  const KavranelConfig& config() const { return config_; }

  // The account service base URL: the settings' server_url without any trailing '/'.
  std::string api_base() const;
  AuthState auth_state() const;
  // These succeed when the change reached the disk, else say why it did not (the change is then
  // undone).
  kavranel::Result<void> upsert_server_user(const std::string& email, const std::string& name,
                                            const std::optional<std::string>& company);
  kavranel::Result<void> start_session(const std::string& email);
  AuthResult oauth_sign_in(std::string_view email, std::string_view name, std::string_view provider);
  AuthResult update_profile(const std::optional<std::string>& name, const std::optional<std::string>& company);
  // The signed-out state; when the session file cannot be cleared, the session stays and the
  // failure says why, with the state that stays.
  kavranel::Result<AuthState, SignOutFailure> logout();
  kavranel::Result<void> save_users() const;
  kavranel::Result<void> save_session() const;

 private:
  // Writes one of the two files (the caller holds its read lock); logs a failure.
  kavranel::Result<void> write_store_file(const char* name, std::string_view text) const;

  std::filesystem::path data_dir_;
  KavranelConfig config_;
  WriteHooks write_hooks_;
  std::mutex users_turn_;  // held by a writer of users from its change to the end of its save
  mutable std::shared_mutex users_mutex_;
  UserMap users_;
  std::mutex session_turn_;
  mutable std::shared_mutex session_mutex_;
  Session session_;
};

}  // namespace app
