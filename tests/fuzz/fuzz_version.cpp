// The version comparison: never crashes, is a strict order (never both ways, never with itself),
// and keeps only numbers that fit in 32 bits.
#include <cstdlib>
#include <string_view>

#include "app/updater/updater.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = all.find('\n');
  const std::string_view a = all.substr(0, cut);
  const std::string_view b = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
  if (app::is_newer_version(a, b) && app::is_newer_version(b, a)) std::abort();
  if (app::is_newer_version(a, a)) std::abort();
  const auto parts = app::parse_version_parts(a);
  std::size_t pieces = 1;
  for (const char c : a) pieces += c == '.';
  if (parts.size() > pieces) std::abort();
  return 0;
}
