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

AuthResult browser_failed() { return AuthResult{false, "Failed to open browser", AuthState::signed_out()}; }

bool quitting(const OAuthOptions& options) { return options.cancel && options.cancel->load(); }

// The settings reloaded and the start URL for the listener, which was bound before and is kept: no
// other program can take the port between a probe and the bind. nullopt when it could not bind.
std::optional<std::string> start_url(OAuthProvider provider, const CallbackListener& listener,
                                     const OAuthOptions& options) {
  const KavranelConfig config = KavranelConfig::load(options.config);
  if (!listener.ok()) return std::nullopt;
  return fmt::format("{}/auth/{}?callback_port={}", trim_trailing_slashes(config.server_url),
                     provider_segment(provider), listener.port());
}

}  // namespace

AuthResult oauth_login(OAuthProvider provider, UserStore& store, const UrlOpener& open_url,
                       const OAuthOptions& options) {
  CallbackListener listener;
  const auto url = start_url(provider, listener, options);
  if (!url) return timed_out(provider);
  if (!open_url || !open_url(*url)) return browser_failed();
  auto callback = listener.wait(options.callback_limit, options.connection_limit);
  listener.close();
  if (!callback) return timed_out(provider);
  return signed_in(store, *callback);
}

void oauth_login_async(asio::io_context& io, OAuthProvider provider, std::shared_ptr<UserStore> store,
                       const UrlOpener& open_url, const OAuthOptions& options,
                       std::function<void(std::optional<AuthResult>)> done) {
  // Quitting, looked at before the bind and again before the browser is asked: a sign-in that
  // starts after it begins leaves no page and no listener behind the program.
  if (quitting(options)) return done(std::nullopt);
  auto listener = std::make_shared<CallbackListener>(&io);
  const auto url = start_url(provider, *listener, options);
  if (!url) return done(timed_out(provider));
  if (quitting(options)) return done(std::nullopt);  // the listener closes as it goes
  if (!open_url || !open_url(*url)) return done(browser_failed());
  CallbackListener& l = *listener;
  l.async_wait(options.callback_limit, options.connection_limit, options.cancel,
               [listener, store = std::move(store), provider, done = std::move(done)](std::optional<CallbackResult> cb) {
                 listener->close();
                 done(cb ? signed_in(*store, *cb) : timed_out(provider));
               });
}

}  // namespace app
