// The browser sign-in's request head: head framing, request and header lines, the query and its
// decoding. Decoded values are always valid UTF-8; an accepted callback always has an address.
#include <cstdlib>
#include <string_view>

#include "app/oauth.hpp"
#include "app/text.hpp"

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
  for (const auto provider : {app::OAuthProvider::Google, app::OAuthProvider::GitHub}) {
    const auto cb = app::check_callback(*head, 4242, provider);
    if (cb && (cb->email.empty() || head->method != "GET")) std::abort();
  }
  return 0;
}
