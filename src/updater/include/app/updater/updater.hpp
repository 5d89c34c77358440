#pragma once
// The update check: fetches the vendor's manifest and compares its version with the program's.
// Never fails: on any trouble it logs a warning and answers that no update is available.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/http/http.hpp"
#include "app/manifest/product.hpp"
#include "kavranel/core/result.hpp"

namespace app {

using kavranel::Result;

struct VersionInfo {
  std::string version;
  std::string download_url;
  std::string release_notes;
};

struct UpdateInfo {
  std::string current_version;
  std::string latest_version;
  bool update_available = false;
  std::string download_url;
  std::string release_notes;
};

// Compact JSON, keys in declared order.
std::string to_json(const UpdateInfo& info);

// The pieces between full stops that are unsigned decimal 32-bit numbers (an optional leading
// '+'); every other piece is dropped.
std::vector<std::uint32_t> parse_version_parts(std::string_view version);
// (major, minor, patch) of `latest` greater than that of `current`; missing numbers count as 0.
bool is_newer_version(std::string_view latest, std::string_view current);
UpdateInfo no_update_info();

// The manifest record, or a short text on why the reply cannot be read as one.
Result<VersionInfo> parse_version_info(std::string_view body);

// GET of the manifest URL through the transport.
UpdateInfo check_for_update(const HttpTransport& transport, const std::string& manifest_url);
// The built-in manifest URL through a fresh libcurl transport.
UpdateInfo check_for_update();

}  // namespace app
