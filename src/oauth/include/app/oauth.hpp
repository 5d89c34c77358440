#pragma once
// Browser sign-in with Google or GitHub. The account service's sign-in page for the provider is
// opened in the default browser with the port of a loopback listener; the service sends the
// browser back to http://127.0.0.1:<port>/...?email=..&name=..&provider=.., and the sign-in is
// recorded in the store.
//
// The listener is bound once on 127.0.0.1 port 0 and kept until the end. It reads each request
// head whole (at most 8 KiB, within a per-connection deadline). A connection that brings no valid
// callback (not GET, a Host other than 127.0.0.1 or localhost with the port, a Sec-Fetch-Dest
// other than "document", no or an empty e-mail address, another provider than the one chosen) is
// answered with a 400 page and the listener keeps waiting until the time limit. Only a valid
// callback receives the confirmation page.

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

#include "app/config.hpp"
#include "app/store.hpp"

namespace app {

enum class OAuthProvider { Google, GitHub };

// "google" or "github": the start URL's path segment and the word of the failure message.
std::string_view provider_segment(OAuthProvider p);

using QueryMap = std::map<std::string, std::string>;

// Pieces split at '&'; key before the first '=' (not decoded), value after it (decoded); pieces
// without '=' and empty pieces skipped; a later key replaces an earlier one.
QueryMap parse_query(std::string_view query);
// "%XX" escapes and '+' as a blank; the empty text when the result is not valid UTF-8.
std::string url_decode(std::string_view value);

// The 344-byte confirmation page and the 428-byte reply around it.
extern const std::string_view kConfirmationPage;
std::string oauth_reply(std::string_view page);
// The reply to a connection that brought no valid callback.
std::string bad_request_reply();

inline constexpr std::size_t kMaxRequestHead = 8192;

// Offset just past the empty line that ends a request head, or npos while it is incomplete.
std::size_t find_head_end(std::string_view bytes);

struct RequestHead {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values trimmed
};

// The request line and header lines of a complete head; nullopt when it is malformed.
std::optional<RequestHead> parse_request_head(std::string_view head);

// The part of the target after its first '?' and before a second one; nullopt without a '?'.
std::optional<std::string> query_of_target(std::string_view target);

struct CallbackResult {
  std::string email;
  std::string name;
  std::string provider;
};

// The callback the head brings, or nullopt when it is not a valid one for this listener.
std::optional<CallbackResult> check_callback(const RequestHead& head, std::uint16_t port, OAuthProvider chosen);

class CallbackListener {
 public:
  // Binds 127.0.0.1 port 0; ok() tells whether that worked.
  CallbackListener();
  ~CallbackListener();
  CallbackListener(const CallbackListener&) = delete;
  CallbackListener& operator=(const CallbackListener&) = delete;

  bool ok() const;
  std::uint16_t port() const;
  // Serves connections until one brings a valid callback (answered with the confirmation page) or
  // the limit passes (nullopt). Each connection must bring its head within connection_limit.
  std::optional<CallbackResult> wait(OAuthProvider chosen, std::chrono::steady_clock::duration limit,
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
};

using UrlOpenerFn = std::function<bool(const std::string& url)>;

AuthResult oauth_login(OAuthProvider provider, UserStore& store, const UrlOpenerFn& open_url,
                       const OAuthOptions& options = {});

}  // namespace app
