#include <fmt/format.h>

#include <asio/io_context.hpp>

#include "app/oauth/oauth.hpp"
#include "app/text/text.hpp"

namespace app {

std::string_view provider_segment(OAuthProvider p) { return p == OAuthProvider::Google ? "google" : "github"; }

namespace {

AuthResult timed_out(OAuthProvider provider) {
  return AuthResult{false, fmt::format("{} sign-in timed out or failed", provider_segment(provider)),
                    AuthState::signed_out()};
}

AuthResult signed_in(UserStore& store, const CallbackResult& cb) {
  return store.oauth_sign_in(cb.email, cb.name.empty() ? cb.email : cb.name, cb.provider);
}

// Settings reloaded, the listener bound before the browser is asked to open the page, and kept:
// no other program can take the port between a probe and the bind. nullopt when it goes on.
std::optional<AuthResult> start(OAuthProvider provider, CallbackListener& listener, const UrlOpener& open_url,
                                const OAuthOptions& options) {
  const KavranelConfig config = KavranelConfig::load(options.config);
  if (!listener.ok()) return timed_out(provider);
  const std::string url = fmt::format("{}/auth/{}?callback_port={}", trim_trailing_slashes(config.server_url),
                                      provider_segment(provider), listener.port());
  if (!open_url || !open_url(url)) return AuthResult{false, "Failed to open browser", AuthState::signed_out()};
  return std::nullopt;
}

}  // namespace

AuthResult oauth_login(OAuthProvider provider, UserStore& store, const UrlOpener& open_url,
                       const OAuthOptions& options) {
  CallbackListener listener;
  if (auto early = start(provider, listener, open_url, options)) return *early;
  auto callback = listener.wait(options.callback_limit, options.connection_limit);
  listener.close();
  if (!callback) return timed_out(provider);
  return signed_in(store, *callback);
}

void oauth_login_async(asio::io_context& io, OAuthProvider provider, std::shared_ptr<UserStore> store,
                       const UrlOpener& open_url, const OAuthOptions& options, std::function<void(AuthResult)> done) {
  auto listener = std::make_shared<CallbackListener>(&io);
  if (auto early = start(provider, *listener, open_url, options)) {
    done(*early);
    return;
  }
  CallbackListener& l = *listener;
  l.async_wait(options.callback_limit, options.connection_limit, options.cancel,
               [listener, store = std::move(store), provider, done = std::move(done)](std::optional<CallbackResult> cb) {
                 listener->close();
                 done(cb ? signed_in(*store, *cb) : timed_out(provider));
               });
}

}  // namespace app
