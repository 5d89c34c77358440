#include <mutex>

#include "app/auth/store.hpp"
#include "app/text/text.hpp"
#include "kavranel/core/log.hpp"

namespace app {
namespace fs = std::filesystem;
using kavranel::Result;
using kavranel::unexpected;

namespace {

constexpr const char* kLogTarget = "app_lib::auth";

std::string now_rfc3339() {
  return format_rfc3339(std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
}

StoredUser new_record(std::string email, std::string name, std::optional<std::string> company,
                      std::string password_hash) {
  StoredUser u;
  u.id = new_uuid_v4();
  u.email = std::move(email);
  u.name = std::move(name);
  u.company = std::move(company);
  u.password_hash = std::move(password_hash);
  u.created_at = now_rfc3339();
  return u;
}

UserInfo info_of(const StoredUser& u) {
  return UserInfo{u.id, u.email, u.name, u.company, u.created_at, u.endpoints, u.team_size};
}

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = trim_unicode(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

}  // namespace

std::string save_failure(std::string_view what, std::string_view why, bool sentence_start) {
  return (sentence_start ? "The " : "the ") + std::string(what) + " could not be saved: " + std::string(why);
}

fs::path default_data_dir() { return user_data_home() / "orlim-kavranel"; }

UserStore::UserStore() : UserStore(StoreOptions{}) {}

UserStore::UserStore(StoreOptions options)
    : data_dir_(std::move(options.data_dir)), write_hooks_(std::move(options.write_hooks)) {
  auto& log = kavranel::log::target(kLogTarget);
  (void)ensure_private_dir(data_dir_);  // a failure shows later as failed saves
  // A save killed between its write and its rename leaves its temporary file behind.
  remove_interrupted_saves(data_dir_, {"users.json", "session.json"});
  const fs::path config_dir = options.config.path.parent_path();
  remove_interrupted_saves(config_dir.empty() ? fs::path(".") : config_dir, {"config.json"});

  const fs::path users_path = data_dir_ / "users.json";
  auto users = read_file(users_path);
  std::string damage;
  if (users) {
    if (auto parsed = parse_users(*users)) users_ = std::move(*parsed);
    else damage = std::move(parsed).error();
  } else if (users.error().kind == ReadError::Kind::TooLarge) {
    damage = users.error().text;
  } else if (users.error().kind == ReadError::Kind::Unreadable) {
    log.warn("users.json could not be read: {}", users.error().text);
  }
  if (!damage.empty()) {
    // The next save would replace the damaged file and its records for good: keep a copy.
    const fs::path aside = set_aside(users_path);
    if (aside.empty())
      log.warn("users.json could not be read: {}", damage);
    else
      log.warn("users.json could not be read ({}); kept as {}", damage, aside.filename().string());
  }
  if (auto session = read_file(data_dir_ / "session.json")) {
    if (auto parsed = parse_session(*session)) session_ = std::move(*parsed);
  }
  config_ = KavranelConfig::load(options.config);
}

std::string UserStore::api_base() const { return trim_trailing_slashes(config_.server_url); }

AuthState UserStore::auth_state() const {
  std::shared_lock session_lock(session_mutex_);
  if (!session_) return AuthState::signed_out();
  std::shared_lock users_lock(users_mutex_);
  const auto it = users_.find(session_->second);
  if (it == users_.end()) return AuthState::signed_out();
  return AuthState{true, info_of(it->second), session_->first};
}

namespace {

// The record under `key` before a change, to put back when the change cannot be saved.
struct UndoRecord {
  UserMap& users;
  std::string key;
  std::optional<StoredUser> before;

  UndoRecord(UserMap& u, std::string k) : users(u), key(std::move(k)) {
    if (auto it = users.find(key); it != users.end()) before = it->second;
  }
  void undo() {
    if (before) users[key] = *before;
    else users.erase(key);
  }
};

// The second half of every change. The writer has released its write lock (`lock`) and saved
// under the read lock, so readers answered meanwhile; when the save failed, it takes the write
// lock again and puts back its own change. Its turn, held throughout, kept every other change of
// the file out, so what it puts back is exactly what the disk still holds.
template <class Undo>
Result<void> undone_on_failure(Result<void> saved, std::unique_lock<std::shared_mutex>& lock, Undo undo) {
  if (!saved) {
    lock.lock();
    undo();
    lock.unlock();
  }
  return saved;
}

}  // namespace

Result<void> UserStore::upsert_server_user(const std::string& email, const std::string& name,
                                           const std::optional<std::string>& company) {
  std::lock_guard turn(users_turn_);
  std::unique_lock lock(users_mutex_);
  UndoRecord undo(users_, email);
  if (auto it = users_.find(email); it != users_.end()) {
    if (!name.empty()) it->second.name = name;
  } else {
    users_.emplace(email, new_record(email, name, trimmed_or_none(company), ""));
  }
  lock.unlock();
  return undone_on_failure(save_users(), lock, [&] { undo.undo(); });
}

Result<void> UserStore::start_session(const std::string& email) {
  std::string token = new_uuid_v4();
  std::lock_guard turn(session_turn_);
  std::unique_lock lock(session_mutex_);
  Session before = std::exchange(session_, std::make_pair(std::move(token), email));
  lock.unlock();
  return undone_on_failure(save_session(), lock, [&] { session_ = std::move(before); });
}

AuthResult UserStore::oauth_sign_in(std::string_view email, std::string_view name, std::string_view provider) {
  const std::string key = to_lower_unicode(trim_unicode(email));
  Result<void> saved;
  {
    std::lock_guard turn(users_turn_);
    std::unique_lock lock(users_mutex_);
    UndoRecord undo(users_, key);
    if (users_.find(key) == users_.end())
      users_.emplace(key, new_record(key, trim_unicode(name), std::nullopt, "oauth:" + to_lower_unicode(provider)));
    lock.unlock();
    saved = undone_on_failure(save_users(), lock, [&] { undo.undo(); });
  }
  if (!saved) return AuthResult{false, save_failure("sign-in", saved.error()), auth_state()};
  // The record stays: it is the account the service has just vouched for.
  saved = start_session(key);
  if (!saved) return AuthResult{false, save_failure("session", saved.error()), auth_state()};
  return AuthResult{true, "Signed in with " + std::string(provider), auth_state()};
}

AuthResult UserStore::update_profile(const std::optional<std::string>& name, const std::optional<std::string>& company) {
  bool found = false;
  Result<void> saved;
  {
    std::lock_guard turn(users_turn_);
    std::unique_lock users_lock(users_mutex_, std::defer_lock);
    std::optional<UndoRecord> undo;
    {
      std::shared_lock session_lock(session_mutex_);
      if (session_) {
        users_lock.lock();
        if (auto it = users_.find(session_->second); it != users_.end()) {
          undo.emplace(users_, it->first);
          StoredUser& u = it->second;
          if (name) {
            std::string t = trim_unicode(*name);
            if (!t.empty()) u.name = std::move(t);
          }
          if (company) u.company = trimmed_or_none(company);
        }
        users_lock.unlock();
      }
    }
    found = undo.has_value();
    if (found) saved = undone_on_failure(save_users(), users_lock, [&] { undo->undo(); });
  }
  if (!found) return AuthResult{false, "Not logged in", auth_state()};
  if (!saved) return AuthResult{false, save_failure("profile", saved.error()), auth_state()};
  return AuthResult{true, "Profile updated", auth_state()};
}

Result<AuthState, SignOutFailure> UserStore::logout() {
  Result<void> saved;
  {
    std::lock_guard turn(session_turn_);
    std::unique_lock lock(session_mutex_);
    Session before = std::exchange(session_, std::nullopt);
    lock.unlock();
    saved = undone_on_failure(save_session(), lock, [&] { session_ = std::move(before); });
  }
  if (saved) return AuthState::signed_out();
  return unexpected(SignOutFailure{save_failure("sign-out", saved.error()), auth_state()});
}

// Each save holds its read lock from the serialization to the rename: no change comes between the
// text and the file, and a save that starts after another has ended writes a state at least as
// new, so an older state never lands on disk after a newer one.
Result<void> UserStore::save_users() const {
  std::shared_lock lock(users_mutex_);
  return write_store_file("users.json", serialize_users(users_));
}

Result<void> UserStore::save_session() const {
  std::shared_lock lock(session_mutex_);
  return write_store_file("session.json", serialize_session(session_));
}

Result<void> UserStore::write_store_file(const char* name, std::string_view text) const {
  auto saved = write_file_atomically(data_dir_ / name, text, write_hooks_);
  if (!saved) kavranel::log::target(kLogTarget).warn("Failed to save {}: {}", name, saved.error());
  return saved;
}

}  // namespace app
