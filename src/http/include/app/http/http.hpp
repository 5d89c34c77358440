#pragma once
// The HTTPS transport of the vendor clients, behind a seam so that the store and dispatcher tests
// need no network. The real transport is libcurl with peer and host verification always on,
// https only, no redirects followed, connect and low-speed time-outs, a total time limit per call
// and a cap on the reply's size, and it gives up at once when the call is cancelled.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "kavranel/core/result.hpp"

namespace app {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::string content_type;  // sent as Content-Type when not empty
  std::string body;
  // Set (by another thread) when the call is no longer wanted: the transfer is abandoned.
  const std::atomic<bool>* cancel = nullptr;
};

// A reply that arrived and was read whole.
struct HttpReply {
  long status = 0;
  std::string body;
};

// Why a call has no reply: the callers tell the person whether the server could be reached.
struct HttpError {
  enum class Kind {
    NoReply,  // the request could not be built or sent, or no reply head arrived
    Body,     // the reply head arrived but its body could not be read
  };
  Kind kind = Kind::NoReply;
  std::string text;  // a short description
};

using HttpResult = kavranel::Result<HttpReply, HttpError>;

// One request, blocking until it ends. A fresh client is made for every call.
using HttpTransport = std::function<HttpResult(const HttpRequest&)>;

struct HttpSettings {
  // A PEM file of CA certificates trusted in addition to the system's (the test build's CA).
  std::string extra_ca_file;
  // Covers name lookup, TCP connect and the TLS handshake.
  std::chrono::milliseconds connect_timeout{15'000};
  // The transfer is abandoned when it moves fewer than low_speed_limit bytes per second for this
  // long: a server that accepts the request and then stays silent.
  std::chrono::seconds low_speed_time{30};
  long low_speed_limit = 1;
  // The whole call, from name lookup to the last byte: well under the interface's patience.
  std::chrono::milliseconds total_timeout{30'000};
  // The replies are small JSON records; a longer one is not read further.
  std::size_t max_reply_bytes = 256 * 1024;
};

// The build's settings: the extra CA of KV_EXTRA_CA_FILE and the default time-outs.
HttpSettings default_http_settings();

HttpTransport make_curl_transport(HttpSettings settings = default_http_settings());

}  // namespace app
