#pragma once
// What the HTTPS module (curl_transport.cpp) and the transport that loads it (http.cpp) share:
// the module's one entry point, looked up by this name.

#include "app/http/http.hpp"

namespace app {

using HttpsPerform = void (*)(const HttpSettings&, const HttpRequest&, HttpResult&);
inline constexpr const char* kHttpsPerformName = "tamrok_vostrel_https_perform";

}  // namespace app

// One request, blocking until it ends, its outcome in `result`.
extern "C" void tamrok_vostrel_https_perform(const app::HttpSettings& settings, const app::HttpRequest& request,
                                             app::HttpResult& result);
