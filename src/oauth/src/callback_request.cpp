// The callback request: head framing and parsing, query decoding and the callback checks.
#include "app/oauth/callback_request.hpp"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "app/text/text.hpp"
#include "kavranel/core/ascii.hpp"

namespace app {
namespace {

using kavranel::ascii::iequals;

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_token_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7F) return false;
  return std::string_view("\"(),/:;<=>?@[\\]{}").find(c) == std::string_view::npos;
}

// The address becomes an account key and is shown and logged, the name is shown: neither may
// hold a control character (C0, DEL, C1) or a line or paragraph separator, and the address no
// invisible format character either (zero-width characters, bidirectional overrides), which
// would make it look like another. `text` is valid UTF-8 (url_decode sees to that).
bool acceptable_text(std::string_view text, bool address) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
    switch (u_charType(c)) {
      case U_CONTROL_CHAR:
      case U_LINE_SEPARATOR:
      case U_PARAGRAPH_SEPARATOR: return false;
      case U_FORMAT_CHAR:
        if (address) return false;
        break;
      default: break;
    }
  }
  return true;
}

}  // namespace

std::string url_decode(std::string_view value) {
  std::string out = kavranel::ascii::percent_decode(value, /*plus_is_blank=*/true);
  if (!is_valid_utf8(out)) return {};
  return out;
}

QueryMap parse_query(std::string_view query) {
  QueryMap map;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view piece = query.substr(start, end - start);
    if (const auto eq = piece.find('='); eq != std::string_view::npos)
      map[std::string(piece.substr(0, eq))] = url_decode(piece.substr(eq + 1));
    start = end + 1;
  }
  return map;
}

std::size_t find_head_end(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') return i + 2;
    if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') return i + 3;
  }
  return std::string_view::npos;
}

std::optional<RequestHead> parse_request_head(std::string_view head) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find('\n', start);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return std::nullopt;

  // Request line: method, target and version separated by blanks.
  std::vector<std::string_view> pieces;
  std::string_view rl = lines.front();
  std::size_t i = 0;
  while (i < rl.size()) {
    while (i < rl.size() && (rl[i] == ' ' || rl[i] == '\t')) ++i;
    const std::size_t b = i;
    while (i < rl.size() && rl[i] != ' ' && rl[i] != '\t') ++i;
    if (i > b) pieces.push_back(rl.substr(b, i - b));
  }
  if (pieces.size() != 3 || !pieces[2].starts_with("HTTP/")) return std::nullopt;
  RequestHead h;
  h.method = std::string(pieces[0]);
  h.target = std::string(pieces[1]);
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), is_token_char)) return std::nullopt;
    h.headers.emplace_back(std::string(name), std::string(trim_ows(line.substr(colon + 1))));
  }
  return h;
}

std::optional<std::string> query_of_target(std::string_view target) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(q + 1);
  if (const auto second = rest.find('?'); second != std::string_view::npos) rest = rest.substr(0, second);
  return std::string(rest);
}

CallbackCheck check_callback(const RequestHead& head, std::uint16_t port) {
  CallbackCheck out;
  if (head.method != "GET") return out;
  const std::string with_port = ":" + std::to_string(port);
  int hosts = 0;
  for (const auto& [name, value] : head.headers) {
    if (iequals(name, "Host")) {
      ++hosts;
      if (!iequals(value, "127.0.0.1" + with_port) && !iequals(value, "localhost" + with_port)) return out;
    } else if (iequals(name, "Sec-Fetch-Dest")) {
      if (!iequals(value, "document")) return out;
    }
  }
  if (hosts != 1) return out;
  // Only the origin form ("/path?query") names this listener; an absolute URL names another host.
  if (!head.target.starts_with('/')) return out;
  const auto query = query_of_target(head.target);
  if (!query) return out;
  // A request that passes the transport checks is the service's answer: from here on a fault in
  // it ends the sign-in.
  out.kind = CallbackCheck::Kind::Refused;
  QueryMap q = parse_query(*query);
  const auto email = q.find("email");
  // The store trims the address before it becomes the account key: blanks alone are no address.
  if (email == q.end() || trim_unicode(email->second).empty()) return out;
  CallbackResult r;
  r.email = email->second;
  if (auto it = q.find("name"); it != q.end()) r.name = it->second;
  if (auto it = q.find("provider"); it != q.end()) r.provider = it->second;
  if (!acceptable_text(r.email, true) || !acceptable_text(r.name, false)) return out;
  out.kind = CallbackCheck::Kind::Valid;
  out.result = std::move(r);
  return out;
}

}  // namespace app
