#pragma once
// The browser sign-in's callback request, read without a socket: the request head's framing, its
// request and header lines, the query and its decoding, and the checks that tell the service's
// answer from any other request (see oauth.hpp for what each outcome does).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

using QueryMap = std::map<std::string, std::string>;

// Pieces split at '&'; key before the first '=' (not decoded), value after it (decoded); pieces
// without '=' and empty pieces skipped; a later key replaces an earlier one.
QueryMap parse_query(std::string_view query);
// "%XX" escapes and '+' as a blank; the empty text when the result is not valid UTF-8.
std::string url_decode(std::string_view value);

inline constexpr std::size_t kMaxRequestHead = 8192;

// Offset just past the empty line that ends a request head, or npos while it is incomplete.
std::size_t find_head_end(std::string_view bytes);

struct RequestHead {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values trimmed
};

// The request line and header lines of a complete head; nullopt when it is malformed.
std::optional<RequestHead> parse_request_head(std::string_view head);

// The part of the target after its first '?' and before a second one; nullopt without a '?'.
std::optional<std::string> query_of_target(std::string_view target);

struct CallbackResult {
  std::string email;
  std::string name;
  std::string provider;
};

struct CallbackCheck {
  enum class Kind {
    NotCallback,  // fails the transport checks: 400 page, the listener goes on waiting
    Refused,      // the service's answer, unusable: 400 page, the sign-in fails
    Valid,        // confirmation page, the sign-in goes on
  };
  Kind kind = Kind::NotCallback;
  CallbackResult result;  // Kind::Valid
};

CallbackCheck check_callback(const RequestHead& head, std::uint16_t port);

}  // namespace app
