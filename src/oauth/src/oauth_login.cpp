#include <fmt/format.h>

#include "app/oauth.hpp"
#include "app/text.hpp"

namespace app {

AuthResult oauth_login(OAuthProvider provider, UserStore& store, const UrlOpenerFn& open_url,
                       const OAuthOptions& options) {
  const KavranelConfig config = KavranelConfig::load(options.config);
  const std::string_view segment = provider_segment(provider);
  const AuthResult failed{false, fmt::format("{} sign-in timed out or failed", segment), AuthState::signed_out()};

  // Bound before the browser is asked to open the page, and kept: no other program can take the
  // port between a probe and the bind.
  CallbackListener listener;
  if (!listener.ok()) return failed;
  const std::string url =
      fmt::format("{}/auth/{}?callback_port={}", trim_trailing_slashes(config.server_url), segment, listener.port());
  if (!open_url || !open_url(url)) return AuthResult{false, "Failed to open browser", AuthState::signed_out()};

  auto callback = listener.wait(provider, options.callback_limit, options.connection_limit);
  listener.close();
  if (!callback) return failed;
  const std::string name = callback->name.empty() ? callback->email : callback->name;
  return store.oauth_sign_in(callback->email, name, callback->provider);
}

}  // namespace app
