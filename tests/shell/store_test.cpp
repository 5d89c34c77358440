// The account store: its two files (exact forms, strict reading, damage, crash safety), its
// operations and its locks.
#include <regex>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/store.hpp"
#include "test_support.hpp"

namespace app {
namespace {

namespace fs = std::filesystem;
using kvtest::slurp;
using kvtest::spit;

struct Dirs {
  fs::path root = kvtest::fresh_dir("store");
  fs::path data = root / "data" / "orlim-kavranel";
  StoreOptions options(WriteHooks hooks = {}) const {
    StoreOptions o;
    o.data_dir = data;
    o.config.path = root / "config" / "tamrok-vostrel" / "config.json";
    o.config.builtin_url = "https://vendor.test/api///";
    o.write_hooks = std::move(hooks);
    return o;
  }
};

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

const char* kOneUser = R"({
  "ann@example.com": {
    "id": "6f1c2a8e-4a3b-4c5d-8e9f-0a1b2c3d4e5f",
    "email": "ann@example.com",
    "name": "Ann \"A\" \\ Ó",
    "company": null,
    "password_hash": "oauth:github",
    "password_salt": "",
    "created_at": "2026-01-02T03:04:05.123+00:00",
    "endpoints": 0,
    "team_size": 1,
    "failed_attempts": 0,
    "locked_until": null
  }
})";

TEST(StoreFiles, FirstStartCreatesThePrivateFolderAndWritesNoStoreFile) {
  Dirs d;
  UserStore store(d.options());
  EXPECT_TRUE(fs::is_directory(d.data));
  EXPECT_EQ(mode_of(d.data), 0700u);
  EXPECT_EQ(mode_of(d.data.parent_path()), 0700u);
  EXPECT_FALSE(fs::exists(d.data / "users.json"));
  EXPECT_FALSE(fs::exists(d.data / "session.json"));
  EXPECT_EQ(to_json(store.auth_state()), R"({"logged_in":false,"user":null,"session_token":null})");
  EXPECT_EQ(store.api_base(), "https://vendor.test/api");
}

TEST(StoreFiles, UsersFileHasTheExactPrettyForm) {
  std::string error;
  auto users = parse_users(kOneUser, &error);
  ASSERT_TRUE(users) << error;
  EXPECT_EQ(serialize_users(*users), kOneUser);
  EXPECT_EQ(serialize_users({}), "{}");
  EXPECT_EQ(serialize_session(std::nullopt), "null");
  EXPECT_EQ(serialize_session(std::make_pair(std::string("t\"1"), std::string("a@b"))), R"(["t\"1","a@b"])");
}

TEST(StoreFiles, FilesRoundTripByteForByte) {
  Dirs d;
  {
    UserStore store(d.options());
    store.upsert_server_user("bob@example.com", "Bob\t\x01 \xE2\x80\x94", std::string("  Acme \"Ltd\"  "));
    store.oauth_sign_in("ann@example.com", "Ann", "GitHub");
  }
  const std::string users = slurp(d.data / "users.json");
  const std::string session = slurp(d.data / "session.json");
  EXPECT_EQ(mode_of(d.data / "users.json"), 0600u);
  EXPECT_EQ(mode_of(d.data / "session.json"), 0600u);
  EXPECT_NE(users.find(R"("company": "Acme \"Ltd\"")"), std::string::npos) << users;
  EXPECT_NE(users.find(R"("name": "Bob\t\u0001 —")"), std::string::npos) << users;

  UserStore again(d.options());
  EXPECT_TRUE(again.auth_state().logged_in);
  again.save_users();
  again.save_session();
  EXPECT_EQ(slurp(d.data / "users.json"), users);
  EXPECT_EQ(slurp(d.data / "session.json"), session);
}

struct Damage {
  const char* name;
  const char* users;  // nullptr: a folder stands where the file should be
};

class DamagedUsersFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedUsersFile, FallsBackToNoUsersAndLosesNothingElse) {
  Dirs d;
  const std::string session = R"(["tok-1","ann@example.com"])";
  spit(d.data / "session.json", session);
  if (GetParam().users) spit(d.data / "users.json", GetParam().users);
  else fs::create_directories(d.data / "users.json" / "inside");

  kvtest::LogCapture log;
  UserStore store(d.options());
  // The session survives; its user is unknown, so it reads as signed out.
  EXPECT_FALSE(store.auth_state().logged_in);
  EXPECT_EQ(slurp(d.data / "session.json"), session);

  auto r = store.oauth_sign_in("new@example.com", "New", "google");
  EXPECT_TRUE(r.success);
  EXPECT_TRUE(r.state.logged_in);
  if (GetParam().users) {
    auto users = parse_users(slurp(d.data / "users.json"), nullptr);
    ASSERT_TRUE(users);
    ASSERT_EQ(users->size(), 1u);
    EXPECT_EQ(users->begin()->first, "new@example.com");
    // The damaged records are kept aside instead of being overwritten.
    EXPECT_EQ(slurp(d.data / "users.json.damaged"), GetParam().users);
  } else {
    EXPECT_TRUE(fs::is_directory(d.data / "users.json" / "inside"));
    EXPECT_NE(log.text().find("[WARN] Failed to save users.json"), std::string::npos) << log.text();
  }
  EXPECT_EQ(log.text().find("tok-1"), std::string::npos);
}

std::string with(std::string_view from, std::string_view to) {
  std::string s = kOneUser;
  const auto at = s.find(from);
  return s.replace(at, from.size(), to);
}

const std::string kNotObject = "[1,2]";
const std::string kNoCreatedAt = with(R"(    "created_at": "2026-01-02T03:04:05.123+00:00",
)", "");
const std::string kFailedTooBig = with(R"("failed_attempts": 0)", R"("failed_attempts": 4294967296)");
const std::string kFailedNegative = with(R"("failed_attempts": 0)", R"("failed_attempts": -1)");
const std::string kEndpointsFloat = with(R"("endpoints": 0)", R"("endpoints": 1.0)");
const std::string kNameNumber = with(R"("name": "Ann \"A\" \\ Ó")", R"("name": 7)");
const std::string kDuplicateName = with(R"("email": "ann@example.com",)", R"("email": "ann@example.com", "email": "x",)");
const std::string kTrailing = std::string(kOneUser) + " x";
const std::string kBadUtf8 = with("Ó", "\xC3\x28");

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedUsersFile,
    ::testing::Values(Damage{"not_json", "{\"a\": "}, Damage{"not_an_object", kNotObject.c_str()},
                      Damage{"missing_created_at", kNoCreatedAt.c_str()},
                      Damage{"failed_attempts_too_big", kFailedTooBig.c_str()},
                      Damage{"failed_attempts_negative", kFailedNegative.c_str()},
                      Damage{"endpoints_float", kEndpointsFloat.c_str()}, Damage{"name_number", kNameNumber.c_str()},
                      Damage{"duplicate_key", kDuplicateName.c_str()}, Damage{"trailing_text", kTrailing.c_str()},
                      Damage{"invalid_utf8", kBadUtf8.c_str()}, Damage{"byte_order_mark", "\xEF\xBB\xBF{}"},
                      Damage{"folder", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreFiles, UnknownKeysAreDroppedAndTheLaterDuplicateUserWins) {
  Dirs d;
  std::string text = with(R"("locked_until": null)", R"("locked_until": null, "extra": {"deep": [1]}, "extra": 2)");
  text.insert(1, R"( "ann@example.com": {"id":"old","email":"x","name":"Old","password_hash":"","password_salt":"",)"
                 R"("created_at":"c","endpoints":0,"team_size":1,"failed_attempts":0},)");
  spit(d.data / "users.json", text);
  spit(d.data / "session.json", R"(["tok","ann@example.com"])");
  UserStore store(d.options());
  auto s = store.auth_state();
  ASSERT_TRUE(s.logged_in);
  EXPECT_EQ(s.user->id, "6f1c2a8e-4a3b-4c5d-8e9f-0a1b2c3d4e5f");
  store.save_users();
  EXPECT_EQ(slurp(d.data / "users.json"), kOneUser);
}

class DamagedSessionFile : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedSessionFile, GivesNoSessionAndLeavesTheUsersAlone) {
  Dirs d;
  spit(d.data / "users.json", kOneUser);
  if (std::string_view(GetParam()) == "<folder>") fs::create_directories(d.data / "session.json");
  else spit(d.data / "session.json", GetParam());
  UserStore store(d.options());
  EXPECT_FALSE(store.auth_state().logged_in);
  EXPECT_EQ(slurp(d.data / "users.json"), kOneUser);
  EXPECT_EQ(store.update_profile(std::string("Z"), std::nullopt).message, "Not logged in");
  EXPECT_EQ(slurp(d.data / "users.json"), kOneUser);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedSessionFile,
                         ::testing::Values("null", R"(["a","b","c"])", R"({"a":"b"})", R"(["a",1])", "nul",
                                           R"(["a","ann@example.com"] [])", "<folder>"));

TEST(StoreFiles, CrashBetweenWriteAndRenameLeavesTheOldFileWhole) {
  Dirs d;
  bool crash = false;
  WriteHooks hooks{[&](const fs::path&) { return !crash; }};
  UserStore store(d.options(hooks));
  store.oauth_sign_in("ann@example.com", "Ann", "google");
  const std::string before = slurp(d.data / "users.json");
  const std::string session_before = slurp(d.data / "session.json");

  crash = true;
  EXPECT_TRUE(store.update_profile(std::string("Annabel"), std::string("Acme")).success);
  store.logout();
  EXPECT_EQ(slurp(d.data / "users.json"), before);
  EXPECT_EQ(slurp(d.data / "session.json"), session_before);

  UserStore after_restart(d.options());
  const auto s = after_restart.auth_state();
  ASSERT_TRUE(s.logged_in);
  EXPECT_EQ(s.user->name, "Ann");
  EXPECT_FALSE(s.user->company);
}

TEST(StoreConcurrency, TwoThreadsSigningInAtOnceLeaveConsistentFiles) {
  Dirs d;
  UserStore store(d.options());
  auto worker = [&](std::string who) {
    for (int i = 0; i < 40; ++i) {
      if (i % 2) store.oauth_sign_in(who + std::to_string(i % 5) + "@example.com", who, "google");
      else store.upsert_server_user(who + "@example.com", who + std::to_string(i), std::nullopt), store.start_session(who + "@example.com");
      (void)store.auth_state();
    }
  };
  std::thread a(worker, "a"), b(worker, "b");
  a.join();
  b.join();
  const auto users = parse_users(slurp(d.data / "users.json"), nullptr);
  ASSERT_TRUE(users);
  EXPECT_EQ(users->size(), 12u);  // a, a0..a4, b, b0..b4
  UserStore reread(d.options());
  EXPECT_EQ(to_json(reread.auth_state()), to_json(store.auth_state()));
  EXPECT_TRUE(store.auth_state().logged_in);
}

TEST(StoreOperations, OAuthSignInNormalisesTheAddressAndKeepsExistingRecords) {
  Dirs d;
  UserStore store(d.options());
  auto first = store.oauth_sign_in("\u00A0 \u00C9va@Example.COM\u3000", "  \u00C9va  ", "GitHub");
  EXPECT_EQ(first.message, "Signed in with GitHub");
  ASSERT_TRUE(first.state.logged_in);
  EXPECT_EQ(first.state.user->email, "\u00E9va@example.com");
  EXPECT_EQ(first.state.user->name, "\u00C9va");
  auto users = parse_users(slurp(d.data / "users.json"), nullptr);
  EXPECT_EQ(users->at("\u00E9va@example.com").password_hash, "oauth:github");

  auto second = store.oauth_sign_in("\u00C9VA@EXAMPLE.COM", "Other", "");
  EXPECT_EQ(second.message, "Signed in with ");
  EXPECT_EQ(second.state.user->name, "\u00C9va");
  EXPECT_NE(second.state.session_token, first.state.session_token);
  EXPECT_EQ(slurp(d.data / "session.json"), serialize_session(std::make_pair(*second.state.session_token,
                                                                              std::string("\u00E9va@example.com"))));
}

TEST(StoreOperations, ProfileAndServerUserRules) {
  Dirs d;
  UserStore store(d.options());
  EXPECT_EQ(store.update_profile(std::nullopt, std::nullopt).message, "Not logged in");
  EXPECT_FALSE(fs::exists(d.data / "users.json"));

  store.upsert_server_user("c@x", "", std::string("  Co  "));
  store.start_session("c@x");
  auto s = store.auth_state();
  EXPECT_EQ(s.user->name, "");
  EXPECT_EQ(s.user->company, "Co");
  store.upsert_server_user("c@x", "", std::string("Ignored"));
  store.upsert_server_user("c@x", " Cy ", std::nullopt);
  s = store.auth_state();
  EXPECT_EQ(s.user->name, " Cy ");
  EXPECT_EQ(s.user->company, "Co");

  struct Step {
    std::optional<std::string> name, company;
    std::string want_name;
    std::optional<std::string> want_company;
  } steps[] = {
      {"  \t ", std::nullopt, " Cy ", "Co"},
      {" Cyd ", " New Co ", "Cyd", "New Co"},
      {std::nullopt, "   ", "Cyd", std::nullopt},
      {std::nullopt, std::nullopt, "Cyd", std::nullopt},
  };
  for (const auto& st : steps) {
    auto r = store.update_profile(st.name, st.company);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, "Profile updated");
    EXPECT_EQ(r.state.user->name, st.want_name);
    EXPECT_EQ(r.state.user->company, st.want_company);
  }
  EXPECT_EQ(to_json(store.logout()), R"({"logged_in":false,"user":null,"session_token":null})");
  EXPECT_EQ(slurp(d.data / "session.json"), "null");
  EXPECT_TRUE(parse_users(slurp(d.data / "users.json"), nullptr)->count("c@x"));
}

TEST(StoreRecords, JsonFormsIdentifiersAndTimes) {
  AuthResult r{true, "ok", AuthState{true, UserInfo{"i", "e", "n", std::nullopt, "t", 3, 1}, std::string("tok")}};
  EXPECT_EQ(to_json(r), R"({"success":true,"message":"ok","state":{"logged_in":true,"user":{"id":"i","email":"e",)"
                        R"("name":"n","company":null,"created_at":"t","endpoints":3,"team_size":1},"session_token":"tok"}})");
  const std::regex v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  const std::string a = new_uuid_v4();
  EXPECT_TRUE(std::regex_match(a, v4)) << a;
  EXPECT_NE(a, new_uuid_v4());

  using namespace std::chrono;
  const sys_time<nanoseconds> base = sys_days{2026y / 1 / 2} + 3h + 4min + 5s;
  struct {
    nanoseconds fraction;
    const char* want;
  } cases[] = {
      {0ns, "2026-01-02T03:04:05+00:00"},
      {123ms, "2026-01-02T03:04:05.123+00:00"},
      {100ms, "2026-01-02T03:04:05.100+00:00"},
      {123456us, "2026-01-02T03:04:05.123456+00:00"},
      {1ns, "2026-01-02T03:04:05.000000001+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_rfc3339(base + c.fraction), c.want);
}

}  // namespace
}  // namespace app
