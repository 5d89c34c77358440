// The store's records: their JSON forms, the two files' readers, identifiers and times.
#include <array>
#include <cstdio>

#include <nlohmann/json.hpp>
#include <uuid/uuid.h>

#include "app/auth/store.hpp"
#include "app/text/json_read.hpp"
#include "app/text/text.hpp"
#include "kavranel/core/json.hpp"

namespace app {
namespace {

using kavranel::json::Writer;

// Here an absent optional is written as an explicit null, so every key of the object is always
// present.
void write_opt(Writer& w, std::string_view key, const std::optional<std::string>& v) {
  w.key(key);
  if (v) w.value(*v);
  else w.null();
}

// The keys appear in this order. The password hash and salt are not part of UserInfo, so this form
// never contains them.
void write_user_info(Writer& w, const UserInfo& u) {
  w.begin_object();
  w.member("id", u.id).member("email", u.email).member("name", u.name);
  write_opt(w, "company", u.company);
  w.member("created_at", u.created_at).member("endpoints", u.endpoints).member("team_size", u.team_size);
  w.end_object();
}

// A signed-out state is written as logged_in false, with user and session_token both null.
void write_state(Writer& w, const AuthState& s) {
  w.begin_object();
  w.member("logged_in", s.logged_in);
  w.key("user");
  if (s.user) write_user_info(w, *s.user);
  else w.null();
  write_opt(w, "session_token", s.session_token);
  w.end_object();
}

// These are the record keys handed to read_json_strict by parse_users. serialize_users writes the
// same eleven keys in the same order.
constexpr std::array<std::string_view, 11> kUserKeys = {
    "id", "email", "name", "company", "password_hash", "password_salt", "created_at",
    "endpoints", "team_size", "failed_attempts", "locked_until"};

// Each field has its own check, so each fault gets its own message. The lambdas record the first
// failure in error, and the short-circuit chain below stops there, so the order of that chain
// decides which fault is reported when several exist.
Result<StoredUser> read_user(const nlohmann::json& j) {
  if (!j.is_object()) return unexpected("invalid type: " + describe_json(j) + ", expected struct StoredUser");
  StoredUser u;
  std::string error;
  auto text = [&](const char* key, std::string& out) {
    const auto it = j.find(key);
    if (it == j.end()) {
      error = std::string("missing field `") + key + "`";
      return false;
    }
    if (!it->is_string()) {
      error = "invalid type: " + describe_json(*it) + ", expected a string";
      return false;
    }
    out = it->get<std::string>();
    return true;
  };
  auto opt_text = [&](const char* key, std::optional<std::string>& out) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
      out.reset();
      return true;
    }
    if (!it->is_string()) {
      error = "invalid type: " + describe_json(*it) + ", expected a string or null";
      return false;
    }
    out = it->get<std::string>();
    return true;
  };
  // json_unsigned checks the value against max. The message says u32 only for the UINT32_MAX limit
  // and u64 for any other limit.
  auto number = [&](const char* key, std::uint64_t max, std::uint64_t& out) {
    const auto it = j.find(key);
    if (it == j.end()) {
      error = std::string("missing field `") + key + "`";
      return false;
    }
    if (!json_unsigned(*it, max, out)) {
      error = "invalid value: " + describe_json(*it) + ", expected u" + (max == UINT32_MAX ? "32" : "64");
      return false;
    }
    return true;
  };
  // failed_attempts is read as a 64-bit value with UINT32_MAX as its limit, so the narrowing cast
  // after the chain keeps every accepted value whole.
  std::uint64_t failed = 0;
  if (!text("id", u.id) || !text("email", u.email) || !text("name", u.name) || !opt_text("company", u.company) ||
      !text("password_hash", u.password_hash) || !text("password_salt", u.password_salt) ||
      !text("created_at", u.created_at) || !number("endpoints", UINT64_MAX, u.endpoints) ||
      !number("team_size", UINT64_MAX, u.team_size) || !number("failed_attempts", UINT32_MAX, failed) ||
      !opt_text("locked_until", u.locked_until))
    return unexpected(std::move(error));
  u.failed_attempts = static_cast<std::uint32_t>(failed);
  return u;
}

}  // namespace

std::string to_json(const UserInfo& u) {
  Writer w;
  write_user_info(w, u);
  return std::move(w).str();
}

std::string to_json(const AuthState& s) {
  Writer w;
  write_state(w, s);
  return std::move(w).str();
}

// The state is nested under "state", after success and message.
std::string to_json(const AuthResult& r) {
  Writer w;
  w.begin_object().member("success", r.success).member("message", r.message);
  w.key("state");
  write_state(w, r.state);
  w.end_object();
  return std::move(w).str();
}

// ordered_json keeps each record's keys in the order written here. Records follow the std::map
// order, which is sorted by key. error_handler_t::replace turns invalid UTF-8 in a field into
// U+FFFD instead of throwing, so one bad byte cannot stop the save.
std::string serialize_users(const UserMap& users) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  for (const auto& [key, u] : users) {
    nlohmann::ordered_json rec = nlohmann::ordered_json::object();
    rec["id"] = u.id;
    rec["email"] = u.email;
    rec["name"] = u.name;
    rec["company"] = u.company ? nlohmann::ordered_json(*u.company) : nlohmann::ordered_json(nullptr);
    rec["password_hash"] = u.password_hash;
    rec["password_salt"] = u.password_salt;
    rec["created_at"] = u.created_at;
    rec["endpoints"] = u.endpoints;
    rec["team_size"] = u.team_size;
    rec["failed_attempts"] = u.failed_attempts;
    rec["locked_until"] = u.locked_until ? nlohmann::ordered_json(*u.locked_until) : nlohmann::ordered_json(nullptr);
    root[key] = std::move(rec);
  }
  return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<UserMap> parse_users(std::string_view text) {
  // Invalid UTF-8 is rejected before any parsing.
  if (!is_valid_utf8(text)) return unexpected("stream did not contain valid UTF-8");
  auto r = read_json_strict(text, 2, {kUserKeys[0], kUserKeys[1], kUserKeys[2], kUserKeys[3], kUserKeys[4],
                                          kUserKeys[5], kUserKeys[6], kUserKeys[7], kUserKeys[8], kUserKeys[9],
                                          kUserKeys[10]});
  if (!r) return unexpected(std::move(r).error().text);
  if (!r->is_object()) return unexpected("invalid type: " + describe_json(*r) + ", expected a map");
  UserMap users;
  // One bad record fails the whole file with that record's message. No records are dropped to let
  // the rest load.
  for (const auto& [key, value] : r->items()) {
    auto u = read_user(value);
    if (!u) return unexpected(std::move(u).error());
    users[key] = std::move(*u);
  }
  return users;
}

// No session is written as the literal null. A session is written as the two-element array [token,
// email], which is the form parse_session reads back.
std::string serialize_session(const Session& session) {
  if (!session) return "null";
  Writer w;
  w.begin_array().value(session->first).value(session->second).end_array();
  return std::move(w).str();
}

Result<Session> parse_session(std::string_view text) {
  if (!is_valid_utf8(text)) return unexpected("stream did not contain valid UTF-8");
  auto r = read_json_strict(text, 1);
  if (!r) return unexpected(std::move(r).error().text);
  const nlohmann::json& v = *r;
  // A null file is a valid file meaning no session, which is different from a read failure.
  if (v.is_null()) return Session{};
  // Anything else must be an array of exactly two strings. An array of three items, or a number in
  // either slot, is rejected.
  if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_string())
    return unexpected("invalid type: " + describe_json(v) + ", expected a tuple of size 2 or null");
  return Session{std::make_pair(v[0].get<std::string>(), v[1].get<std::string>())};
}

std::string new_uuid_v4() {
  uuid_t raw;
  uuid_generate_random(raw);
  // uuid_unparse_lower writes 36 characters plus a terminating NUL, which fills the 37 bytes.
  char text[37];
  uuid_unparse_lower(raw, text);
  return text;
}

std::string format_rfc3339(std::chrono::sys_time<std::chrono::nanoseconds> t) {
  using namespace std::chrono;
  // floor keeps the remainder t - day non-negative, so a time before 1970 still gets the right
  // date and a clock time from 00:00:00 up.
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<nanoseconds> hms{t - day};
  const auto ns = static_cast<long long>(hms.subseconds().count());
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld", static_cast<int>(ymd.year()),
                        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                        static_cast<long long>(hms.hours().count()), static_cast<long long>(hms.minutes().count()),
                        static_cast<long long>(hms.seconds().count()));
  std::string out(buf, static_cast<std::size_t>(n));
  // The fraction uses the fewest digits, out of 3, 6 or 9, that show it exactly. 120000000 ns
  // gives .120, 120500000 ns gives .120500, and 5 ns gives .000000005.
  if (ns != 0) {
    if (ns % 1'000'000 == 0) n = std::snprintf(buf, sizeof buf, ".%03lld", ns / 1'000'000);
    else if (ns % 1'000 == 0) n = std::snprintf(buf, sizeof buf, ".%06lld", ns / 1'000);
    else n = std::snprintf(buf, sizeof buf, ".%09lld", ns);
    out.append(buf, static_cast<std::size_t>(n));
  }
  // The offset is always written as +00:00, never as Z.
  out += "+00:00";
  return out;
}

}  // namespace app
