// The command dispatcher: every command's argument decoding and rejection texts as one table,
// the threads the commands run on, and the whole road through the fake vendor program.
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/auth/store.hpp"
#include "app/commands/dispatcher.hpp"
#include "app/commands/dispatcher_options.hpp"
#include "fake_vendor.hpp"
#include "kavranel/backend.hpp"
#include "test_support.hpp"

// Handed to posix_spawn so the vendor program inherits the test's environment.
extern char** environ;

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The arguments as the host hands them on (a JSON object), from the text the page's call holds
// ("" for none).
nlohmann::json args_of(std::string_view text) {
  // No text reads as an empty object, the same as "{}".
  if (text.empty()) return nlohmann::json::object();
  // nlohmann::json::parse throws on malformed text.
  return nlohmann::json::parse(text);
}

// The reply, or the rejection's text.
const std::string& text_of(const CommandResult& r) { return r ? *r : r.error(); }

// Records every request; answers the scripted body.
struct FakeTransport {
  // Guards requests, since transports may be called from worker threads.
  std::mutex mu;
  std::vector<HttpRequest> requests;
  // The name in the reply differs from anything sent, so tests can see the store takes the user's
  // name from the answer.
  std::string body = R"({"success":true,"message":"ok","name":"Server Name"})";

  // The returned callable captures this, so FakeTransport must outlive it; Harness declares
  // transport before dispatcher, so the dispatcher is destroyed first.
  HttpTransport get() {
    return [this](const HttpRequest& r) {
      std::lock_guard lock(mu);
      requests.push_back(r);
      HttpReply o;
      o.status = 200;
      // Any URL ending in /version.json gets a fixed manifest with version 0.2.1, so
      // check_for_update works whatever body holds.
      o.body = r.url.ends_with("/version.json")
                   ? R"({"version":"0.2.1","download_url":"https://dl.test/a","release_notes":"n"})"
                   : body;
      return o;
    };
  }
};

struct Harness {
  // Declared first, so it is set before the constructor body builds paths under it.
  fs::path root = kvtest::fresh_dir("disp");
  FakeTransport transport;
  std::vector<std::string> opened;
  std::shared_ptr<UserStore> store;
  std::unique_ptr<CommandDispatcher> dispatcher;

  // By default: the recording fake transport, an opener that records URLs and reports failure, and
  // the fake manifest URL.
  explicit Harness(std::string base = "https://vendor.test/api", std::function<HttpTransport()> make = nullptr,
                   UrlOpener opener = nullptr, std::string manifest = "https://vendor.test/version.json") {
    StoreOptions so;
    so.data_dir = root / "orlim-kavranel";
    so.config.path = root / "tamrok-vostrel" / "config.json";
    // Config loading puts the built-in URL in place, so base becomes the service URL: login goes
    // to base + "/auth/login".
    so.config.builtin_url = base;
    store = std::make_shared<UserStore>(so);
    // An empty catalogue and constant seams; the get_metrics row expects process_rss 7 and
    // process_vms 9, and get_status expects no domains.
    auto engine = std::make_shared<kavranel::KavranelBackend>(
        [](kavranel::CatalogueBuilder&) {}, kavranel::BackendSeams{[] { return std::int64_t{100}; },
                                                                   [] { return kavranel::ProcessMemory{7, 9}; }});
    DispatcherOptions o;
    o.make_transport = make ? make : [this] { return transport.get(); };
    o.update_manifest_url = manifest;
    // The sign-in flow reads the same settings file as the store.
    o.oauth.config = so.config;
    o.oauth.callback_limit = 30s;
    // Returning false makes oauth_login answer kNoBrowser, as the oauth rows expect.
    if (!opener) opener = [this](const std::string& url) {
      opened.push_back(url);
      return false;
    };
    dispatcher = make_dispatcher_with_options(ShellServices{engine, store, opener}, o);
  }

  // Blocks until the reply arrives, whether the callback runs inside dispatch or later on a
  // worker; the promise is captured by reference because f.get() waits for it.
  CommandResult call(std::string_view command, std::string_view args) {
    std::promise<CommandResult> p;
    auto f = p.get_future();
    dispatcher->dispatch(command, args_of(args), [&p](CommandResult r) { p.set_value(std::move(r)); });
    return f.get();
  }
};

// The host keeps the factory in a std::function, which needs a single function of that name.
[[maybe_unused]] const std::function<std::unique_ptr<CommandDispatcher>(ShellServices)> kFactory = make_dispatcher;

// The auth state with nobody signed in; failure replies embed it as "state".
const std::string kSignedOut = R"({"logged_in":false,"user":null,"session_token":null})";
const std::string kNotLoggedIn = R"({"success":false,"message":"Not logged in","state":)" + kSignedOut + "}";
const std::string kNoBrowser = R"({"success":false,"message":"Failed to open browser","state":)" + kSignedOut + "}";

struct Case {
  const char* command;
  const char* args;
  bool ok;
  std::string body;         // the reply, or the rejection text; "*" = any reply
  int requests = -1;        // requests sent to the service, when checked
  const char* sent = "";    // the request body, when requests == 1
  const char* opened = "";  // the start URL's path, for oauth_login
};

// Each row gets a fresh Harness, so recorded requests, opened URLs and sign-in state cannot leak
// between rows.
TEST(Dispatcher, ArgumentDecodingAndRejectionTexts) {
  // Names match exactly and case-sensitively; unknown keys are ignored; a null required key counts
  // as missing; login lowercases the email, keeps the password's spaces and drops name; signup
  // trims company and omits it when null; provider takes "Google" or "GitHub", as a string or as a
  // one-member object holding null.
  const Case cases[] = {
      {"get_config", "{}", true, R"({"memory_budget_mb":512,"version":"0.1.0"})"},
      {"get_config", R"({"x":1})", true, R"({"memory_budget_mb":512,"version":"0.1.0"})"},
      {"get_status", "{}", true, R"({"domains":[],"enabled_domains":0,"total_modules":0,"uptime_secs":0})"},
      {"get_alerts", "{}", true, R"({"alerts":[],"total":0,"critical":0,"high":0})"},
      {"get_metrics", "{}", true, R"({"total_budget":536870912,"total_used":0,"utilization_percent":0.0,"process_rss":7,"process_vms":9})"},
      {"get_auth_state", "{}", true, kSignedOut},
      {"logout", "{}", true, kSignedOut},
      {"Get_config", "{}", false, "command Get_config not found"},
      {"get_confi", "{}", false, "command get_confi not found"},
      {"open_url", R"({"url":"https://x"})", false, "command open_url not found"},
      {"", "{}", false, "command  not found"},
      {"update_profile", "{}", true, kNotLoggedIn},
      {"update_profile", R"({"name":null,"company":null})", true, kNotLoggedIn},
      {"update_profile", R"({"name":3})", false, "invalid args `name` for command `update_profile`: invalid type: integer `3`, expected a string or null"},
      {"update_profile", R"({"company":["a"]})", false, "invalid args `company` for command `update_profile`: invalid type: sequence, expected a string or null"},
      {"login", "{}", false, "invalid args `email` for command `login`: command login missing required key email", 0},
      {"login", R"({"email":"a"})", false, "invalid args `password` for command `login`: command login missing required key password", 0},
      {"login", R"({"email":5,"password":"p"})", false, "invalid args `email` for command `login`: invalid type: integer `5`, expected a string", 0},
      {"login", R"({"email":null,"password":"p"})", false, "invalid args `email` for command `login`: command login missing required key email", 0},
      {"login", R"({"email":"A@B","password":" p ","name":"ignored"})", true, "*", 1, R"({"email":"a@b","password":" p "})"},
      {"signup", R"({"email":"a@b","password":"p"})", false, "invalid args `name` for command `signup`: command signup missing required key name", 0},
      {"signup", R"({"email":"a@b","password":"p","name":"N"})", true, "*", 1, R"({"email":"a@b","name":"N","password":"p"})"},
      {"signup", R"({"email":"a@b","password":"p","name":"N","company":null})", true, "*", 1, R"({"email":"a@b","name":"N","password":"p"})"},
      {"signup", R"({"email":"a@b","password":"p","name":"N","company":" C "})", true, "*", 1, R"({"company":"C","email":"a@b","name":"N","password":"p"})"},
      {"signup", R"({"email":"a@b","password":"p","name":"N","company":false})", false, "invalid args `company` for command `signup`: invalid type: boolean `false`, expected a string or null", 0},
      {"oauth_login", R"({"provider":"Google"})", true, kNoBrowser, -1, "", "/auth/google"},
      {"oauth_login", R"({"provider":"GitHub"})", true, kNoBrowser, -1, "", "/auth/github"},
      {"oauth_login", R"({"provider":{"GitHub":null}})", true, kNoBrowser, -1, "", "/auth/github"},
      {"oauth_login", R"({"provider":"google"})", false, "invalid args `provider` for command `oauth_login`: unknown variant `google`, expected `Google` or `GitHub`"},
      {"oauth_login", R"({"provider":" Google"})", false, "invalid args `provider` for command `oauth_login`: unknown variant ` Google`, expected `Google` or `GitHub`"},
      {"oauth_login", R"({"provider":"GITHUB"})", false, "invalid args `provider` for command `oauth_login`: unknown variant `GITHUB`, expected `Google` or `GitHub`"},
      {"oauth_login", R"({"provider":{"GitHub":1}})", false, "invalid args `provider` for command `oauth_login`: invalid type: integer `1`, expected unit variant"},
      {"oauth_login", R"({"provider":{"Google":null,"GitHub":null}})", false, "invalid args `provider` for command `oauth_login`: expected an object with exactly one member `Google` or `GitHub`"},
      {"oauth_login", R"({"provider":{}})", false, "invalid args `provider` for command `oauth_login`: expected an object with exactly one member `Google` or `GitHub`"},
      {"oauth_login", R"({"provider":{"Bing":null}})", false, "invalid args `provider` for command `oauth_login`: unknown variant `Bing`, expected `Google` or `GitHub`"},
      {"oauth_login", R"({"provider":null})", false, "invalid args `provider` for command `oauth_login`: invalid type: null, expected enum OAuthProvider"},
      {"oauth_login", R"({"provider":[]})", false, "invalid args `provider` for command `oauth_login`: invalid type: sequence, expected enum OAuthProvider"},
      {"oauth_login", "{}", false, "invalid args `provider` for command `oauth_login`: command oauth_login missing required key provider"},
      {"check_for_update", "{}", true,
       R"({"current_version":"0.2.0","latest_version":"0.2.1","update_available":true,"download_url":"https://dl.test/a","release_notes":"n"})"},
  };
  for (const auto& c : cases) {
    Harness h;
    const CommandResult r = h.call(c.command, c.args);
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    EXPECT_EQ(r.has_value(), c.ok);
    // "*" rows are network replies; only their request count and body are checked.
    if (c.body != "*") {
      EXPECT_EQ(text_of(r), c.body);
    }
    // Rows left at -1 skip the request check.
    if (c.requests >= 0) {
      ASSERT_EQ(h.transport.requests.size(), static_cast<std::size_t>(c.requests));
      if (c.requests == 1) {
        EXPECT_EQ(h.transport.requests[0].body, c.sent);
      }
    }
    // Rows without a path require that no browser was opened at all.
    if (*c.opened) {
      ASSERT_EQ(h.opened.size(), 1u);
      // The start URL is base + provider path + "?callback_port=" and a port chosen at run time,
      // so only that prefix is matched.
      EXPECT_NE(h.opened[0].find(std::string("https://vendor.test/api") + c.opened + "?callback_port="), std::string::npos)
          << h.opened[0];
    } else {
      EXPECT_TRUE(h.opened.empty());
    }
  }
}

TEST(Dispatcher, InlineCommandsAnswerBeforeDispatchReturnsAndTasksOnWorkers) {
  Harness h;
  const auto caller = std::this_thread::get_id();
  // These answer inside dispatch on the calling thread; answered is read right after dispatch
  // returns.
  for (const char* inline_command : {"get_status", "get_auth_state", "logout", "update_profile", "get_config"}) {
    bool answered = false;
    h.dispatcher->dispatch(inline_command, args_of("{}"), [&](CommandResult r) {
      answered = r.has_value();
      EXPECT_EQ(std::this_thread::get_id(), caller);
    });
    EXPECT_TRUE(answered) << inline_command;
  }
  // Both run on another thread; the same arguments are passed to each.
  for (const char* task : {"check_for_update", "login"}) {
    std::promise<std::thread::id> where;
    h.dispatcher->dispatch(task, args_of(R"({"email":"a","password":"b"})"),
                           [&](CommandResult) { where.set_value(std::this_thread::get_id()); });
    // get() waits for the worker's answer, then its thread id is compared with the caller's.
    EXPECT_NE(where.get_future().get(), caller) << task;
  }
}

// The browser sign-ins wait on the runtime without holding a worker: with more of them pending
// than there are workers, a network command still runs at once. Quitting then ends them all.
TEST(Dispatcher, PendingBrowserSignInsHoldNoWorker) {
  // Atomic because the opener runs on threads other than the test's.
  std::atomic<int> opened{0};
  Harness h("https://vendor.test/api", nullptr, [&](const std::string&) {
    ++opened;
    return true;  // and nothing ever calls back
  });
  std::vector<std::future<CommandResult>> sign_ins;
  // Shared pointers keep each promise alive inside its callback, which the dispatcher may hold
  // after this loop ends.
  std::vector<std::shared_ptr<std::promise<CommandResult>>> promises;
  // Six sign-ins: more than the four workers named below.
  for (int i = 0; i < 6; ++i) {
    promises.push_back(std::make_shared<std::promise<CommandResult>>());
    sign_ins.push_back(promises.back()->get_future());
    h.dispatcher->dispatch("oauth_login", args_of(R"({"provider":"Google"})"),
                           [p = promises.back()](CommandResult r) { p->set_value(std::move(r)); });
  }
  // Every sign-in has opened its browser and now waits for the callback.
  for (int i = 0; i < 2000 && opened.load() < 6; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(opened.load(), 6);
  std::promise<CommandResult> update;
  auto answered = update.get_future();
  h.dispatcher->dispatch("check_for_update", args_of("{}"), [&](CommandResult r) { update.set_value(std::move(r)); });
  // A bound as the failure condition only: before, the four workers all waited for a browser.
  ASSERT_EQ(answered.wait_for(20s), std::future_status::ready);
  EXPECT_NE(text_of(answered.get()).find(R"("latest_version":"0.2.1")"), std::string::npos);

  // Shutdown within the 10 s bound reports true, and by then every pending sign-in has answered.
  EXPECT_TRUE(h.dispatcher->shutdown(std::chrono::milliseconds(10'000)));
  for (auto& f : sign_ins) {
    // A zero wait requires each answer to be ready when shutdown returned.
    ASSERT_EQ(f.wait_for(0s), std::future_status::ready);
    // The message names the provider in lowercase.
    EXPECT_EQ(text_of(f.get()), R"({"success":false,"message":"google sign-in timed out or failed","state":)" + kSignedOut + "}");
  }
}

// Quitting in two steps, as the host does while it goes on releasing replies: beginning it waits
// for nothing, and the pending sign-ins then end by themselves; shutdown finds them ended.
TEST(Dispatcher, BegunShutdownEndsPendingSignInsWithoutAWaiter) {
  std::atomic<int> opened{0};
  Harness h("https://vendor.test/api", nullptr, [&](const std::string&) {
    ++opened;
    return true;
  });
  std::vector<std::shared_ptr<std::promise<CommandResult>>> promises;
  // Both provider forms, the string and the one-member object.
  for (const char* provider : {R"("Google")", R"({"GitHub":null})"}) {
    promises.push_back(std::make_shared<std::promise<CommandResult>>());
    h.dispatcher->dispatch("oauth_login", args_of(std::string(R"({"provider":)") + provider + "}"),
                           [p = promises.back()](CommandResult r) { p->set_value(std::move(r)); });
  }
  for (int i = 0; i < 2000 && opened.load() < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(opened.load(), 2);
  // Returns without waiting; the answers arrive afterwards on their own.
  h.dispatcher->begin_shutdown();
  std::vector<std::string> answers;
  for (auto& p : promises) {
    auto f = p->get_future();
    ASSERT_EQ(f.wait_for(20s), std::future_status::ready);  // a bound as the failure condition only
    answers.push_back(text_of(f.get()));
  }
  // The answers follow dispatch order because they are read from promises in that order.
  EXPECT_EQ(answers, (std::vector<std::string>{
                         R"({"success":false,"message":"google sign-in timed out or failed","state":)" + kSignedOut + "}",
                         R"({"success":false,"message":"github sign-in timed out or failed","state":)" + kSignedOut + "}"}));
  // Still true when every sign-in has already ended.
  EXPECT_TRUE(h.dispatcher->shutdown(std::chrono::milliseconds(10'000)));
}

TEST(Dispatcher, SuccessfulLoginReplyIsTheAuthResult) {
  Harness h;
  // Surrounding spaces and capitals in the email; the store must hold "ann@x".
  const auto r = h.call("login", R"({"email":" Ann@X ","password":"p"})");
  ASSERT_TRUE(r.has_value());
  const auto state = h.store->auth_state();
  ASSERT_TRUE(state.logged_in);
  // The reply is built from the store's state after login, so reply and store agree.
  EXPECT_EQ(text_of(r), to_json(AuthResult{true, "Logged in successfully", state}));
  EXPECT_EQ(state.user->email, "ann@x");
  // Taken from the fake reply body, not from the request.
  EXPECT_EQ(state.user->name, "Server Name");
  EXPECT_EQ(h.transport.requests[0].url, "https://vendor.test/api/auth/login");
  EXPECT_EQ(h.transport.requests[0].content_type, "application/json");
}

// The fake vendor as a separate program, scripted through its standard input.
class VendorProcess {
 public:
  // Two pipes: the child reads its stdin from in[0] and writes its stdout to out[1].
  VendorProcess() {
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // The child closes the parent's ends, so closing to_ later gives the child end of input.
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    char* argv[] = {const_cast<char*>(KV_FAKE_VENDOR_EXE), const_cast<char*>("--script"),
                    const_cast<char*>("user ann@x.io secret Ann Example"), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, KV_FAKE_VENDOR_EXE, &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    // Stdio streams give line-based reads and writes over the pipes.
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
    // Reads "key value" lines, split at the first space, until "ready", end of file, or an empty
    // line, since read_line returns "" for those.
    for (std::string line; (line = read_line()) != "ready" && !line.empty();) {
      const auto sp = line.find(' ');
      fields_[line.substr(0, sp)] = line.substr(sp + 1);
    }
  }
  // Asks the program to quit and waits for it before closing the pipes, so no child is left
  // behind.
  ~VendorProcess() {
    std::fputs("quit\n", to_);
    std::fflush(to_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    std::fclose(to_);
    std::fclose(from_);
  }
  // operator[] yields "" for an unknown key; the port check relies on empty meaning absent.
  std::string field(const std::string& k) { return fields_[k]; }
  // Sends one command line and returns the one reply line; the flush is needed because a stream on
  // a pipe is fully buffered.
  std::string script(const std::string& line) {
    std::fputs((line + "\n").c_str(), to_);
    std::fflush(to_);
    return read_line();
  }

 private:
  // Reads at most 4095 characters and strips the newline; returns "" on end of file or error.
  std::string read_line() {
    char buf[4096];
    if (!std::fgets(buf, sizeof buf, from_)) return {};
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  pid_t pid_ = 0;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  std::map<std::string, std::string> fields_;
};

TEST(DispatcherEndToEnd, EveryNetworkCommandThroughTheFakeVendorProgram) {
  VendorProcess vendor;
  ASSERT_FALSE(vendor.field("port").empty());
  const kvtest::Pki pki = kvtest::make_pki();
  // The vendor must report the same CA file that make_pki produced, so its certificate chains to
  // the CA the transport trusts.
  ASSERT_EQ(vendor.field("ca"), pki.ca_file.string());
  // Publishes the release the manifest will offer.
  ASSERT_EQ(vendor.script("publish 0.3.0 https://dl.test/tv.deb Safer sign-in"), "ok");
  // The identity the vendor hands back on the next browser sign-in.
  ASSERT_EQ(vendor.script("oauth octo@example.com Octo Cat"), "ok");

  HttpSettings s;
  // Lets the curl transport trust the vendor's certificate.
  s.extra_ca_file = pki.ca_file.string();
  std::string browser_saw;
  std::thread browser;
  Harness h(
      vendor.field("base_url"), [s] { return make_curl_transport(s); },
      [&](const std::string& url) {
        // The browser runs on its own thread because the opener must return while the dispatcher
        // waits for the callback; it captures by reference and is joined before browser_saw is
        // read.
        browser = std::thread([&, url] { browser_saw = kvtest::follow_sign_in(url, pki); });
        return true;
      },
      vendor.field("manifest_url"));

  auto r = h.call("login", R"({"email":"ann@x.io","password":"wrong"})");
  // A wrong password leaves the state signed out.
  EXPECT_EQ(text_of(r), R"({"success":false,"message":"Invalid email or password","state":)" + kSignedOut + "}");
  r = h.call("login", R"({"email":"ann@x.io","password":"secret"})");
  EXPECT_NE(text_of(r).find(R"({"success":true,"message":"Logged in successfully","state":{"logged_in":true,)"), std::string::npos) << text_of(r);
  r = h.call("signup", R"({"email":"new@x.io","password":"pw","name":"New","company":"Co"})");
  EXPECT_NE(text_of(r).find(R"("message":"Account created successfully")"), std::string::npos) << text_of(r);
  // The signup's account replaces the earlier login, with company stored as sent.
  EXPECT_EQ(h.store->auth_state().user->company, "Co");
  r = h.call("check_for_update", "{}");
  // The built-in current version 0.2.0 against the published 0.3.0.
  EXPECT_EQ(text_of(r), R"({"current_version":"0.2.0","latest_version":"0.3.0","update_available":true,)"
                    R"("download_url":"https://dl.test/tv.deb","release_notes":"Safer sign-in"})");
  r = h.call("oauth_login", R"({"provider":"GitHub"})");
  browser.join();
  EXPECT_NE(text_of(r).find(R"({"success":true,"message":"Signed in with github")"), std::string::npos) << text_of(r);
  EXPECT_EQ(h.store->auth_state().user->email, "octo@example.com");
  EXPECT_EQ(h.store->auth_state().user->name, "Octo Cat");
  // The browser must have received the confirmation page as oauth_reply renders it.
  EXPECT_EQ(browser_saw, oauth_reply(kConfirmationPage));
}

}  // namespace
}  // namespace app
