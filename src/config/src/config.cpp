#include "app/config/config.hpp"

#include "app/text/json_read.hpp"
#include "app/text/text.hpp"
#include "kavranel/core/json.hpp"
#include "kavranel/core/log.hpp"

namespace app {

std::string builtin_account_service_url() { return KV_ACCOUNT_SERVICE_URL; }
std::string builtin_update_manifest_url() { return KV_UPDATE_MANIFEST_URL; }
// Read through a volatile pointer, so that the path stays one text in the program's data instead
// of being folded into the code in pieces: a look at the program's texts then shows it whole.
std::string builtin_extra_ca_file() {
  static const char* const volatile path = KV_EXTRA_CA_FILE;
  return path;
}

std::filesystem::path config_path() { return user_data_home() / "tamrok-vostrel" / "config.json"; }

KavranelConfig KavranelConfig::defaults() { return KavranelConfig{builtin_account_service_url()}; }

std::string serialize_config(const KavranelConfig& config) {
  std::string out = "{\n  \"server_url\": ";
  kavranel::json::append_string(out, config.server_url);
  out += "\n}";
  return out;
}

// Each description names where the reader found the fault, as its syntax errors do: the repeated
// key, the end of the value of the wrong type or too large to read, the end of the object that
// lacks the field.
Result<KavranelConfig> parse_config(std::string_view text) {
  JsonPlaces places;
  auto r = read_json_strict(text, 1, {}, &places);
  if (!r) return unexpected(r.error().text + (r.error().place ? at_place(*r.error().place) : ""));
  if (!r->is_object())
    return unexpected("invalid type: " + describe_json(*r) + ", expected struct KavranelConfig" + at_place(places.end));
  const auto it = r->find("server_url");
  if (it == r->end()) return unexpected("missing field `server_url`" + at_place(places.end));
  if (!it->is_string())
    return unexpected("invalid type: " + describe_json(*it) + ", expected a string" +
                      at_place(places.members.at("server_url")));
  return KavranelConfig{it->get<std::string>()};
}

KavranelConfig KavranelConfig::load() { return load(ConfigOptions{}); }

KavranelConfig KavranelConfig::load(const ConfigOptions& options) {
  auto& log = kavranel::log::target("app_lib::config");
  KavranelConfig taken{options.builtin_url};
  auto f = read_file(options.path);
  if (!f) {
    if (f.error().kind != ReadError::Kind::NotFound) log.warn("Failed to read config.json: {}", f.error().text);
  } else if (!is_valid_utf8(*f)) {
    log.warn("Failed to read config.json: {}", "stream did not contain valid UTF-8");
  } else if (auto parsed = parse_config(*f)) {
    taken = std::move(*parsed);
  } else {
    log.warn("Failed to parse config.json: {}", parsed.error());
  }
  taken.server_url = options.builtin_url;
  taken.save(options);
  return taken;
}

void KavranelConfig::save() const { save(ConfigOptions{}); }

void KavranelConfig::save(const ConfigOptions& options) const {
  if (auto saved = write_file_atomically(options.path, serialize_config(*this), options.write_hooks); !saved)
    kavranel::log::target("app_lib::config").warn("Failed to save config.json: {}", saved.error());
}

}  // namespace app
