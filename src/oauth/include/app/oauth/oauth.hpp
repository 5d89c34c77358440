#pragma once
// Browser sign-in with Google or GitHub. The account service's sign-in page for the provider is
// opened in the default browser with the port of a loopback listener; the service sends the
// browser back to http://127.0.0.1:<port>/...?email=..&name=..&provider=.., and the sign-in is
// recorded in the store.
//
// The listener is bound once on 127.0.0.1 port 0 and kept until the end. It reads each request
// head whole (at most 8 KiB, within a per-connection deadline). A connection that fails the
// transport checks (not GET, a Host other than 127.0.0.1 or localhost with the port, a
// Sec-Fetch-Dest other than "document", a target that does not begin with '/', no query) gets a
// 400 page and the listener keeps waiting. One that passes them is the service's answer: without
// an e-mail address, with one of blanks only, with control characters or line separators in the
// address or name, or with invisible format characters in the address, it gets the 400 page and
// the sign-in fails at once; otherwise it gets the confirmation page and the sign-in goes on with the provider text it
// carries. The wait runs on an asio io_context and holds no thread; idle connections never crowd
// out the real callback (the oldest makes room).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/auth/store.hpp"
#include "app/config/config.hpp"
#include "app/oauth/callback_request.hpp"
#include "app/oauth/url_opener.hpp"

namespace asio {
class io_context;
}

namespace app {

enum class OAuthProvider { Google, GitHub };

// "google" or "github": the start URL's path segment and the word of the failure message.
std::string_view provider_segment(OAuthProvider p);

// The 344-byte confirmation page and the 428-byte reply around it.
extern const std::string_view kConfirmationPage;
std::string oauth_reply(std::string_view page);
// The reply to a connection that brought no valid callback.
std::string bad_request_reply();

class CallbackListener {
 public:
  using Done = std::function<void(std::optional<CallbackResult>)>;

  // Binds 127.0.0.1 port 0 on `io` (or on an io_context of its own for wait()); ok() tells
  // whether that worked.
  explicit CallbackListener(asio::io_context* io = nullptr);
  ~CallbackListener();
  CallbackListener(const CallbackListener&) = delete;
  CallbackListener& operator=(const CallbackListener&) = delete;

  bool ok() const;
  std::uint16_t port() const;
  // Serves connections until a callback decides (nullopt unless it is valid), the limit passes
  // or `cancel` is set; then `done` runs on the io_context, once. Each connection must bring its
  // head within connection_limit. The listener must live until `done` has run.
  void async_wait(std::chrono::steady_clock::duration limit, std::chrono::steady_clock::duration connection_limit,
                  const std::atomic<bool>* cancel, Done done);
  // The same on the listener's own io_context, blocking until it ends.
  std::optional<CallbackResult> wait(std::chrono::steady_clock::duration limit,
                                     std::chrono::steady_clock::duration connection_limit);
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct OAuthOptions {
  ConfigOptions config;  // the settings reloaded at the start of every sign-in
  std::chrono::steady_clock::duration callback_limit = std::chrono::seconds(120);
  std::chrono::steady_clock::duration connection_limit = std::chrono::seconds(10);
  const std::atomic<bool>* cancel = nullptr;  // set when the program quits: the wait ends at once
};

AuthResult oauth_login(OAuthProvider provider, UserStore& store, const UrlOpener& open_url,
                       const OAuthOptions& options = {});
// The same with the wait on `io`: returns once the browser was asked to open the page; `done`
// runs later with the result, on the io_context (or at once when the sign-in cannot start). When
// `options.cancel` is set before the browser is asked, nothing is opened or kept listening and
// `done` gets nullopt at once.
void oauth_login_async(asio::io_context& io, OAuthProvider provider, std::shared_ptr<UserStore> store,
                       const UrlOpener& open_url, const OAuthOptions& options,
                       std::function<void(std::optional<AuthResult>)> done);

}  // namespace app
