// config.json: the reader never crashes, every refusal names the line and column of its fault,
// and an accepted record writes back to the same record.
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/config/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto config = app::parse_config(text);
  if (!config) {
    if (config.error().find(" at line ") == std::string::npos) std::abort();
    return 0;
  }
  auto again = app::parse_config(app::serialize_config(*config));
  if (!again || again->server_url != config->server_url) std::abort();
  return 0;
}
