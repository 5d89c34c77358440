// Browser sign-in: the query and request-head rules, and the loopback listener end to end with
// a URL opener that plays the browser.
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/oauth/oauth.hpp"
#include "case_names.hpp"
#include "test_support.hpp"

namespace app {
namespace {

using kvtest::PrintTo;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The cases pin url_decode: '+' becomes a space and a %XX pair becomes its byte, in either case of
// hex digit. An escape that is cut short or not hex stays as text, so "x%4", "%zz" and a lone "%"
// come back unchanged. In "%%41" the first '%' has no two hex digits after it, so it stays and the
// second decodes, giving "%A". The lone byte from "%FF" makes the whole result empty, which the
// email_not_utf8 case below relies on.
TEST(OAuthQuery, UrlDecode) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a+b%2Bc", "a b+c"}, {"%41%62", "Ab"}, {"x%4", "x%4"},   {"%zz", "%zz"},        {"%\xC3\xA9", "%\xC3\xA9"},
      {"%C3%A9", "\xC3\xA9"}, {"%FF", ""},  {"%", "%"},         {"%%41", "%A"},        {"%4%41", "%4A"},
      {"", ""},             {"%c3%a9", "\xC3\xA9"},
  };
  // The input is streamed after each expectation so a failure names the case that broke.
  for (const auto& c : cases) EXPECT_EQ(url_decode(c.in), c.out) << c.in;
}

// A repeated key keeps its last value, and only the first '=' splits a pair. Pairs with no '=' and
// empty pairs are dropped, but an empty key with '=' is kept. Values are percent-decoded while
// keys are not, so an escaped key never matches "email".
TEST(OAuthQuery, ParseQuery) {
  struct {
    const char* in;
    QueryMap out;
  } cases[] = {
      {"email=a&email=b", {{"email", "b"}}},
      {"email=a=b", {{"email", "a=b"}}},
      {"email&&name=x&", {{"name", "x"}}},
      {"e%6Dail=x+y", {{"e%6Dail", "x y"}}},
      {"=v&k=", {{"", "v"}, {"k", ""}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.in), c.out) << c.in;
  // The query ends at the next '?', so "/cb?email=x?y" yields "email=x". A bare trailing '?' gives
  // an empty query, which is told apart from no '?' at all (nullopt).
  EXPECT_EQ(query_of_target("/cb?email=x?y"), "email=x");
  EXPECT_EQ(query_of_target("/cb?"), "");
  EXPECT_EQ(query_of_target("/cb"), std::nullopt);
}

// The header is 84 bytes and the body 344, so the reply is 84 + 344 = 428 bytes, and
// Content-Length states the body size. The page holds exactly two line feeds and ends on '>', with
// no trailing newline.
TEST(OAuthReply, ConfirmationIsExactly428Bytes) {
  const std::string r = oauth_reply(kConfirmationPage);
  EXPECT_EQ(kConfirmationPage.size(), 344u);
  EXPECT_EQ(r.size(), 428u);
  EXPECT_EQ(r.substr(0, 84), "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 344\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(std::count(kConfirmationPage.begin(), kConfirmationPage.end(), '\n'), 2);
  EXPECT_EQ(kConfirmationPage.back(), '>');
}

std::string head(const std::string& target, const std::string& extra = "", std::uint16_t port = 4242,
                 const std::string& method = "GET") {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extra + "\r\n";
}

// The Valid cases show that the path need not be /callback and that Host may say localhost in any
// letter case. They also show that bare LF line ends are accepted and that provider text is taken
// as it stands or may be absent.
TEST(OAuthCallback, WhichRequestsAreCallbacksAndWhichOfThemAreUsable) {
  using K = CallbackCheck::Kind;
  const std::string good = "/callback?email=Ann%40x.io&name=Ann+B&provider=github";
  struct {
    const char* name;
    std::string head;
    K kind;
  } cases[] = {
      {"plain", head(good), K::Valid},
      {"document", head(good, "Sec-Fetch-Dest: document\r\nSec-Fetch-Mode: navigate\r\n"), K::Valid},
      {"localhost_upper", "GET " + good + " HTTP/1.1\r\nHost: LOCALHOST:4242\r\n\r\n", K::Valid},
      {"bare_lf", "GET " + good + " HTTP/1.1\nHost: 127.0.0.1:4242\n\n", K::Valid},
      {"other_provider_text", head("/?email=a&provider=Google"), K::Valid},
      {"no_provider", head("/callback?email=a"), K::Valid},
      // Fail the transport checks: the listener goes on waiting.
      {"image", head(good, "Sec-Fetch-Dest: image\r\n"), K::NotCallback},
      {"second_dest", head(good, "Sec-Fetch-Dest: document\r\nsec-fetch-dest: iframe\r\n"), K::NotCallback},
      {"post", head(good, "", 4242, "POST"), K::NotCallback},
      {"foreign_host", "GET " + good + " HTTP/1.1\r\nHost: evil.example:4242\r\n\r\n", K::NotCallback},
      {"host_without_port", "GET " + good + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", K::NotCallback},
      {"other_port", head(good, "", 4243), K::NotCallback},
      {"two_hosts", head(good, "Host: 127.0.0.1:4242\r\n"), K::NotCallback},
      {"no_host", "GET " + good + " HTTP/1.1\r\n\r\n", K::NotCallback},
      {"no_query", head("/callback"), K::NotCallback},
      {"absolute_form", head("http://evil.example/?email=evil%40x"), K::NotCallback},
      {"absolute_form_loopback", head("http://127.0.0.1:4242/?email=evil%40x"), K::NotCallback},
      {"asterisk_form", head("*?email=evil%40x"), K::NotCallback},
      // The service's answer, unusable: the sign-in fails at once.
      {"no_email", head("/callback?name=a&provider=github"), K::Refused},
      {"empty_email", head("/callback?email=&provider=github"), K::Refused},
      {"email_not_utf8", head("/callback?email=%FF&provider=github"), K::Refused},
      {"email_without_equals", head("/callback?email&provider=github"), K::Refused},
      {"escaped_key", head("/callback?e%6Dail=x&provider=github"), K::Refused},
      {"email_line_feed", head("/callback?email=a%0A%40x"), K::Refused},
      {"email_nul", head("/callback?email=a%00%40x"), K::Refused},
      {"email_delete", head("/callback?email=a%7F%40x"), K::Refused},
      {"name_escape", head("/callback?email=a%40x&name=%1B%5B31m"), K::Refused},
      // Blanks alone are no address once the store has trimmed them.
      {"email_blanks", head("/callback?email=%20%20&provider=github"), K::Refused},
      {"email_plus_signs", head("/callback?email=++"), K::Refused},
      {"email_unicode_blanks", head("/callback?email=%C2%A0%E3%80%80%09"), K::Refused},
      // C1 controls, line and paragraph separators: in neither the address nor the name.
      {"email_next_line", head("/callback?email=a%C2%85%40x"), K::Refused},
      {"email_csi", head("/callback?email=a%C2%9B31m%40x"), K::Refused},
      {"email_line_separator", head("/callback?email=a%E2%80%A8%40x"), K::Refused},
      {"email_paragraph_separator", head("/callback?email=a%40x%E2%80%A9"), K::Refused},
      {"name_next_line", head("/callback?email=a%40x&name=A%C2%85B"), K::Refused},
      {"name_csi", head("/callback?email=a%40x&name=%C2%9B31m"), K::Refused},
      {"name_line_separator", head("/callback?email=a%40x&name=A%E2%80%A8B"), K::Refused},
      {"name_paragraph_separator", head("/callback?email=a%40x&name=A%E2%80%A9"), K::Refused},
      // Invisible format characters: an address that displays as another.
      {"email_right_to_left_override", head("/callback?email=moc.x%E2%80%AE%40a"), K::Refused},
      {"email_zero_width_space", head("/callback?email=a%E2%80%8B%40x"), K::Refused},
      {"email_byte_order_mark", head("/callback?email=%EF%BB%BFa%40x"), K::Refused},
      {"email_soft_hyphen", head("/callback?email=pay%C2%ADpal%40x"), K::Refused},
      {"email_format_only", head("/callback?email=%E2%80%8B"), K::Refused},
      // Letters of any script stay, and a name may join them as its script needs.
      {"email_accented", head("/callback?email=%C3%A9va%40x"), K::Valid},
      {"name_other_scripts", head("/callback?email=a%40x&name=%E5%B1%B1%E7%94%B0+%D8%B9%D9%84%D9%8A"), K::Valid},
      {"name_zero_width_joiner", head("/callback?email=a%40x&name=%E0%A4%95%E0%A5%8D%E2%80%8D%E0%A4%B7"), K::Valid},
  };
  // Each head is cut at find_head_end before parsing. A head that parse_request_head rejects is
  // judged through a default CallbackCheck, so its expected kind must equal that default.
  for (const auto& c : cases) {
    const std::size_t end = find_head_end(c.head);
    ASSERT_NE(end, std::string::npos) << c.name;
    const auto h = parse_request_head(std::string_view(c.head).substr(0, end));
    const auto check = h ? check_callback(*h, 4242) : CallbackCheck{};
    EXPECT_EQ(check.kind, c.kind) << c.name;
  }
  // A request line without the HTTP version, or a header line without a colon, makes
  // parse_request_head return nothing.
  for (const char* malformed : {"GET /?email=a&provider=github\r\nHost: 127.0.0.1:4242\r\n\r\n",
                                "GET /?email=a HTTP/1.1\r\nBroken header\r\n\r\n"})
    EXPECT_FALSE(parse_request_head(malformed)) << malformed;
  // The head parses, so it is dereferenced directly; the result carries the decoded fields
  // unchanged, with no trimming or lower-casing at this stage.
  const auto cb = check_callback(*parse_request_head(head(good)), 4242).result;
  EXPECT_EQ(cb.email, "Ann@x.io");
  EXPECT_EQ(cb.name, "Ann B");
  EXPECT_EQ(cb.provider, "github");
  EXPECT_EQ(check_callback(*parse_request_head(head("/?email=a")), 4242).result.provider, "");
  // A head that lacks the empty line ending it has no end yet, so find_head_end returns npos.
  EXPECT_EQ(find_head_end("GET / HTTP/1.1\r\nHost: x\r\n"), std::string::npos);
}

// Plays the browser: one connection, the bytes sent, then everything the listener answers.
std::string browse(std::uint16_t port, const std::string& bytes, bool wait_for_reply = true) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string out;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. Empty bytes
    // send nothing at all and model a silent connection.
    if (!bytes.empty()) ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char buf[2048];
    // Reads until the listener closes (recv returns 0), an error occurs or the timeout passes.
    // With wait_for_reply false the loop never runs and the socket is closed straight after
    // sending.
    for (ssize_t n; wait_for_reply && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// Takes the number after the last "callback_port=", which is 14 characters long. stoi stops at the
// first non-digit, so "...?callback_port=4242" gives 4242.
std::uint16_t port_of(const std::string& url) {
  const auto at = url.rfind("callback_port=");
  return static_cast<std::uint16_t>(std::stoi(url.substr(at + 14)));
}

// Each test gets a fresh directory: the config lives in one folder and the store's data in
// another, and the store is given the same config options as the sign-in.
class BrowserSignIn : public ::testing::Test {
 protected:
  fs::path root = kvtest::fresh_dir("oauth");
  OAuthOptions options;
  std::unique_ptr<UserStore> store;
  std::vector<std::string> opened;
  std::vector<std::string> replies;  // what the playing browser received, per request
  std::thread browser;

  void SetUp() override {
    options.config.path = root / "tamrok-vostrel" / "config.json";
    options.config.builtin_url = "https://vendor.test/api//";
    options.callback_limit = 30s;  // an upper bound; the successful cases end at the callback
    options.connection_limit = 1s;
    StoreOptions so;
    so.data_dir = root / "orlim-kavranel";
    so.config = options.config;
    store = std::make_unique<UserStore>(so);
  }
  // Joins the browser thread that a test left running, since destroying a joinable std::thread
  // terminates the program.
  void TearDown() override {
    if (browser.joinable()) browser.join();
  }

  // Signs in while a browser thread sends each request in turn on its own connection.
  AuthResult sign_in(OAuthProvider p, std::vector<std::string> requests) {
    // The opener records the URL, starts the browser thread on the port taken from it and reports
    // the browser as opened. Requests run one after another, each on its own connection. A request
    // starting with "<callback>" (10 characters) is replaced by a callback head built from the
    // rest as its query.
    auto opener = [this, requests](const std::string& url) {
      opened.push_back(url);
      browser = std::thread([this, port = port_of(url), requests] {
        for (const auto& r : requests)
          replies.push_back(browse(port, r.starts_with("<callback>") ? callback(port, r.substr(10)) : r));
      });
      return true;
    };
    // oauth_login returns only after the callback or the limit, so callers join the browser thread
    // before reading replies, which that thread fills.
    return oauth_login(p, *store, opener, options);
  }

  std::string callback(std::uint16_t port, const std::string& query, const std::string& extra = "") {
    return head("/callback?" + query, extra, port);
  }
};

TEST_F(BrowserSignIn, CallbackAcceptedAndConfirmed) {
  std::uint16_t port = 0;
  auto opener = [&](const std::string& url) {
    opened.push_back(url);
    port = port_of(url);
    browser = std::thread([&, port] {
      replies.push_back(browse(port, head("/callback?email=%20Ann%40X.io&name=Ann+B&provider=github",
                                          "Sec-Fetch-Dest: document\r\n", port)));
    });
    return true;
  };
  const auto r = oauth_login(OAuthProvider::GitHub, *store, opener, options);
  browser.join();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://vendor.test/api/auth/github?callback_port=" + std::to_string(port));
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.message, "Signed in with github");
  ASSERT_TRUE(r.state.logged_in);
  EXPECT_EQ(r.state.user->email, "ann@x.io");
  EXPECT_EQ(r.state.user->name, "Ann B");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], oauth_reply(kConfirmationPage));
  // A successful sign-in writes the config file with server_url exactly as configured.
  EXPECT_EQ(kvtest::slurp(root / "tamrok-vostrel" / "config.json"), "{\n  \"server_url\": \"https://vendor.test/api//\"\n}");
}

// Each of these reaches the listener before the real callback: it gets the 400 page, and the
// listener goes on waiting for the real one.
struct Intruder {
  // Names the parameterised case in test output.
  const char* name;
  std::function<std::string(std::uint16_t port)> request;
  bool answered;  // a 400 page comes back (a connection that sends nothing gets none)
};

class BrowserSignInIntruder : public BrowserSignIn, public ::testing::WithParamInterface<Intruder> {};

// Every intruder connects before the real callback on the same port, and the sign-in must still
// succeed with the real address.
TEST_P(BrowserSignInIntruder, IsRefusedAndTheRealCallbackStillSignsIn) {
  const auto& c = GetParam();
  auto opener = [&](const std::string& url) {
    const auto port = port_of(url);
    browser = std::thread([&, port] {
      replies.push_back(browse(port, c.request(port)));
      replies.push_back(browse(port, callback(port, "email=real%40x.io&provider=google")));
    });
    return true;
  };
  const auto r = oauth_login(OAuthProvider::Google, *store, opener, options);
  browser.join();
  ASSERT_EQ(replies.size(), 2u);
  // A connection that gets no 400 page must at least not receive a reply containing "Signed In".
  // The unfinished head is listed as answered, though its head never ends, while the silent and
  // oversized ones get no bytes.
  if (c.answered) EXPECT_EQ(replies[0].rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << replies[0];
  else EXPECT_EQ(replies[0].find("Signed In"), std::string::npos);
  EXPECT_EQ(replies[1], oauth_reply(kConfirmationPage));
  EXPECT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.state.user->email, "real@x.io");
  EXPECT_EQ(r.state.user->name, "real@x.io");  // no name: the address stands in
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserSignInIntruder,
    ::testing::Values(
        Intruder{"image_request",
                 [](auto p) { return head("/callback?email=evil%40x&provider=google", "Sec-Fetch-Dest: image\r\n", p); }, true},
        Intruder{"foreign_host",
                 [](auto p) {
                   // Only the Host name differs from a good callback; the port is the right one.
                   return "GET /callback?email=evil%40x&provider=google HTTP/1.1\r\nHost: evil.example:" +
                          std::to_string(p) + "\r\n\r\n";
                 }, true},
        Intruder{"post", [](auto p) { return head("/callback?email=evil%40x&provider=google", "", p, "POST"); }, true},
        Intruder{"absolute_form_target",
                 [](auto p) { return head("http://evil.example/?email=evil%40x&provider=google", "", p); }, true},
        Intruder{"oversized_head", [](auto p) { return head("/callback?email=evil%40x&provider=google", "X: " + std::string(9000, 'a') + "\r\n", p); }, false},
        Intruder{"stray_silent_connection", [](auto) { return std::string(); }, false},
        Intruder{"unfinished_head", [](auto p) { return std::string("GET /?email=evil%40x&provider=google HTTP/1.1\r\nHost: 127.0.0.1:") + std::to_string(p); }, true}));

// An answer of the service without a usable address ends the sign-in at once, after the 400 page:
// it does not wait for the time limit, and a later request is not served.
TEST_F(BrowserSignIn, UnusableAnswerOfTheServiceFailsAtOnce) {
  (void)store->upsert_server_user("kept@x", "Kept", std::nullopt);
  (void)store->start_session("kept@x");
  options.callback_limit = std::chrono::hours(1);  // a wait for the limit would never end the test
  // Each query lacks a usable address or carries a forbidden character in the address or name, so
  // each must be Refused.
  for (const char* query : {"name=x&provider=google", "email=&provider=google", "email=a%0D%0Ab%40x",
                            "email=a%40x&name=A%00B", "email=%20%20&provider=google", "email=a%C2%9B%40x",
                            "email=a%E2%80%AE%40x", "email=a%40x&name=A%E2%80%A8B"}) {
    // Cleared because the fixture's thread appends to replies on every round.
    replies.clear();
    const auto r = sign_in(OAuthProvider::Google, {"<callback>" + std::string(query)});
    browser.join();
    SCOPED_TRACE(query);
    EXPECT_FALSE(r.success);
    // A refused answer gives the same message as a timeout.
    EXPECT_EQ(r.message, "google sign-in timed out or failed");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << replies[0];
    // The session started before the loop survives every refused answer.
    EXPECT_EQ(store->auth_state().user->email, "kept@x");
  }
  // users.json still holds only the one user created before the loop, so no refused answer added
  // anyone.
  const auto users = parse_users(kvtest::slurp(root / "orlim-kavranel" / "users.json"));
  ASSERT_TRUE(users);
  EXPECT_EQ(users->size(), 1u);
}

// Google is asked for, yet the message uses the callback's provider text as sent. When it is
// missing, the message ends in "with " and a trailing space.
TEST_F(BrowserSignIn, ProviderTextComesFromTheCallbackAndMayBeMissing) {
  struct {
    const char* query;
    const char* message;
  } cases[] = {{"email=a%40x", "Signed in with "}, {"email=b%40x&provider=GitHub", "Signed in with GitHub"}};
  for (const auto& c : cases) {
    const auto r = sign_in(OAuthProvider::Google, {"<callback>" + std::string(c.query)});
    browser.join();
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, c.message);
  }
}

// Twenty connections are opened and never send; the callback comes on a twenty-first. With the
// connection limit at an hour, success shows that the callback is not held behind the idle ones
// waiting for a per-connection time limit.
TEST_F(BrowserSignIn, TwentyIdleConnectionsDoNotCrowdOutTheCallback) {
  auto opener = [&](const std::string& url) {
    const auto port = port_of(url);
    browser = std::thread([&, port] {
      std::vector<int> idle;
      for (int i = 0; i < 20; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        idle.push_back(fd);
      }
      replies.push_back(browse(port, callback(port, "email=real%40x.io")));
      // The idle sockets are closed only after the callback's reply has been received.
      for (int fd : idle) ::close(fd);
    });
    return true;
  };
  options.connection_limit = std::chrono::hours(1);  // the idle ones would never time out
  const auto r = oauth_login(OAuthProvider::Google, *store, opener, options);
  browser.join();
  EXPECT_TRUE(r.success) << r.message;
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], oauth_reply(kConfirmationPage));
}

TEST_F(BrowserSignIn, StrayConnectionHeldOpenDoesNotBlockTheCallback) {
  auto opener = [&](const std::string& url) {
    const auto port = port_of(url);
    browser = std::thread([&, port] {
      // The stray connection sends a head that never ends and then blocks in recv until the
      // listener closes it or its 10-second timeout passes, which stray.join waits out.
      std::thread stray([port] { browse(port, "GET / HTTP/1.1\r\n"); });  // never finishes its head
      // The pause gives the stray connection time to connect before the callback.
      std::this_thread::sleep_for(50ms);
      replies.push_back(browse(port, callback(port, "email=a%40x&provider=github")));
      stray.join();
    });
    return true;
  };
  options.connection_limit = 2s;
  const auto r = oauth_login(OAuthProvider::GitHub, *store, opener, options);
  browser.join();
  EXPECT_TRUE(r.success) << r.message;
}

// With no requests, each sign-in runs out the 300 ms limit. The message names the provider in
// lower case, and the result reports a logged-out state.
TEST_F(BrowserSignIn, TimeLimitEndsWithTheFailureAndTouchesNothing) {
  (void)store->upsert_server_user("kept@x", "Kept", std::nullopt);
  (void)store->start_session("kept@x");
  const std::string session = kvtest::slurp(root / "orlim-kavranel" / "session.json");
  options.callback_limit = 300ms;
  struct {
    OAuthProvider p;
    std::vector<std::string> requests;
    const char* message;
  } cases[] = {
      {OAuthProvider::Google, {}, "google sign-in timed out or failed"},
      {OAuthProvider::GitHub, {}, "github sign-in timed out or failed"},
  };
  for (const auto& c : cases) {
    const auto r = sign_in(c.p, c.requests);
    browser.join();
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(to_json(r.state), R"({"logged_in":false,"user":null,"session_token":null})");
  }
  // The store's own session and session.json stay as they were before the failed sign-ins.
  EXPECT_TRUE(store->auth_state().logged_in);
  EXPECT_EQ(kvtest::slurp(root / "orlim-kavranel" / "session.json"), session);
}

// The failure is the answer: the sign-in writes no log line of it.
TEST_F(BrowserSignIn, BrowserThatCannotOpenAnswersAtOnceAndFreesThePort) {
  std::string url;
  kvtest::LogCapture log;
  const auto r = oauth_login(OAuthProvider::Google, *store, [&](const std::string& u) { url = u; return false; }, options);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "Failed to open browser");
  EXPECT_FALSE(r.state.logged_in);
  EXPECT_EQ(browse(port_of(url), "x"), "");  // nothing listens any more
  EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace app
