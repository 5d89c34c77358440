/*
 * Checks for a newer program version. check_for_update sends a GET for the manifest.
 * parse_version_info reads the body as one strict JSON object with three string members.
 * is_newer_version then compares the first three numeric parts of that version with the built-in
 * version text. A NoReply transport failure, or a reply that cannot be read, is logged as a
 * warning and answered with no_update_info, which gives the current version as the latest. to_json
 * writes an UpdateInfo as compact JSON.
 */
#include "app/updater/updater.hpp"

#include "app/config/config.hpp"
#include "app/text/json_read.hpp"
#include "kavranel/core/json.hpp"
#include "kavranel/core/log.hpp"

namespace app {

std::string to_json(const UpdateInfo& info) {
  kavranel::json::Writer w;
  w.begin_object()
      .member("current_version", info.current_version)
      .member("latest_version", info.latest_version)
      .member("update_available", info.update_available)
      .member("download_url", info.download_url)
      .member("release_notes", info.release_notes)
      .end_object();
  return std::move(w).str();
}

std::vector<std::uint32_t> parse_version_parts(std::string_view version) {
  std::vector<std::uint32_t> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = version.find('.', start);
    std::string_view piece = version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    bool ok = !piece.empty();
    std::uint64_t value = 0;
    for (const char c : piece) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      // The limit is checked after each digit, so a piece too large for 32 bits is dropped before
      // the 64-bit value can overflow: "4294967296" is dropped and "4294967295" is kept.
      if (value > UINT32_MAX) {
        ok = false;
        break;
      }
    }
    if (ok) out.push_back(static_cast<std::uint32_t>(value));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

bool is_newer_version(std::string_view latest, std::string_view current) {
  auto triple = [](std::string_view v) {
    const auto parts = parse_version_parts(v);
    std::array<std::uint32_t, 3> t{};
    // Dropped pieces move the later ones forward, so "1.beta.3" compares as (1, 3, 0).
    for (std::size_t i = 0; i < 3 && i < parts.size(); ++i) t[i] = parts[i];
    return t;
  };
  // std::array compares element by element: "2.0" against "1.9.9" is (2,0,0) > (1,9,9), so it is
  // true. Equal triples give false.
  return triple(latest) > triple(current);
}

UpdateInfo no_update_info() {
  return UpdateInfo{std::string(kVersionText), std::string(kVersionText), false, "", ""};
}

Result<VersionInfo> parse_version_info(std::string_view body) {
  auto r = read_json_strict(body, 1);
  if (!r) return unexpected(reply_unreadable(r.error()));
  if (!r->is_object()) return unexpected("the reply is not a JSON object");
  VersionInfo v;
  for (auto [key, field] : {std::pair{"version", &v.version}, std::pair{"download_url", &v.download_url},
                            std::pair{"release_notes", &v.release_notes}}) {
    const auto it = r->find(key);
    if (it == r->end()) return unexpected(reply_missing(key));
    if (!it->is_string()) return unexpected(reply_wrong_type(key, "a text"));
    *field = it->get<std::string>();
  }
  return v;
}

UpdateInfo check_for_update(const HttpTransport& transport, const std::string& manifest_url) {
  auto& log = kavranel::log::target("app_lib::updater");
  HttpRequest req;
  req.method = "GET";
  req.url = manifest_url;
  const HttpResult out = transport(req);
  if (!out && out.error().kind == HttpError::Kind::NoReply) {
    log.warn("Failed to check for updates: {}", out.error().text);
    return no_update_info();
  }
  // A transport error of any kind other than NoReply becomes the failed result here, so it is
  // logged as "Failed to parse version info" and not as a failed check.
  const Result<VersionInfo> info = out ? parse_version_info(out->body) : unexpected(out.error().text);
  if (!info) {
    log.warn("Failed to parse version info: {}", info.error());
    return no_update_info();
  }
  const bool newer = is_newer_version(info->version, kVersionText);
  log.info("Update check: current={} latest={} update={}", kVersionText, info->version, newer);
  return UpdateInfo{std::string(kVersionText), info->version, newer, info->download_url, info->release_notes};
}

UpdateInfo check_for_update() { return check_for_update(make_curl_transport(), builtin_update_manifest_url()); }

}  // namespace app
