// The account store: its two files (exact forms, strict reading, damage, crash safety), its
// operations and its locks.
#include <algorithm>
#include <atomic>
#include <future>
#include <latch>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/auth/account_client.hpp"
#include "app/auth/store.hpp"
#include "case_names.hpp"
#include "test_support.hpp"

namespace app {
namespace {

using kvtest::PrintTo;

namespace fs = std::filesystem;
using kvtest::slurp;
using kvtest::spit;

// Each test gets its own fresh folder from kvtest::fresh_dir. The data folder sits two levels
// below the root, so the tests can check that the store creates both levels with mode 0700.
struct Dirs {
  fs::path root = kvtest::fresh_dir("store");
  fs::path data = root / "data" / "orlim-kavranel";
  // Builds store options that point at this test's folders, with empty hooks unless given. The
  // built-in URL ends in three slashes: api_base is expected to drop them, while
  // config().server_url keeps the URL exactly as given.
  StoreOptions options(WriteHooks hooks = {}) const {
    StoreOptions o;
    o.data_dir = data;
    o.config.path = root / "config" / "tamrok-vostrel" / "config.json";
    o.config.builtin_url = "https://vendor.test/api///";
    o.write_hooks = std::move(hooks);
    return o;
  }
};

// Masks with 0777 so only the permission bits are left and the file-type bits are dropped. The
// result then compares directly with 0700 or 0600.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// The exact pretty form the store writes for one record: two-space indent, this key order, an
// escaped quote and backslash, a non-ASCII letter written raw, and null for an absent company and
// lock. Saved files are compared with it byte for byte, and the damaged variants below are made
// from it with with().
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

// An empty folder makes the store create the data folder and its parent, but neither file is
// written until something changes. The signed-out state serializes with null user and token.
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

// For this text, parse_users and serialize_users must be exact inverses. An empty map is written
// as "{}" with no newlines. A session is a two-string JSON array of token and address, or null
// when there is none.
TEST(StoreFiles, UsersFileHasTheExactPrettyForm) {
  auto users = parse_users(kOneUser);
  ASSERT_TRUE(users) << users.error();
  EXPECT_EQ(serialize_users(*users), kOneUser);
  EXPECT_EQ(serialize_users({}), "{}");
  EXPECT_EQ(serialize_session(std::nullopt), "null");
  EXPECT_EQ(serialize_session(std::make_pair(std::string("t\"1"), std::string("a@b"))), R"(["t\"1","a@b"])");
}

// The inner block ends the first store before its files are read. The name mixes a tab, a 0x01
// byte and a UTF-8 dash, and the company has outer spaces and quotes, so the check covers
// escaping, raw UTF-8 and trimming at once.
TEST(StoreFiles, FilesRoundTripByteForByte) {
  Dirs d;
  {
    UserStore store(d.options());
    (void)store.upsert_server_user("bob@example.com", "Bob\t\x01 \xE2\x80\x94", std::string("  Acme \"Ltd\"  "));
    store.oauth_sign_in("ann@example.com", "Ann", "GitHub");
  }
  const std::string users = slurp(d.data / "users.json");
  const std::string session = slurp(d.data / "session.json");
  EXPECT_EQ(mode_of(d.data / "users.json"), 0600u);
  EXPECT_EQ(mode_of(d.data / "session.json"), 0600u);
  // The company is stored trimmed of its outer spaces, with its quotes escaped.
  EXPECT_NE(users.find(R"("company": "Acme \"Ltd\"")"), std::string::npos) << users;
  EXPECT_NE(users.find(R"("name": "Bob\t\u0001 —")"), std::string::npos) << users;

  // A second store that reads both files and saves them unchanged must reproduce every byte, so
  // reading keeps everything the writer put there.
  UserStore again(d.options());
  EXPECT_TRUE(again.auth_state().logged_in);
  (void)again.save_users();
  (void)again.save_session();
  EXPECT_EQ(slurp(d.data / "users.json"), users);
  EXPECT_EQ(slurp(d.data / "session.json"), session);
}

// One kind of broken users.json. The name becomes the test's suffix, and users is the file's
// content.
struct Damage {
  const char* name;
  const char* users;  // nullptr: a folder stands where the file should be
};

class DamagedUsersFile : public ::testing::TestWithParam<Damage> {};

// Whatever the damage, the store starts with no users and leaves session.json as it was. A later
// sign-in works unless a folder blocks the file.
TEST_P(DamagedUsersFile, FallsBackToNoUsersAndLosesNothingElse) {
  Dirs d;
  const std::string session = R"(["tok-1","ann@example.com"])";
  spit(d.data / "session.json", session);
  // The folder gets a child, so it is not empty and a rename cannot replace it.
  if (GetParam().users) spit(d.data / "users.json", GetParam().users);
  else fs::create_directories(d.data / "users.json" / "inside");

  // The log is captured to find the save warning and to prove the session token never reaches it.
  kvtest::LogCapture log;
  UserStore store(d.options());
  // The session survives; its user is unknown, so it reads as signed out.
  EXPECT_FALSE(store.auth_state().logged_in);
  EXPECT_EQ(slurp(d.data / "session.json"), session);

  // The sign-in succeeds exactly when the damage is file content rather than a folder.
  auto r = store.oauth_sign_in("new@example.com", "New", "google");
  EXPECT_EQ(r.success, GetParam().users != nullptr) << r.message;
  EXPECT_EQ(r.state.logged_in, GetParam().users != nullptr);
  if (GetParam().users) {
    auto users = parse_users(slurp(d.data / "users.json"));
    ASSERT_TRUE(users);
    ASSERT_EQ(users->size(), 1u);
    EXPECT_EQ(users->begin()->first, "new@example.com");
    // The damaged records are kept aside instead of being overwritten.
    EXPECT_EQ(slurp(d.data / "users.json.damaged"), GetParam().users);
  } else {
    // The folder cannot be replaced: the sign-in says so and opens no session.
    EXPECT_TRUE(fs::is_directory(d.data / "users.json" / "inside"));
    // rfind(prefix, 0) only matches at position 0, so comparing it with 0 tests "starts with".
    EXPECT_EQ(r.message.rfind("The sign-in could not be saved: ", 0), 0u) << r.message;
    EXPECT_EQ(slurp(d.data / "session.json"), session);
    EXPECT_NE(log.text().find("[WARN] Failed to save users.json"), std::string::npos) << log.text();
  }
  // The token read from session.json must appear in no log line, whatever the damage.
  EXPECT_EQ(log.text().find("tok-1"), std::string::npos);
}

// Returns kOneUser with the first occurrence of from replaced by to. Every caller passes a
// fragment copied from kOneUser, so find locates it.
std::string with(std::string_view from, std::string_view to) {
  std::string s = kOneUser;
  const auto at = s.find(from);
  return s.replace(at, from.size(), to);
}

// A valid JSON array where the reader demands an object of records.
const std::string kNotObject = "[1,2]";
// The removed fragment includes the indentation and the newline, so the rest stays well formed and
// only the missing field is wrong.
const std::string kNoCreatedAt = with(R"(    "created_at": "2026-01-02T03:04:05.123+00:00",
)", "");
// 4294967296 is 2^32, one more than 32 unsigned bits can hold.
const std::string kFailedTooBig = with(R"("failed_attempts": 0)", R"("failed_attempts": 4294967296)");
// A negative count must be rejected too, not wrapped around.
const std::string kFailedNegative = with(R"("failed_attempts": 0)", R"("failed_attempts": -1)");
// 1.0 is integral in value but written as a float, and the strict reader refuses it.
const std::string kEndpointsFloat = with(R"("endpoints": 0)", R"("endpoints": 1.0)");
// A number where a string is required.
const std::string kNameNumber = with(R"("name": "Ann \"A\" \\ Ó")", R"("name": 7)");
// A known key repeated inside one record counts as damage. Repeated unknown keys are accepted, as
// a later test shows.
const std::string kDuplicateName = with(R"("email": "ann@example.com",)", R"("email": "ann@example.com", "email": "x",)");
// Anything after the closing brace makes the whole file damaged.
const std::string kTrailing = std::string(kOneUser) + " x";
// A lead byte followed by a byte that cannot continue a UTF-8 sequence.
const std::string kBadUtf8 = with("Ó", "\xC3\x28");

// The Damage entries hold only c_str() pointers, so the strings they point into live at namespace
// scope for the whole run. A byte-order mark in front of an otherwise empty object also counts as
// damage.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedUsersFile,
    ::testing::Values(Damage{"not_json", "{\"a\": "}, Damage{"not_an_object", kNotObject.c_str()},
                      Damage{"missing_created_at", kNoCreatedAt.c_str()},
                      Damage{"failed_attempts_too_big", kFailedTooBig.c_str()},
                      Damage{"failed_attempts_negative", kFailedNegative.c_str()},
                      Damage{"endpoints_float", kEndpointsFloat.c_str()}, Damage{"name_number", kNameNumber.c_str()},
                      Damage{"duplicate_key", kDuplicateName.c_str()}, Damage{"trailing_text", kTrailing.c_str()},
                      Damage{"invalid_utf8", kBadUtf8.c_str()}, Damage{"byte_order_mark", "\xEF\xBB\xBF{}"},
                      Damage{"folder", nullptr}));

// Unknown keys are ignored even when nested or repeated. When one address appears twice at the top
// level, the later record wins: the session finds the later id, and a save writes exactly
// kOneUser.
TEST(StoreFiles, UnknownKeysAreDroppedAndTheLaterDuplicateUserWins) {
  Dirs d;
  std::string text = with(R"("locked_until": null)", R"("locked_until": null, "extra": {"deep": [1]}, "extra": 2)");
  // Inserting at position 1 puts the older record just after the opening brace, ahead of the one
  // kept.
  text.insert(1, R"( "ann@example.com": {"id":"old","email":"x","name":"Old","password_hash":"","password_salt":"",)"
                 R"("created_at":"c","endpoints":0,"team_size":1,"failed_attempts":0},)");
  spit(d.data / "users.json", text);
  spit(d.data / "session.json", R"(["tok","ann@example.com"])");
  UserStore store(d.options());
  auto s = store.auth_state();
  ASSERT_TRUE(s.logged_in);
  EXPECT_EQ(s.user->id, "6f1c2a8e-4a3b-4c5d-8e9f-0a1b2c3d4e5f");
  (void)store.save_users();
  EXPECT_EQ(slurp(d.data / "users.json"), kOneUser);
}

class DamagedSessionFile : public ::testing::TestWithParam<const char*> {};

// Any session file other than a two-string array gives no session. Since nobody is signed in,
// update_profile fails and users.json stays untouched.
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

// The cases are null, three elements, an object, a non-string second element, a truncated literal,
// text after a valid array, and the "<folder>" marker, which the test turns into a directory.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedSessionFile,
                         ::testing::Values("null", R"(["a","b","c"])", R"({"a":"b"})", R"(["a",1])", "nul",
                                           R"(["a","ann@example.com"] [])", "<folder>"));

TEST(StoreFiles, KillBetweenWriteAndRenameLeavesTheOldFileWholeAndTheNextStartTidiesUp) {
  Dirs d;
  bool killed = false;
  // Returning false stops the save where a kill would: the temporary file stays behind.
  WriteHooks hooks{[&](const fs::path&) { return !killed; }};
  UserStore store(d.options(hooks));
  store.oauth_sign_in("ann@example.com", "Ann", "google");
  const std::string before = slurp(d.data / "users.json");
  const std::string session_before = slurp(d.data / "session.json");

  // From here on, both the profile change and the sign-out stop with their temporaries written.
  killed = true;
  (void)store.update_profile(std::string("Annabel"), std::string("Acme"));
  (void)store.logout();
  EXPECT_EQ(slurp(d.data / "users.json"), before);
  EXPECT_EQ(slurp(d.data / "session.json"), session_before);
  // Collects the dot-prefixed names in the data folder and the config folder, where the
  // temporaries are made, sorted so they compare as a list.
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d.data))
      if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(d.options().config.path.parent_path()))
      if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Two leftovers: one from the users.json save and one from the session.json save.
  ASSERT_EQ(leftovers().size(), 2u);
  // A config save killed the same way, and two names that only look alike, which stay.
  spit(d.options().config.path.parent_path() / ".config.json.k1LL3d", "{");
  spit(d.data / ".users.json.toolong1", "x");
  fs::create_directories(d.data / ".users.json.folder");

  // Building a store again removes the three temporaries and keeps the two look-alikes. The killed
  // changes never landed, so the name is the first one and no company is set.
  UserStore after_restart(d.options());
  EXPECT_EQ(leftovers(), (std::vector<std::string>{".users.json.folder", ".users.json.toolong1"}));
  const auto s = after_restart.auth_state();
  ASSERT_TRUE(s.logged_in);
  EXPECT_EQ(s.user->name, "Ann");
  EXPECT_FALSE(s.user->company);
}

// Saves that fail for root as for anyone: a full disk, a read-only file system, and a file where
// the data folder should be. Each failed change is answered as a failure and undone in memory, so
// that a restart shows what the replies said.
struct SaveFault {
  // Test name suffix.
  const char* name;
  // True when the fault needs kvtest::SmallDisk, which may not mount where no mount namespace can
  // be made.
  bool needs_small_disk;
  // Breaks writing after the first sign-in has saved both files.
  std::function<void(kvtest::SmallDisk&, const fs::path& data)> brk;
  // Undoes brk so the files can be read back; may be empty.
  std::function<void(kvtest::SmallDisk&, const fs::path& data)> repair;
};

class FailedSave : public ::testing::TestWithParam<SaveFault> {};

TEST_P(FailedSave, IsNeverReportedAsSuccessAndMemoryKeepsWhatTheDiskHolds) {
  const auto& c = GetParam();
  Dirs d;
  // The small disk covers the root's data folder, the parent of the store's data folder.
  kvtest::SmallDisk disk(d.root / "data");
  if (c.needs_small_disk && !disk.mounted()) GTEST_SKIP() << "no mount namespace can be made here";
  UserStore store(d.options());
  ASSERT_TRUE(store.oauth_sign_in("ann@example.com", "Ann", "google").success);
  const AuthState before = store.auth_state();
  const std::string users = slurp(d.data / "users.json");
  const std::string session = slurp(d.data / "session.json");

  kvtest::LogCapture log;
  // Files and state are captured before the fault, so every later check compares against a
  // successful save.
  c.brk(disk, d.data);
  const auto profile = store.update_profile(std::string("Annabel"), std::string("Acme"));
  EXPECT_FALSE(profile.success);
  EXPECT_EQ(profile.message.rfind("The profile could not be saved: ", 0), 0u) << profile.message;
  // The reply carries a reason after the prefix, not just the prefix.
  EXPECT_GT(profile.message.size(), std::string("The profile could not be saved: ").size());
  EXPECT_EQ(to_json(profile.state), to_json(before));

  const auto other = store.oauth_sign_in("bob@example.com", "Bob", "github");
  EXPECT_FALSE(other.success);
  EXPECT_EQ(other.message.rfind("The sign-in could not be saved: ", 0), 0u) << other.message;
  EXPECT_EQ(to_json(other.state), to_json(before));

  // These two return a Result with an error string instead of an AuthResult, and must fail too.
  const auto carl = store.upsert_server_user("carl@example.com", "Carl", std::nullopt);
  ASSERT_FALSE(carl);
  EXPECT_NE(carl.error(), "");
  const auto session_saved = store.start_session("ann@example.com");
  ASSERT_FALSE(session_saved);
  EXPECT_NE(session_saved.error(), "");

  // A failed logout returns an error holding both its message and the unchanged state, which still
  // shows the session.
  const auto out = store.logout();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message.rfind("The sign-out could not be saved: ", 0), 0u) << out.error().message;
  EXPECT_EQ(to_json(out.error().state), to_json(before));
  EXPECT_EQ(to_json(store.auth_state()), to_json(before));
  EXPECT_NE(log.text().find("[WARN] Failed to save users.json: "), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("[WARN] Failed to save session.json: "), std::string::npos) << log.text();
  // The token stays out of the warnings even when saves fail.
  EXPECT_EQ(log.text().find(*before.session_token), std::string::npos);

  // After repair, the files are byte for byte what they were before the faults, so no failed save
  // left a partial file in place.
  if (c.repair) c.repair(disk, d.data);
  EXPECT_EQ(slurp(d.data / "users.json"), users);
  EXPECT_EQ(slurp(d.data / "session.json"), session);
  UserStore restarted(d.options());
  EXPECT_EQ(to_json(restarted.auth_state()), to_json(before));
  // Once the disk takes writes again, the same store saves normally.
  EXPECT_TRUE(store.update_profile(std::string("Annabel"), std::nullopt).success);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedSave,
    ::testing::Values(
        SaveFault{"full_disk", true, [](auto& disk, auto&) { disk.fill(); }, [](auto& disk, auto&) { disk.free_space(); }},
        SaveFault{"read_only_file_system", true, [](auto& disk, auto&) { ASSERT_TRUE(disk.set_read_only(true)); },
                  [](auto& disk, auto&) { ASSERT_TRUE(disk.set_read_only(false)); }},
        SaveFault{"file_in_place_of_the_folder", false,
                  [](auto&, const fs::path& data) {
                    // The data folder is moved aside and a plain file takes its path, so every
                    // write under it fails whatever the permissions.
                    fs::rename(data, data.string() + ".away");
                    spit(data, "not a folder");
                  },
                  [](auto&, const fs::path& data) {
                    fs::remove(data);
                    fs::rename(data.string() + ".away", data);
                  }}));

// users.json takes the new record but session.json cannot be written: the reply names the
// session, the record stays (memory and disk agree) and nobody is signed in.
TEST(StoreFiles, BrowserSignInWhoseSessionCannotBeSavedKeepsTheRecord) {
  Dirs d;
  // A folder with a child stands at session.json, so the sign-in can write users.json but never
  // place the session file.
  fs::create_directories(d.data / "session.json" / "inside");  // a folder no rename can replace
  UserStore store(d.options());
  // The mixed-case address is stored under its lower-case key.
  const auto r = store.oauth_sign_in("Ann@Example.com", "Ann", "google");
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message.rfind("The session could not be saved: ", 0), 0u) << r.message;
  EXPECT_GT(r.message.size(), std::string("The session could not be saved: ").size());
  EXPECT_FALSE(r.state.logged_in);
  const auto users = parse_users(slurp(d.data / "users.json"));
  ASSERT_TRUE(users);
  EXPECT_EQ(users->at("ann@example.com").password_hash, "oauth:google");
  // Clearing the folder lets the next session save succeed.
  fs::remove_all(d.data / "session.json");
  // The next sign-in finds the record and opens the session.
  const auto again = store.oauth_sign_in("ann@example.com", "Other", "google");
  ASSERT_TRUE(again.success) << again.message;
  // The second sign-in reuses the stored record: same id, and the first name is kept over the new
  // one given.
  EXPECT_EQ(again.state.user->id, users->at("ann@example.com").id);
  EXPECT_EQ(again.state.user->name, "Ann");
}

// Every start that finds a damaged users.json moves it to the first free name: .damaged first,
// then -1, then -2. No earlier copy is overwritten, and users.json is gone after each start.
TEST(StoreFiles, EachDamagedUsersFileIsKeptUnderAFreshName) {
  Dirs d;
  for (const char* damaged : {"{\"first\"", "[\"second\"]", "third"}) {
    spit(d.data / "users.json", damaged);
    UserStore store(d.options());
    EXPECT_FALSE(fs::exists(d.data / "users.json"));
  }
  EXPECT_EQ(slurp(d.data / "users.json.damaged"), "{\"first\"");
  EXPECT_EQ(slurp(d.data / "users.json.damaged-1"), "[\"second\"]");
  EXPECT_EQ(slurp(d.data / "users.json.damaged-2"), "third");
}

// What stands where a file should be: never a wait, never more than the size cap read.
struct Intruder {
  // Test name suffix.
  const char* name;
  // Puts the intruder at the given path.
  std::function<void(const fs::path&)> place;
  bool kept_aside;  // users.json: treated as damaged and moved aside
};

class NotARegularFile : public ::testing::TestWithParam<Intruder> {};

TEST_P(NotARegularFile, IsUnreadableAtOnce) {
  const auto& c = GetParam();
  Dirs d;
  fs::create_directories(d.data);
  fs::create_directories(d.options().config.path.parent_path());
  // The same intruder is placed at all three file paths.
  for (const fs::path& p : {d.data / "users.json", d.data / "session.json", d.options().config.path}) c.place(p);

  kvtest::LogCapture log;
  // The store is built on another thread with a 20-second limit, because a blocking open of a FIFO
  // would wait for a writer forever.
  auto building = std::async(std::launch::async, [&] { return std::make_unique<UserStore>(d.options()); });
  if (building.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Let a reader stuck on a FIFO go, so that the failure is reported instead of hanging.
    for (const fs::path& p : {d.data / "users.json", d.data / "session.json", d.options().config.path})
      ::close(::open(p.c_str(), O_WRONLY | O_NONBLOCK));
    FAIL() << "building the store waited on " << c.name;
  }
  auto store = building.get();
  EXPECT_FALSE(store->auth_state().logged_in);
  // An unreadable config falls back to the built-in URL exactly as given.
  EXPECT_EQ(store->config().server_url, "https://vendor.test/api///");
  EXPECT_NE(log.text().find("Failed to read config.json: "), std::string::npos) << log.text();
  // Only the oversized users.json is moved aside as damaged. A FIFO or a device link is refused
  // without being moved.
  EXPECT_EQ(fs::exists(d.data / "users.json.damaged"), c.kept_aside);
}

// The device case is a symlink to /dev/zero, which never ends, so only a size cap stops the read.
// The oversized case is one byte past kMaxFileBytes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NotARegularFile,
    ::testing::Values(Intruder{"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
                      Intruder{"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false},
                      Intruder{"oversized",
                               [](const fs::path& p) { spit(p, std::string(kMaxFileBytes + 1, ' ')); }, true}));

// The reader and the writer of users.json hold to one cap: a file of exactly the cap is saved and
// reads back at the next start, one byte more is refused and the file stays as it was.
TEST(StoreFiles, ProfileSavedUpToTheCapReadsBackAndOneByteMoreIsRefused) {
  // Because the name is one written byte per 'x', its length sets the file size exactly.
  Dirs d;
  UserStore store(d.options());
  ASSERT_TRUE(store.oauth_sign_in("ann@example.com", "Ann", "google").success);
  ASSERT_TRUE(store.update_profile(std::string("x"), std::nullopt).success);
  // With the name "x" the file is S bytes, one of them the name. A name of n x's gives S - 1 + n
  // bytes, so n = cap - (S - 1) makes the file exactly cap. For example, S = 400 gives a name of
  // cap - 399 characters.
  const std::size_t name_at_cap = kMaxFileBytes - (slurp(d.data / "users.json").size() - 1);

  const std::string fits(name_at_cap, 'x');
  ASSERT_TRUE(store.update_profile(fits, std::nullopt).success);
  EXPECT_EQ(slurp(d.data / "users.json").size(), kMaxFileBytes);
  {
    UserStore restarted(d.options());
    ASSERT_TRUE(restarted.auth_state().logged_in);
    EXPECT_EQ(restarted.auth_state().user->name, fits);
  }

  // One character more gives cap + 1 bytes. The message shows the cap is 1048576 bytes.
  const auto over = store.update_profile(std::string(name_at_cap + 1, 'y'), std::nullopt);
  EXPECT_FALSE(over.success);
  EXPECT_EQ(over.message, "The profile could not be saved: the file would be larger than 1048576 bytes");
  // The refused change is undone in memory, so the reply still shows the name that fits.
  EXPECT_EQ(over.state.user->name, fits);
  UserStore restarted(d.options());
  ASSERT_TRUE(restarted.auth_state().logged_in);
  EXPECT_EQ(restarted.auth_state().user->name, fits);
  // The file read back is the one at the cap, and nothing is set aside as damaged.
  EXPECT_FALSE(fs::exists(d.data / "users.json.damaged"));
}

// A transport that answers every call with the same accepted reply.
HttpTransport accepting(std::string email, std::string name) {
  // The body is built once and captured by value. Every request gets status 200 with success true
  // and the given address and name.
  const std::string body = nlohmann::json{{"success", true}, {"message", "ok"}, {"email", email}, {"name", name}}.dump();
  return [body](const HttpRequest&) { return HttpResult(HttpReply{200, body}); };
}

// Changes whose save would pass the size cap, by every path that writes users.json: each is
// refused as a failed save, nothing is written, memory goes back to the disk's content, and the
// next start reads the file (nothing set aside).
struct Oversized {
  // Test name suffix.
  const char* name;
  // May be null.
  std::function<void(UserStore&)> prepare;  // before the failing change
  // The change whose save goes over the cap.
  std::function<AuthResult(UserStore&)> change;
  // The prefix before the reason.
  const char* message;  // its reply's message up to the reason
};

class OversizedSave : public ::testing::TestWithParam<Oversized> {};

TEST_P(OversizedSave, IsRefusedAndTheNextStartReadsWhatTheReplySaid) {
  const auto& c = GetParam();
  Dirs d;
  UserStore store(d.options());
  ASSERT_TRUE(store.oauth_sign_in("ann@example.com", "Ann", "google").success);
  // Files and state are taken after prepare, so only the failing change should be undone.
  if (c.prepare) c.prepare(store);
  const AuthState before = store.auth_state();
  const std::string users = slurp(d.data / "users.json");
  const std::string session = slurp(d.data / "session.json");

  kvtest::LogCapture log;
  const AuthResult r = c.change(store);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, std::string(c.message) + "the file would be larger than 1048576 bytes");
  EXPECT_EQ(to_json(r.state), to_json(before));
  EXPECT_EQ(to_json(store.auth_state()), to_json(before));
  EXPECT_NE(log.text().find("[WARN] Failed to save users.json: the file would be larger than 1048576 bytes"),
            std::string::npos)
      << log.text().substr(0, 300);
  EXPECT_EQ(slurp(d.data / "users.json"), users);
  EXPECT_EQ(slurp(d.data / "session.json"), session);
  // No dot-named temporary is left in the data folder.
  for (const auto& e : fs::directory_iterator(d.data))
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();

  // A fresh store reads the same state as the reply, and nothing is set aside, so the file on disk
  // stayed under the cap.
  UserStore restarted(d.options());
  EXPECT_EQ(to_json(restarted.auth_state()), to_json(before));
  EXPECT_FALSE(fs::exists(d.data / "users.json.damaged"));
}

// A name of cap bytes alone, with the rest of the record, is surely over the cap.
const std::string kOverTheCap(kMaxFileBytes, 'n');
// Small in memory, six times as long in the file: each control character is written "\u0001".
const std::string kEscapedOverTheCap(kMaxFileBytes / 6 + 1, '\x01');
// Each record holds a name of cap/3 = 349525 bytes. Two records plus overhead fit, but a third
// brings the names alone to 1048575 bytes, and the rest of the file pushes it past the cap.
const std::string kThird(kMaxFileBytes / 3, 'm');
// A cap/2 local part, written once as key and once as the record's email, passes the cap.
const std::string kHalf(kMaxFileBytes / 2, 'h');  // an address is written twice: key and record

INSTANTIATE_TEST_SUITE_P(
    Paths, OversizedSave,
    ::testing::Values(
        Oversized{"profile", nullptr,
                  [](UserStore& s) { return s.update_profile(kOverTheCap, std::string("Acme")); },
                  "The profile could not be saved: "},
        Oversized{"service_sign_in_with_a_long_name", nullptr,
                  [](UserStore& s) { return login(s, "ann@example.com", "pw", accepting("ann@example.com", kOverTheCap)); },
                  "The sign-in could not be saved: "},
        Oversized{"service_sign_up_with_a_long_name", nullptr,
                  [](UserStore& s) {
                    // A sign-up whose name is small in memory but six times as long once escaped.
                    return signup(s, "new@example.com", "pw", "New", std::nullopt,
                                  accepting("new@example.com", kEscapedOverTheCap));
                  },
                  "The account could not be saved: "},
        Oversized{"service_sign_in_with_a_long_address", nullptr,
                  [](UserStore& s) { return login(s, "x@example.com", "pw", accepting(kHalf + "@example.com", "X")); },
                  "The sign-in could not be saved: "},
        Oversized{"browser_sign_in", nullptr,
                  [](UserStore& s) { return s.oauth_sign_in("long@example.com", kOverTheCap, "github"); },
                  "The sign-in could not be saved: "},
        Oversized{"one_account_too_many",
                  [](UserStore& s) {
                    // Both earlier saves must succeed, so the third change is the one that goes
                    // over.
                    for (const char* who : {"a@x", "b@x"}) ASSERT_TRUE(s.upsert_server_user(who, kThird, std::nullopt));
                  },
                  [](UserStore& s) { return s.oauth_sign_in("c@x", kThird, "github"); },
                  "The sign-in could not be saved: "}));

// Two threads mix every write path on one store, then the files and a reread must agree with
// memory.
TEST(StoreConcurrency, TwoThreadsSigningInAtOnceLeaveConsistentFiles) {
  Dirs d;
  UserStore store(d.options());
  auto worker = [&](std::string who) {
    for (int i = 0; i < 40; ++i) {
      // Odd i from 1 to 39 gives i % 5 the values 1, 3, 0, 2, 4 and then repeats, so each thread
      // makes five numbered addresses.
      if (i % 2) store.oauth_sign_in(who + std::to_string(i % 5) + "@example.com", who, "google");
      else (void)store.upsert_server_user(who + "@example.com", who + std::to_string(i), std::nullopt), (void)store.start_session(who + "@example.com");
      (void)store.auth_state();
    }
  };
  std::thread a(worker, "a"), b(worker, "b");
  a.join();
  b.join();
  const auto users = parse_users(slurp(d.data / "users.json"));
  ASSERT_TRUE(users);
  // Six addresses per thread: five numbered ones from odd steps and one plain address from even
  // steps.
  EXPECT_EQ(users->size(), 12u);  // a, a0..a4, b, b0..b4
  UserStore reread(d.options());
  // A store that rereads the files sees the same state as the one that wrote them, so no save was
  // lost or interleaved.
  EXPECT_EQ(to_json(reread.auth_state()), to_json(store.auth_state()));
  EXPECT_TRUE(store.auth_state().logged_in);
}

// Holds the next save of one file in the middle (written, not yet renamed) until released.
struct HeldSave {
  // The target file's name. The hook matches temporaries named "." + file + ".".
  std::string file;
  // Counted down by the hook once the save reaches it with the temporary written.
  std::latch held{1};
  // The hook waits on it before returning.
  std::latch release{1};
};

// The store's write seam that holds the save armed with arm(); that save then fails when asked.
struct SaveHolder {
  // The hook clears it when it fires, so only one save is held per arm().
  std::atomic<HeldSave*> armed{nullptr};
  // Read as the held save is released; true makes that save stop before its rename.
  std::atomic<bool> fail{false};

  void arm(HeldSave& h) { armed = &h; }
  WriteHooks hooks() {
    return WriteHooks{[this](const fs::path& temp) {
      HeldSave* h = armed.load();
      // Saves of other files, or any save while nothing is armed, pass straight through.
      if (h == nullptr || temp.filename().string().rfind("." + h->file + ".", 0) != 0) return true;
      armed = nullptr;
      h->held.count_down();
      h->release.wait();
      // Returning false makes the store treat the save as failed.
      return !fail.load();
    }};
  }
};

// A save holds only the read lock of what it writes: while a worker's save is held up, another
// thread is answered the account state, which already shows the change being saved.
TEST(StoreConcurrency, AccountStateIsAnsweredWhileASaveIsHeldUp) {
  Dirs d;
  SaveHolder holder;
  UserStore store(d.options(holder.hooks()));
  ASSERT_TRUE(store.oauth_sign_in("ann@example.com", "Ann", "google").success);

  // One write path, the file its save writes, and the check run on the state while that save is
  // held.
  struct Case {
    const char* name;
    const char* file;
    std::function<bool(UserStore&)> write;  // true when it succeeded
    std::function<void(const AuthState&)> seen;
  } cases[] = {
      {"profile", "users.json", [](UserStore& s) { return s.update_profile(std::string("Annabel"), std::nullopt).success; },
       [](const AuthState& a) { EXPECT_EQ(a.user->name, "Annabel"); }},
      {"server_user", "users.json", [](UserStore& s) { return s.upsert_server_user("ann@example.com", "Ann S", std::nullopt).has_value(); },
       [](const AuthState& a) { EXPECT_EQ(a.user->name, "Ann S"); }},
      {"new_record", "users.json", [](UserStore& s) { return s.oauth_sign_in("bob@example.com", "Bob", "github").success; },
       [](const AuthState& a) { EXPECT_EQ(a.user->email, "ann@example.com"); }},  // the session is not switched yet
      {"new_session", "session.json", [](UserStore& s) { return s.start_session("ann@example.com").has_value(); },
       [](const AuthState& a) { EXPECT_TRUE(a.logged_in); }},
      {"sign_in_session", "session.json", [](UserStore& s) { return s.oauth_sign_in("bob@example.com", "", "").success; },
       [](const AuthState& a) { EXPECT_EQ(a.user->email, "bob@example.com"); }},
      {"sign_out", "session.json", [](UserStore& s) {
         const auto out = s.logout();
         return out && out->logged_in == false;
       },
       [](const AuthState& a) { EXPECT_FALSE(a.logged_in); }},
  };
  // The cases run in order on one store. Sign-out and switching accounts change the session, so
  // each case starts from a fresh session when none is open.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!store.auth_state().logged_in) {
      ASSERT_TRUE(store.start_session("ann@example.com"));
    }
    // A new HeldSave each round, since a std::latch cannot be reset.
    HeldSave h{c.file};
    holder.arm(h);
    std::promise<bool> written;
    std::thread worker([&] { written.set_value(c.write(store)); });
    // Blocks until the worker's save is held between write and rename.
    h.held.wait();
    // The worker's save is held up with the file written and not yet in place.
    std::thread reader([&] {
      c.seen(store.auth_state());
      h.release.count_down();
    });
    reader.join();
    worker.join();
    EXPECT_TRUE(written.get_future().get());
    // Once the save is in place, a fresh store reads what memory holds.
    UserStore restarted(d.options());
    EXPECT_EQ(to_json(restarted.auth_state()), to_json(store.auth_state()));
  }
}

// A save held up, then failing: only that writer's change is put back, and a writer that came
// meanwhile waits for its turn and is saved after it, so the disk ends with the newer state.
TEST(StoreConcurrency, FailedSaveUndoesOnlyItsOwnChangeAndALaterWriterWins) {
  Dirs d;
  SaveHolder holder;
  UserStore store(d.options(holder.hooks()));
  ASSERT_TRUE(store.oauth_sign_in("ann@example.com", "Ann", "google").success);
  // The first round fails its held save, so the second round starts with the original name again.
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "held save fails" : "held save succeeds");
    holder.fail = fails;
    HeldSave h{"users.json"};
    holder.arm(h);
    const std::string late = fails ? "late1@example.com" : "late2@example.com";
    // Written by the two threads and read only after both joins.
    kavranel::Result<void> first_saved, later_saved;
    std::thread first([&] { first_saved = store.upsert_server_user("ann@example.com", "Held", std::nullopt); });
    h.held.wait();
    // This writer starts while the first save is held and must wait for its turn.
    std::thread later([&] { later_saved = store.upsert_server_user(late, "Late", std::nullopt); });
    h.release.count_down();
    first.join();
    later.join();
    EXPECT_EQ(first_saved.has_value(), !fails) << (first_saved ? "" : first_saved.error());
    EXPECT_TRUE(later_saved) << later_saved.error();
    const auto users = parse_users(slurp(d.data / "users.json"));
    ASSERT_TRUE(users);
    // A failed held save puts back only its own name change. The later writer's record still
    // reaches the disk in both rounds.
    EXPECT_EQ(users->at("ann@example.com").name, fails ? "Ann" : "Held");
    EXPECT_TRUE(users->count(late));
    EXPECT_EQ(store.auth_state().user->name, fails ? "Ann" : "Held");
    UserStore restarted(d.options());
    EXPECT_EQ(to_json(restarted.auth_state()), to_json(store.auth_state()));
  }
}

// The address is trimmed of no-break and ideographic spaces and lower-cased, including the
// accented letter. The name is trimmed but keeps its case, the message repeats the provider as
// given, and the stored hash uses it lower-cased.
TEST(StoreOperations, OAuthSignInNormalisesTheAddressAndKeepsExistingRecords) {
  Dirs d;
  UserStore store(d.options());
  auto first = store.oauth_sign_in("\u00A0 \u00C9va@Example.COM\u3000", "  \u00C9va  ", "GitHub");
  EXPECT_EQ(first.message, "Signed in with GitHub");
  ASSERT_TRUE(first.state.logged_in);
  EXPECT_EQ(first.state.user->email, "\u00E9va@example.com");
  EXPECT_EQ(first.state.user->name, "\u00C9va");
  auto users = parse_users(slurp(d.data / "users.json"));
  EXPECT_EQ(users->at("\u00E9va@example.com").password_hash, "oauth:github");

  // An upper-case form of the same address finds the record. The empty provider still signs in,
  // the name stays the stored one, and a new token is issued and saved.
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
  // Without a session the profile change is refused, and no file is written.
  EXPECT_EQ(store.update_profile(std::nullopt, std::nullopt).message, "Not logged in");
  EXPECT_FALSE(fs::exists(d.data / "users.json"));

  (void)store.upsert_server_user("c@x", "", std::string("  Co  "));
  (void)store.start_session("c@x");
  auto s = store.auth_state();
  EXPECT_EQ(s.user->name, "");
  EXPECT_EQ(s.user->company, "Co");
  (void)store.upsert_server_user("c@x", "", std::string("Ignored"));
  (void)store.upsert_server_user("c@x", " Cy ", std::nullopt);
  s = store.auth_state();
  EXPECT_EQ(s.user->name, " Cy ");
  EXPECT_EQ(s.user->company, "Co");

  // The steps run in order, each from the state the previous one left. A blank name keeps the old
  // one, both fields are trimmed, a blank company clears it to null, and empty options still count
  // as an update.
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
  // Logging out writes a null session and keeps the account record.
  EXPECT_EQ(to_json(store.logout().value()), R"({"logged_in":false,"user":null,"session_token":null})");
  EXPECT_EQ(slurp(d.data / "session.json"), "null");
  EXPECT_TRUE(parse_users(slurp(d.data / "users.json"))->count("c@x"));
}

TEST(StoreRecords, JsonFormsIdentifiersAndTimes) {
  // The JSON form has no password or lock fields.
  AuthResult r{true, "ok", AuthState{true, UserInfo{"i", "e", "n", std::nullopt, "t", 3, 1}, std::string("tok")}};
  EXPECT_EQ(to_json(r), R"({"success":true,"message":"ok","state":{"logged_in":true,"user":{"id":"i","email":"e",)"
                        R"("name":"n","company":null,"created_at":"t","endpoints":3,"team_size":1},"session_token":"tok"}})");
  // Version nibble 4 and a variant digit of 8, 9, a or b. Two calls must differ.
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
  // The fraction is left out when zero. Otherwise it is written in whole groups of three digits,
  // so 100ms keeps its zeros as .100, microseconds take six digits and one nanosecond takes nine.
  for (const auto& c : cases) EXPECT_EQ(format_rfc3339(base + c.fraction), c.want);
}

}  // namespace
}  // namespace app
