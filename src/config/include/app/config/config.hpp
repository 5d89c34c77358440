#pragma once
// The settings record "config.json" (folder "tamrok-vostrel" under the per-user data folder) and
// the built-in vendor endpoints, which are build settings.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/files/files.hpp"

namespace app {

// Build settings (KV_ACCOUNT_SERVICE_URL, KV_UPDATE_MANIFEST_URL, KV_EXTRA_CA_FILE).
std::string builtin_account_service_url();
std::string builtin_update_manifest_url();
std::string builtin_extra_ca_file();

// user_data_home() / "tamrok-vostrel" / "config.json", computed afresh at every call.
std::filesystem::path config_path();

// Where a load reads and writes, and the base URL it puts in place (a seam for tests).
struct ConfigOptions {
  std::filesystem::path path = config_path();
  std::string builtin_url = builtin_account_service_url();
  WriteHooks write_hooks;
};

struct KavranelConfig {
  std::string server_url;

  // The record with the built-in account service base URL.
  static KavranelConfig defaults();
  // Reads the file (falling back to the defaults with at most one warning), puts the built-in base
  // URL in place of the stored one and writes the record back. Never fails.
  static KavranelConfig load();
  static KavranelConfig load(const ConfigOptions& options);
  // Creates the folder and writes the file; a failure is logged at Warn and otherwise ignored.
  void save() const;
  void save(const ConfigOptions& options) const;
};

// The file's text: three lines, two-blank indent, no line feed after the closing brace.
std::string serialize_config(const KavranelConfig& config);
// Strict reading: the record, or the reader's description.
Result<KavranelConfig> parse_config(std::string_view text);

}  // namespace app
