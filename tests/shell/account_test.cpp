// Sign-up and sign-in against the fake vendor over HTTPS, with certificate verification on.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/auth/account_client.hpp"
#include "case_names.hpp"
#include "fake_vendor.hpp"
#include "test_support.hpp"

namespace app {
namespace {

using kvtest::PrintTo;

namespace fs = std::filesystem;

// Each test gets a fresh test CA, a fake vendor served over HTTPS with a certificate from that CA,
// and an empty directory; tests build their own store and transport from these.
class AccountService : public ::testing::Test {
 protected:
  kvtest::Pki pki = kvtest::make_pki();
  kvtest::FakeVendor vendor{pki};
  fs::path root = kvtest::fresh_dir("acct");

  std::unique_ptr<UserStore> make_store(const std::string& base) {
    StoreOptions o;
    // Both the data folder and the config path sit under the test's directory, so no test touches
    // folders outside it.
    o.data_dir = root / "orlim-kavranel";
    o.config.path = root / "tamrok-vostrel" / "config.json";
    // builtin_url is the base address the account calls are sent to.
    o.config.builtin_url = base;
    return std::make_unique<UserStore>(o);
  }

  // Short time-outs only where a silent server is the point of the test: a loaded machine may
  // take a while over a TLS handshake.
  HttpTransport transport(bool trust = true, bool short_timeouts = false) {
    HttpSettings s;
    // With trust off, the test CA is not added and the fake's certificate fails verification.
    if (trust) s.extra_ca_file = pki.ca_file.string();
    s.connect_timeout = short_timeouts ? std::chrono::milliseconds(1'500) : std::chrono::milliseconds(20'000);
    s.low_speed_time = short_timeouts ? std::chrono::seconds(1) : std::chrono::seconds(20);
    // A total limit is set only for the silent-server cases; the others keep the transport's
    // defaults.
    if (short_timeouts) s.total_timeout = std::chrono::milliseconds(3'000);
    return make_curl_transport(s);
  }
};

TEST_F(AccountService, SignUpThenSignInOverHttps) {
  // The base carries extra trailing slashes, yet the request target below has single slashes, so
  // the client must join the base and path without doubling them.
  auto store = make_store(vendor.base_url() + "///");
  // Email, name and company are trimmed, including the no-break space, and the email is
  // lowercased; the password is sent exactly as typed, spaces included.
  auto r = signup(*store, "  Ann@Example.COM\u00A0", " pw ", " Ann ", std::string("  Acme  "), transport());
  EXPECT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "Account created successfully");
  ASSERT_TRUE(r.state.logged_in);
  EXPECT_EQ(r.state.user->email, "ann@example.com");
  EXPECT_EQ(r.state.user->name, "Ann");
  EXPECT_EQ(r.state.user->company, "Acme");

  auto reqs = vendor.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/api/auth/signup");
  EXPECT_EQ(reqs[0].headers["content-type"], "application/json");
  // The body lists keys in sorted order and carries the normalized email with the untouched
  // password.
  EXPECT_EQ(reqs[0].body, R"({"company":"Acme","email":"ann@example.com","name":"Ann","password":" pw "})");

  (void)store->logout();
  // A different case and a trailing blank still reach the same account, because the address is
  // normalized before it is sent.
  r = login(*store, "ANN@example.com ", " pw ", transport());
  EXPECT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "Logged in successfully");
  EXPECT_EQ(r.state.user->name, "Ann");
  reqs = vendor.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs.back().target, "/api/auth/login");
  EXPECT_EQ(reqs.back().body, R"({"email":"ann@example.com","password":" pw "})");
}

TEST_F(AccountService, SignupBodyLeavesOutAnAbsentOrBlankCompany) {
  auto store = make_store(vendor.base_url());
  // An absent company and one made only of blanks give the same body, with no "company" key at
  // all.
  for (const auto& company : {std::optional<std::string>{}, std::optional<std::string>{" \t "}}) {
    signup(*store, "b@x", "p", "", company, transport());
    ASSERT_FALSE(vendor.requests().empty());
    EXPECT_EQ(vendor.requests().back().body, R"({"email":"b@x","name":"","password":"p"})");
  }
}

TEST_F(AccountService, StatusCodeIsIgnoredAndReplyFieldsWin) {
  auto store = make_store(vendor.base_url());
  // The HTTP status is 500, but the body says success: the client goes by the body, ignores the
  // unknown "extra" key, reads a null name as empty and keeps the returned email as sent.
  vendor.override_reply("/api/auth/login", 500,
                        R"({"extra":[1],"success":true,"message":"m","email":"Other@X","name":null})");
  auto r = login(*store, "me@x", "p", transport());
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.state.user->email, "Other@X");
  EXPECT_EQ(r.state.user->name, "");
}

// One failing sign-in: arrange prepares the vendor, and message_start is the prefix the reply
// message must begin with.
struct Failure {
  const char* name;
  std::function<void(kvtest::FakeVendor&)> arrange;
  std::string base;  // "" = the fake's; "closed" = a closed port; else a URL
  bool trust;
  const char* message_start;
  bool short_timeouts = false;
};

class AccountFailure : public AccountService, public ::testing::WithParamInterface<Failure> {};

TEST_P(AccountFailure, AnswersWithTheReasonAndLeavesTheSignedInUserAlone) {
  const auto& c = GetParam();
  std::string base = vendor.base_url();
  // A port with nothing listening, so the connection is refused.
  if (c.base == "closed") base = "https://127.0.0.1:" + std::to_string(kvtest::closed_port()) + "/api";
  else if (!c.base.empty()) base = c.base;
  auto store = make_store(base);
  (void)store->upsert_server_user("kept@x", "Kept", std::nullopt);
  (void)store->start_session("kept@x");
  // Snapshot of both files with a user signed in; each failure must leave them byte for byte the
  // same.
  const std::string users = kvtest::slurp(root / "orlim-kavranel" / "users.json");
  const std::string session = kvtest::slurp(root / "orlim-kavranel" / "session.json");
  // Ann's password is "right" while the call sends "wrong", so a case with no arrange step gets
  // the service's own refusal.
  vendor.add_user("ann@x", "right", "Ann");
  if (c.arrange) c.arrange(vendor);

  const auto r = login(*store, "ann@x", "wrong", transport(c.trust, c.short_timeouts));
  EXPECT_FALSE(r.success);
  // rfind with position 0 succeeds only at the start, so this is a prefix check.
  EXPECT_EQ(r.message.rfind(c.message_start, 0), 0u) << r.message;
  ASSERT_TRUE(r.state.logged_in);
  EXPECT_EQ(r.state.user->email, "kept@x");
  EXPECT_EQ(kvtest::slurp(root / "orlim-kavranel" / "users.json"), users);
  EXPECT_EQ(kvtest::slurp(root / "orlim-kavranel" / "session.json"), session);
}

// Replaces the vendor's answer on the login route with a given status and body.
void reply(kvtest::FakeVendor& v, int status, const char* body) { v.override_reply("/api/auth/login", status, body); }

// The vendor answers with exactly these bytes, then closes the connection.
std::function<void(kvtest::FakeVendor&)> raw(std::string bytes) {
  // The bytes are copied into the lambda, which then outlives the call to raw.
  return [bytes](kvtest::FakeVendor& v) { v.set_raw_reply(bytes); };
}

// The same over TLS 1.2, whose records frame what they carry in other ways than TLS 1.3's.
std::function<void(kvtest::FakeVendor&)> raw_over_tls12(std::string bytes) {
  return [bytes](kvtest::FakeVendor& v) {
    // TLS 1.2 is set before the reply bytes are stored, so the raw reply goes out over a TLS 1.2
    // session.
    v.limit_to_tls12();
    v.set_raw_reply(bytes);
  };
}

// An interim 100 head, which the client must skip on its way to the final head.
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// A reply whose head is `lines` header lines of `line_bytes` bytes each (ending included).
std::string large_head_reply(int lines, std::size_t line_bytes, const std::string& rest = "\r\n") {
  std::string head = "HTTP/1.1 401 Unauthorized\r\n";
  // Each line is "X-Padding: " (11 bytes) plus filler plus CRLF (2 bytes), so line_bytes − 13
  // filler bytes make each line exactly line_bytes long; an 8 KiB line gets 8179 'a's.
  for (int i = 0; i < lines; ++i) head += "X-Padding: " + std::string(line_bytes - 13, 'a') + "\r\n";
  return head + rest;
}
const std::string kLocked = R"({"success":false,"message":"Locked"})";
// A whole 401 reply whose Content-Length matches the body, so the service's "Locked" message
// reaches the caller despite the error status.
const std::string kLockedReply =
    "HTTP/1.1 401 Unauthorized\r\nContent-Length: " + std::to_string(kLocked.size()) + "\r\n\r\n" + kLocked;

// Head sizes work out against a 100 KiB line limit and a 300 KiB total: one 110 KiB line breaks
// the first, 40 × 8 KiB = 320 KiB breaks the second, and 3 × 90 KiB = 270 KiB stays within both.
// body_cut_off sends three bytes fewer than its Content-Length announces, and announced_too_large
// is refused on its 900000-byte header alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountFailure,
    ::testing::Values(
        Failure{"service_says_no", nullptr, "", true, "Invalid email or password"},
        Failure{"service_says_no_with_200", [](auto& v) { reply(v, 200, R"({"success":false,"message":"Locked"})"); }, "", true, "Locked"},
        Failure{"body_not_json", [](auto& v) { reply(v, 502, "<html>Bad gateway</html>"); }, "", true, "Invalid server response: the reply could not be read"},
        Failure{"empty_body", [](auto& v) { reply(v, 200, ""); }, "", true, "Invalid server response: the reply could not be read"},
        Failure{"no_message", [](auto& v) { reply(v, 200, R"({"success":true})"); }, "", true, "Invalid server response: the reply has no message"},
        Failure{"duplicate_success", [](auto& v) { reply(v, 200, R"({"success":true,"success":true,"message":""})"); }, "", true, "Invalid server response: the reply gives the same detail twice"},
        Failure{"email_not_text", [](auto& v) { reply(v, 200, R"({"success":true,"message":"","email":3})"); }, "", true, "Invalid server response: the e-mail address in the reply is not text"},
        Failure{"closed_port", nullptr, "closed", true, "Cannot reach server: the server refused the connection"},
        // A service that never says a word, before or after the TLS handshake: the client gives up.
        Failure{"silent_before_handshake", [](auto& v) { v.set_mode(kvtest::VendorMode::Mute); }, "", true,
                "Cannot reach server: the server did not answer in time", true},
        Failure{"silent_after_handshake", [](auto& v) { v.set_mode(kvtest::VendorMode::Silent); }, "", true,
                "Cannot reach server: the server did not answer in time", true},
        Failure{"stalled_reply", [](auto& v) { v.set_mode(kvtest::VendorMode::Stall); }, "", true, "Cannot reach server: ", true},
        // A reply that trickles in is cut off by the call's total time limit, an endless one at the
        // size cap (memory stays flat: nothing past the cap is kept).
        Failure{"trickling_reply", [](auto& v) { v.set_mode(kvtest::VendorMode::Trickle); }, "", true,
                "Invalid server response: the server did not answer in time", true},
        Failure{"endless_reply", [](auto& v) { v.set_mode(kvtest::VendorMode::Endless); }, "", true,
                "Invalid server response: the reply is larger than 262144 bytes"},
        Failure{"untrusted_certificate", nullptr, "", false, "Cannot reach server: the server's certificate is not trusted"},
        // Only a whole head with a final status is the reply: a head that breaks off, interim heads
        // alone, or bytes that are not HTTP mean that no reply arrived.
        Failure{"head_cut_off", raw("HTTP/1.1 200 OK\r\nContent-Type: appl"), "", true,
                "Cannot reach server: the server's reply was cut off"},
        Failure{"final_head_cut_off_after_interim_head", raw(kContinue + "HTTP/1.1 200 OK\r\nConte"), "", true,
                "Cannot reach server: the server's reply was cut off"},
        // Bytes of a status line are a reply begun: only a connection closed before any byte of a
        // head (or after whole interim heads) brought none.
        Failure{"status_line_cut_off", raw("HTTP/1.1 20"), "", true, "Cannot reach server: the server's reply was cut off"},
        Failure{"status_line_cut_off_after_interim_head", raw(kContinue + "HTTP/1.1 2"), "", true,
                "Cannot reach server: the server's reply was cut off"},
        Failure{"closed_without_a_byte", raw(""), "", true,
                "Cannot reach server: the server closed the connection without a reply"},
        Failure{"interim_head_only", raw(kContinue), "", true,
                "Cannot reach server: the server closed the connection without a reply"},
        Failure{"status_line_cut_off_over_tls12", raw_over_tls12(kContinue + "HTTP/1.1 20"), "", true,
                "Cannot reach server: the server's reply was cut off"},
        Failure{"interim_head_only_over_tls12", raw_over_tls12(kContinue), "", true,
                "Cannot reach server: the server closed the connection without a reply"},
        Failure{"not_http", raw("SSH-2.0-OpenSSH_9.2\r\n"), "", true,
                "Cannot reach server: the server's reply could not be understood"},
        Failure{"whole_reply_after_interim_heads", raw(kContinue + kContinue + kLockedReply), "", true, "Locked"},
        // A head past the client's limits: one line of 100 KiB, or 300 KiB in all. A large head
        // within them is read.
        Failure{"head_line_too_large", raw(large_head_reply(1, 110 * 1024)), "", true,
                "Cannot reach server: the server's reply head is too large"},
        Failure{"head_too_large_in_all", raw(large_head_reply(40, 8 * 1024)), "", true,
                "Cannot reach server: the server's reply head is too large"},
        Failure{"head_line_too_large_over_tls12", raw_over_tls12(large_head_reply(1, 110 * 1024)), "", true,
                "Cannot reach server: the server's reply head is too large"},
        Failure{"large_head_within_limits",
                raw(large_head_reply(3, 90 * 1024, "Content-Length: " + std::to_string(kLocked.size()) + "\r\n\r\n" + kLocked)),
                "", true, "Locked"},
        Failure{"body_cut_off", raw(kLockedReply.substr(0, kLockedReply.size() - 3)), "", true,
                "Invalid server response: the connection broke off"},
        Failure{"announced_too_large", raw("HTTP/1.1 200 OK\r\nContent-Length: 900000\r\n\r\n{"), "", true,
                "Invalid server response: the reply is larger than 262144 bytes"},
        Failure{"plain_http", nullptr, "http://127.0.0.1:9/api", true, "Cannot reach server: only https addresses are used"},
        Failure{"not_a_url", nullptr, "::", true, "Cannot reach server: "}));

// The service accepts, but the sign-in cannot be written: the reply says so, nothing changes.
TEST_F(AccountService, AcceptedSignInThatCannotBeSavedIsAFailure) {
  auto store = make_store(vendor.base_url());
  vendor.add_user("ann@x", "pw", "Ann");
  const fs::path data = root / "orlim-kavranel";
  fs::remove_all(data);
  // A plain file where the data folder should be makes every write under that folder fail.
  kvtest::spit(data, "a file where the data folder should be");
  // The same store is used for a sign-in and then a sign-up; both must fail with the matching
  // message.
  for (const bool sign_up : {false, true}) {
    const auto r = sign_up ? signup(*store, "new@x", "pw", "New", std::nullopt, transport())
                           : login(*store, "ann@x", "pw", transport());
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message.rfind(sign_up ? "The account could not be saved: " : "The sign-in could not be saved: ", 0), 0u)
        << r.message;
    EXPECT_FALSE(r.state.logged_in);
    // Neither the reply nor the store reports a signed-in user after the failed save.
    EXPECT_FALSE(store->auth_state().logged_in);
  }
}

// The service accepts, but neither its reply nor the request names an address once blanks are
// trimmed: no account keyed by blanks, and the signed-in user stays.
TEST_F(AccountService, AcceptedAnswerWithoutAnAddressCreatesNoAccount) {
  auto store = make_store(vendor.base_url());
  (void)store->upsert_server_user("kept@x", "Kept", std::nullopt);
  (void)store->start_session("kept@x");
  const std::string users = kvtest::slurp(root / "orlim-kavranel" / "users.json");
  const std::string session = kvtest::slurp(root / "orlim-kavranel" / "session.json");
  struct {
    const char* name;
    bool sign_up;
    const char* email;
    // The blanks include the no-break space, a tab, the ideographic space and the em space, so
    // trimming must cover Unicode spaces, not just ASCII ones.
    const char* reply;
  } cases[] = {
      {"login_reply_blanks", false, "ann@x", R"({"success":true,"message":"","email":" \u00a0\t"})"},
      {"login_reply_empty", false, "ann@x", R"({"success":true,"message":"","email":""})"},
      {"login_argument_blanks", false, "   ", R"({"success":true,"message":""})"},
      {"signup_argument_blanks", true, "\t\u3000", R"({"success":true,"message":"","email":null})"},
      {"signup_reply_blanks", true, "ann@x", R"({"success":true,"message":"","email":"\u2003"})"},
  };
  // All cases share one store, and each checks the files against the first snapshot, so no earlier
  // case may have written anything.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vendor.override_reply(c.sign_up ? "/api/auth/signup" : "/api/auth/login", 200, c.reply);
    const auto r = c.sign_up ? signup(*store, c.email, "pw", "Ann", std::nullopt, transport())
                             : login(*store, c.email, "pw", transport());
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, "Invalid server response: the account has no e-mail address");
    ASSERT_TRUE(r.state.logged_in);
    EXPECT_EQ(r.state.user->email, "kept@x");
    EXPECT_EQ(kvtest::slurp(root / "orlim-kavranel" / "users.json"), users);
    EXPECT_EQ(kvtest::slurp(root / "orlim-kavranel" / "session.json"), session);
  }
}

// The service accepts and users.json takes the profile, but session.json cannot be written: the
// reply names the session, and the profile stays, as it mirrors the account at the service.
TEST_F(AccountService, AcceptedSignInWhoseSessionCannotBeSavedSaysSoAndKeepsTheProfile) {
  vendor.add_user("ann@x", "pw", "Ann");
  const fs::path data = root / "orlim-kavranel";
  // A non-empty folder named session.json cannot be replaced by a rename, so the session write
  // fails while users.json can still be written.
  fs::create_directories(data / "session.json" / "inside");  // a folder no rename can replace
  auto store = make_store(vendor.base_url());
  // The sign-up runs first, then the sign-in, each against the same store.
  for (const bool sign_up : {true, false}) {
    SCOPED_TRACE(sign_up ? "sign-up" : "sign-in");
    const auto r = sign_up ? signup(*store, "New@X", "pw", "New", std::string("Co"), transport())
                           : login(*store, "ann@x", "pw", transport());
    EXPECT_FALSE(r.success);
    const std::string start =
        sign_up ? "The account was created, but the session could not be saved: " : "The session could not be saved: ";
    EXPECT_EQ(r.message.rfind(start, 0), 0u) << r.message;
    // The message carries a reason after its fixed opening.
    EXPECT_GT(r.message.size(), start.size());
    EXPECT_FALSE(r.state.logged_in);
  }
  // A store freshly loaded from disk is not signed in either, so no session file was written.
  EXPECT_FALSE(make_store(vendor.base_url())->auth_state().logged_in);
  const auto users = parse_users(kvtest::slurp(data / "users.json"));
  ASSERT_TRUE(users);
  // Both profiles stay in users.json, with the sign-up's "New@X" stored under its lowercased key.
  ASSERT_EQ(users->size(), 2u);
  EXPECT_EQ(users->at("new@x").name, "New");
  EXPECT_EQ(users->at("new@x").company, "Co");
  EXPECT_EQ(users->at("ann@x").name, "Ann");
}

TEST_F(AccountService, CancelledCallEndsAtOnce) {
  auto store = make_store(vendor.base_url());
  // In Stall mode the reply never finishes; with the long default limits, only cancellation can
  // end the call quickly.
  vendor.set_mode(kvtest::VendorMode::Stall);
  std::atomic<bool> cancel{false};
  // Sets the flag only once the vendor has seen the request, so the cancellation lands while the
  // call is under way.
  std::thread quitting([&] {
    while (vendor.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel = true;
  });
  HttpSettings s;
  s.extra_ca_file = pki.ca_file.string();
  const HttpTransport base = make_curl_transport(s);  // the long default limits
  // The wrapper attaches the cancel flag to each request before passing it on to the real
  // transport.
  const auto r = login(*store, "a@x", "p", [&](HttpRequest req) {
    req.cancel = &cancel;
    return base(req);
  });
  quitting.join();
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "Cannot reach server: the request was cancelled");
}

// The description follows "Invalid server response: " on the page: plain words, no field names.
TEST(ServerAuthResponse, StrictReading) {
  // A duplicate key inside a nested object is accepted, but one at the top level is not; a quoted
  // "true" is not a success flag; trailing content after the object and a top-level array are both
  // refused.
  struct {
    const char* body;
    const char* error;  // nullptr: read
  } cases[] = {
      {R"({"success":false,"message":"x"})", nullptr},
      {" \n{\"success\":true,\"message\":\"x\",\"email\":null,\"more\":{\"a\":1,\"a\":2}}\t", nullptr},
      {R"({"success":"true","message":"x"})", "the reply does not say whether the request succeeded"},
      {R"({"message":"x"})", "the reply does not say whether the request succeeded"},
      {R"({"success":true,"message":null})", "the message in the reply is not text"},
      {R"({"success":true,"message":"x","name":7})", "the name in the reply is not text"},
      {R"({"success":true,"message":"x","name":"a","name":"b"})", "the reply gives the same detail twice"},
      {R"({"success":true,"message":"x"} {})", "the reply could not be read"},
      {R"([true,"x"])", "the reply is not in the expected form"},
  };
  for (const auto& c : cases) {
    const auto reply = parse_server_auth_response(c.body);
    // A reply is read exactly when no error text is expected.
    EXPECT_EQ(reply.has_value(), c.error == nullptr) << c.body;
    // When a reply is refused, the error text must match word for word; it follows "Invalid server
    // response: " on the page.
    EXPECT_EQ(reply ? std::string() : reply.error(), c.error ? c.error : "") << c.body;
  }
}

}  // namespace
}  // namespace app
