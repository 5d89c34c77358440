// The browser sign-in's request head: head framing, request and header lines, the query and its
// decoding. Decoded values are always valid UTF-8; an accepted callback always has an address.
#include <cstdlib>
#include <string_view>

#include "app/oauth/callback_request.hpp"
#include "app/text/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), std::min(size, app::kMaxRequestHead));
  for (const auto& [key, value] : app::parse_query(bytes))
    if (!app::is_valid_utf8(value)) std::abort();
  if (!app::is_valid_utf8(app::url_decode(bytes))) std::abort();

  const std::size_t end = app::find_head_end(bytes);
  if (end == std::string_view::npos) return 0;
  if (end > bytes.size()) std::abort();
  const auto head = app::parse_request_head(bytes.substr(0, end));
  if (!head) return 0;
  const auto check = app::check_callback(*head, 4242);
  if (check.kind == app::CallbackCheck::Kind::Valid && (check.result.email.empty() || head->method != "GET"))
    std::abort();
  for (const char c : check.result.email + check.result.name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  return 0;
}
