#include "app/http/http.hpp"

#include <dlfcn.h>

#include <string>

#include "app/config/config.hpp"
#include "app/files/files.hpp"
#include "https_module.hpp"
#include "kavranel/core/log.hpp"

namespace app {
namespace {

// The loader's failure, naming the module's file once (dlerror's text mostly begins with it).
std::string dl_failure(const std::string& path) {
  const char* e = dlerror();
  const std::string text = e ? e : "unknown error";
  return text.starts_with(path + ": ") ? text : path + ": " + text;
}

// The module among the program's parts; a failure names the file looked for.
kavranel::Result<HttpsPerform> load_https_module() {
  const auto path = program_part(KV_HTTPS_MODULE);
  if (!path) return kavranel::unexpected(std::string(KV_HTTPS_MODULE) + ": " + path.error());
  void* module = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return kavranel::unexpected(dl_failure(path->string()));
  void* entry = dlsym(module, kHttpsPerformName);
  if (!entry) return kavranel::unexpected(dl_failure(path->string()));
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
