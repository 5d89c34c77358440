#include "app/http/http.hpp"

#include <dlfcn.h>

#include <string>

#include "app/config/config.hpp"
#include "https_module.hpp"
#include "kavranel/core/log.hpp"

namespace app {
namespace {

std::string last_dl_error() {
  const char* e = dlerror();
  return e ? e : "unknown error";
}

kavranel::Result<HttpsPerform> load_https_module() {
  void* module = dlopen(KV_HTTPS_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!module) return kavranel::unexpected(last_dl_error());
  void* entry = dlsym(module, kHttpsPerformName);
  if (!entry) return kavranel::unexpected(last_dl_error());
  return reinterpret_cast<HttpsPerform>(entry);
}

// Loaded at the first request, by whichever thread makes it, and kept for the rest of the run.
const kavranel::Result<HttpsPerform>& https_module() {
  static const kavranel::Result<HttpsPerform> loaded = [] {
    auto module = load_https_module();
    if (!module) kavranel::log::target("app_lib::http").error("Cannot load the HTTPS module: {}", module.error());
    return module;
  }();
  return loaded;
}

}  // namespace

HttpSettings default_http_settings() {
  HttpSettings s;
  s.extra_ca_file = builtin_extra_ca_file();
  return s;
}

HttpTransport make_curl_transport(HttpSettings settings) {
  return [settings = std::move(settings)](const HttpRequest& req) -> HttpResult {
    const auto& module = https_module();
    if (!module)
      return kavranel::unexpected(HttpError{HttpError::Kind::NoReply, "the program's HTTPS module could not be loaded"});
    HttpResult result;
    (*module)(settings, req, result);
    return result;
  };
}

}  // namespace app
