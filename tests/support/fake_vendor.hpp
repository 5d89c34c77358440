#pragma once
// A fake of the vendor's services for tests: HTTPS on 127.0.0.1 with a certificate from a CA made
// for the run.
//
//   POST .../auth/signup   {"email","password","name"[,"company"]} -> ServerAuthResponse
//   POST .../auth/login    {"email","password"}                    -> ServerAuthResponse
//   GET  .../auth/google?callback_port=N (and github): 302 to http://127.0.0.1:N/callback?email=..
//   GET  /version.json     the published manifest, 404 when none is published
//
// Scriptable through the methods below or, in the executable, through the same commands as text
// lines (see `apply`).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

struct Pki {
  std::filesystem::path ca_file;    // PEM of the CA to trust
  std::filesystem::path cert_file;  // server certificate for 127.0.0.1 and localhost
  std::filesystem::path key_file;
};

// Makes the CA and the server certificate in `dir` with the openssl tool, once (concurrent
// callers agree on one set). Throws std::runtime_error when openssl fails.
Pki make_pki(const std::filesystem::path& dir = KV_TEST_PKI_DIR);

enum class VendorMode {
  Normal,
  Mute,    // accepts the TCP connection and never answers, not even the TLS handshake
  Silent,  // completes the TLS handshake and then sends nothing
  Stall,   // completes the TLS handshake, reads and records the request and never answers
  Trickle, // answers a head, then the body 4 bytes a second
  Endless, // answers a head, then a body that never ends, as fast as the client reads it
  Raw,     // reads the request, sends the bytes given to set_raw_reply as they are and closes
};

struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class FakeVendor {
 public:
  explicit FakeVendor(const Pki& pki, std::uint16_t port = 0);
  ~FakeVendor();
  FakeVendor(const FakeVendor&) = delete;
  FakeVendor& operator=(const FakeVendor&) = delete;

  std::uint16_t port() const;
  std::string base_url() const;      // https://127.0.0.1:<port>/api
  std::string manifest_url() const;  // https://127.0.0.1:<port>/version.json

  void add_user(const std::string& email, const std::string& password, const std::string& name);
  void publish(const std::string& version, const std::string& download_url, const std::string& notes);
  void unpublish();
  void set_mode(VendorMode mode);
  // Mode Raw with these bytes as every reply: a head cut off, interim heads, bytes that are not
  // HTTP. The connection is closed in order after them (TLS close_notify, then TCP).
  void set_raw_reply(const std::string& bytes);
  // Speaks TLS 1.2 at the most from the next connection on (set it before them: the TLS settings
  // are not locked against handshakes under way).
  void limit_to_tls12();
  // The identity that the browser sign-in pages hand back.
  void set_oauth_identity(const std::string& email, const std::string& name);
  // A fixed reply for a path (query ignored), whatever the method and body.
  void override_reply(const std::string& path, int status, const std::string& body);
  void clear_overrides();
  std::vector<RecordedRequest> requests() const;
  // Connections that a silent mode holds open now: accepted (Mute) or past the handshake (Silent,
  // Stall). A client that gives up or the vendor's end releases them.
  std::size_t held() const;

  // One scripting line; false when it is not understood. Commands:
  //   user <email> <password> <name...>
  //   publish <version> <download_url> <notes...>
  //   unpublish
  //   mode normal|mute|silent|stall|trickle|endless
  //   oauth <email> <name...>
  //   override <path> <status> <body...>
  //   clear-overrides
  bool apply(std::string_view line);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Plays the browser of a browser sign-in: GET of the start URL on the fake vendor over HTTPS
// (verified against the CA), then the redirect's callback on the loopback listener. Returns what
// the listener answered (empty when the redirect or the connection failed).
std::string follow_sign_in(const std::string& start_url, const Pki& pki);

// One plain HTTP request on 127.0.0.1:port; everything the server sends back until it closes.
std::string loopback_request(std::uint16_t port, const std::string& bytes);

}  // namespace kvtest
