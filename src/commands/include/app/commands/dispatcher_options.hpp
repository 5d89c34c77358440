#pragma once
// Settings of the dispatcher beyond ShellServices: the vendor clients' transport, the update
// manifest URL, the browser sign-in's limits, and the number of worker threads of the runtime
// that runs the commands which wait on the network. The defaults are the program's own.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/commands/dispatcher.hpp"
#include "app/config/config.hpp"
#include "app/http/http.hpp"
#include "app/oauth/oauth.hpp"
#include "kavranel/core/result.hpp"

namespace app {

struct DispatcherOptions {
  // A fresh transport for every call of "login", "signup" and "check_for_update".
  std::function<HttpTransport()> make_transport = [] { return make_curl_transport(); };
  std::string update_manifest_url = builtin_update_manifest_url();
  OAuthOptions oauth;
  std::size_t workers = 4;
};

// A separate name, so that `make_dispatcher` stays one function that can be stored as a pointer.
std::unique_ptr<CommandDispatcher> make_dispatcher_with_options(ShellServices services, DispatcherOptions options);

// Decoding of the argument `provider`: the text "Google" or "GitHub", or an object whose only
// member is one of those names with the value null. Otherwise the reason it is none of them.
kavranel::Result<OAuthProvider> decode_provider(const nlohmann::json& value);

}  // namespace app
