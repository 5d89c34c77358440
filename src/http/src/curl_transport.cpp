// The HTTPS module: libcurl over OpenSSL. Loaded by the transport at its first request
// (http.cpp), so that libcurl and the TLS libraries it pulls in are mapped only once a request
// is made.

#include <filesystem>
#include <mutex>
#include <string_view>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "https_module.hpp"

namespace app {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// True when `dir` holds certificates under their subject-hash names ("5ad8a5d6.0"), as
// c_rehash and update-ca-certificates lay them out.
bool holds_hashed_certificates(const char* dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() == 10 && name.compare(8, 2, ".0") == 0 &&
        name.find_first_not_of("0123456789abcdef") == 8)
      return true;
  }
  return false;
}

// The system's trust anchors are the same two places curl looks at by default: its CA bundle and
// its CA directory. Where the directory is laid out by subject hash it alone is used: a
// verification then reads the one or two CA certificates it needs, where the bundle would be
// parsed whole (some hundred certificates) into a fresh store at every call, a burst of memory
// that each worker thread's heap kept. Decided once per run.
void use_system_trust_anchors(CURL* h) {
  static const bool directory_alone = [h] {
    char* path = nullptr;
    return curl_easy_getinfo(h, CURLINFO_CAPATH, &path) == CURLE_OK && path && holds_hashed_certificates(path);
  }();
  if (directory_alone) curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
}

struct Transfer {
  CURL* handle = nullptr;
  std::string body;
  // The reply's head has arrived whole: a status line that is not 1xx and the header fields up to
  // the empty line after them. An interim head (100 Continue) is not the reply's: the next one is.
  bool head_complete = false;
  bool in_head = false;  // lines of a head have arrived, and not yet the empty line that ends it
  std::size_t head_bytes = 0;   // the bytes of the head lines curl handed over, interim heads included
  std::size_t reply_bytes = 0;  // the bytes of the reply that the secure connection brought, at most
  std::size_t record_length = 0;  // of the TLS record being read
  bool too_large = false;
  std::size_t max_bytes = 0;
  const std::string* extra_ca = nullptr;
  const std::atomic<bool>* cancel = nullptr;
};

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->body.size() + size * n > t->max_bytes) {
    t->too_large = true;
    return 0;  // curl ends the transfer with a write error
  }
  t->body.append(data, size * n);
  return size * n;
}

bool cancelled(const Transfer& t) { return t.cancel && t.cancel->load(); }

// Called by curl while a transfer runs, connecting included.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return cancelled(*static_cast<Transfer*>(user)) ? 1 : 0;
}

// How long a transfer that waits on a silent server waits before it looks at its cancel flag
// again. curl's own loop (curl_easy_perform) looks only once a second; quitting must not wait that.
constexpr int kCancelLookMs = 50;

// Runs the transfer to its end or until it is cancelled; the transfer's result.
CURLcode run_transfer(CURL* h, const Transfer& t) {
  if (cancelled(t)) return CURLE_ABORTED_BY_CALLBACK;  // a call no longer wanted sends nothing
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  CURLcode rc = CURLE_OK;
  if (curl_multi_add_handle(multi, h) != CURLM_OK) rc = CURLE_FAILED_INIT;
  for (int running = 1; rc == CURLE_OK && running > 0;) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) rc = CURLE_FAILED_INIT;
    else if (running > 0 && cancelled(t)) rc = CURLE_ABORTED_BY_CALLBACK;
    else if (running > 0 && curl_multi_poll(multi, nullptr, 0, kCancelLookMs, nullptr) != CURLM_OK) rc = CURLE_FAILED_INIT;
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (rc == CURLE_OK && msg->msg == CURLMSG_DONE && msg->easy_handle == h) rc = msg->data.result;
  }
  curl_multi_remove_handle(multi, h);
  curl_multi_cleanup(multi);
  return rc;
}

// The secure connection to the server was set up: whatever failed after it is the server's doing.
bool connected(const Transfer& t) {
  curl_off_t at = 0;
  return curl_easy_getinfo(t.handle, CURLINFO_APPCONNECT_TIME_T, &at) == CURLE_OK && at > 0;
}

// The bytes that came before the reply's head was whole and that curl has not handed over as a
// line: the start of a head line that never ended, or one that it refused as too long.
std::size_t unread_head_bytes(const Transfer& t) {
  return t.reply_bytes > t.head_bytes ? t.reply_bytes - t.head_bytes : 0;
}

// curl refuses a head line of CURL_MAX_HTTP_HEADER bytes or more with its out-of-memory code, and
// heads longer than this in all with a receive error.
constexpr std::size_t kCurlMaxHeadBytes = 300 * 1024;

// curl gave up reading a head that passed its limits. The error codes alone are those of a real
// shortage of memory and of a broken connection: only the bytes that came tell them apart.
bool head_too_large(CURLcode rc, const Transfer& t) {
  if (t.head_complete) return false;
  if (rc == CURLE_OUT_OF_MEMORY) return unread_head_bytes(t) >= CURL_MAX_HTTP_HEADER;
  if (rc == CURLE_RECV_ERROR) return t.reply_bytes > kCurlMaxHeadBytes;
  return false;
}

// A short text for the person, who reads it after "Cannot reach server: " or "Invalid server
// response: ". curl's own wording names its internals, so it never reaches the page.
std::string describe(CURLcode rc, const Transfer& t, const HttpSettings& s) {
  if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED)
    return "the reply is larger than " + std::to_string(s.max_reply_bytes) + " bytes";
  if (head_too_large(rc, t)) return "the server's reply head is too large";
  if (rc == CURLE_OK || rc == CURLE_GOT_NOTHING) {
    // The connection ended before the reply's head was whole: inside a head, its lines or the
    // start of one, or before any byte of a head (or after whole interim ones only).
    return t.in_head || unread_head_bytes(t) > 0 ? "the server's reply was cut off"
                                                 : "the server closed the connection without a reply";
  }
  switch (rc) {
    case CURLE_ABORTED_BY_CALLBACK: return "the request was cancelled";
    case CURLE_OPERATION_TIMEDOUT: return "the server did not answer in time";
    case CURLE_COULDNT_RESOLVE_HOST: return "the server's name could not be found";
    case CURLE_COULDNT_CONNECT: return "the server refused the connection";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CACERT_BADFILE: return "the server's certificate is not trusted";
    case CURLE_SSL_CONNECT_ERROR: return "the secure connection could not be set up";
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Refused before connecting: the address is not https. Once connected, curl says the same of
      // a server that answers with bytes that are not HTTP.
      return connected(t) ? "the server's reply could not be understood" : "only https addresses are used";
    case CURLE_URL_MALFORMAT: return "the address is not valid";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return "the connection broke off";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return "the server's reply could not be understood";
    case CURLE_COULDNT_RESOLVE_PROXY: return "the proxy's name could not be found";
    case CURLE_OUT_OF_MEMORY: return "there is not enough memory";
    default: return "the request could not be completed";
  }
}

// curl hands over every head line by line, interim heads included, each ended by its empty line;
// the status of the head being read is curl's response code by then.
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * n);
  if (t->head_complete) return size * n;  // trailers
  t->head_bytes += line.size();
  const bool head_ends = line == "\r\n" || line == "\n";
  t->in_head = !head_ends;
  if (head_ends) {
    long status = 0;
    curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
    t->head_complete = status >= 200;
  }
  return size * n;
}

// The bytes that a TLS record of `length` bytes adds around what it carries, at least: the
// authentication tag (16 bytes with each suite OpenSSL offers by default), in TLS 1.3 also the
// byte of the inner content type, in TLS 1.2 the explicit nonce of AES-GCM and AES-CCM. What a
// record carries is therefore counted exactly without padding, and never counted short.
std::size_t record_overhead(const SSL* ssl) {
  if (SSL_version(ssl) >= TLS1_3_VERSION) return 17;
  const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl);
  if (cipher && SSL_CIPHER_is_aead(cipher) && SSL_CIPHER_get_cipher_nid(cipher) != NID_chacha20_poly1305) return 24;
  return 16;
}

// HTTP/2 frames its heads: its bytes are not head lines to set against those curl hands over.
bool speaks_http2(const SSL* ssl) {
  const unsigned char* protocol = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(ssl, &protocol, &length);
  return std::string_view(reinterpret_cast<const char*>(protocol), protocol ? length : 0) == "h2";
}

// OpenSSL's report of each TLS record read: the reply's bytes are those of the application-data
// records of HTTP/1. curl hands a head over only line by line, so this is where the bytes of a line
// that never ends, or that is too long for curl, are seen. In TLS 1.3 every record passes as
// application data on the wire; the type it really carries follows once it is decrypted.
void on_tls_message(int write_p, int, int content_type, const void* buf, std::size_t len, SSL* ssl, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const auto* bytes = static_cast<const unsigned char*>(buf);
  if (write_p || !t) return;
  if (content_type == SSL3_RT_HEADER && len >= 5) {
    t->record_length = static_cast<std::size_t>(bytes[3]) << 8 | bytes[4];
    if (bytes[0] != SSL3_RT_APPLICATION_DATA || SSL_version(ssl) >= TLS1_3_VERSION) return;
  } else if (content_type != SSL3_RT_INNER_CONTENT_TYPE || len < 1 || bytes[0] != SSL3_RT_APPLICATION_DATA) {
    return;
  }
  if (speaks_http2(ssl)) return;
  const std::size_t overhead = record_overhead(ssl);
  if (t->record_length > overhead) t->reply_bytes += t->record_length - overhead;
}

// Adds the extra CA file to the trust store that curl has already filled with the system's, and
// has OpenSSL report the records it reads.
CURLcode on_ssl_ctx(CURL*, void* ssl_ctx, void* user) {
  auto* t = static_cast<Transfer*>(user);
  SSL_CTX_set_msg_callback(static_cast<SSL_CTX*>(ssl_ctx), on_tls_message);
  SSL_CTX_set_msg_callback_arg(static_cast<SSL_CTX*>(ssl_ctx), t);
  if (!t->extra_ca || t->extra_ca->empty()) return CURLE_OK;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  if (X509_STORE_load_file(store, t->extra_ca->c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

HttpResult perform(const HttpSettings& s, const HttpRequest& req) {
  global_init();
  CURL* h = curl_easy_init();
  if (!h) return kavranel::unexpected(HttpError{HttpError::Kind::NoReply, "the request could not be prepared"});
  Transfer t;
  t.handle = h;
  t.extra_ca = &s.extra_ca_file;
  t.max_bytes = s.max_reply_bytes;
  t.cancel = req.cancel;
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  if (!req.content_type.empty()) headers = curl_slist_append(headers, ("Content-Type: " + req.content_type).c_str());
  headers = curl_slist_append(headers, "Expect:");

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  use_system_trust_anchors(h);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, on_ssl_ctx);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &t);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // A name still being looked up when the transfer ends is left to its resolver thread, never
  // waited for.
  curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.low_speed_time.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, s.low_speed_limit);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(s.total_timeout.count()));
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.max_reply_bytes));
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  // A proxy's answer to CONNECT is no head of the reply.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  if (req.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  } else if (req.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }

  const CURLcode rc = run_transfer(h, t);
  HttpResult out;
  if (rc != CURLE_OK || !t.head_complete) {
    // A reply announced larger than the cap is refused while its head is read: it is the reply's.
    const bool replied = t.head_complete || rc == CURLE_FILESIZE_EXCEEDED;
    out = kavranel::unexpected(HttpError{replied ? HttpError::Kind::Body : HttpError::Kind::NoReply, describe(rc, t, s)});
  } else {
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out->status);
    out->body = std::move(t.body);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  return out;
}

}  // namespace
}  // namespace app

extern "C" void tamrok_vostrel_https_perform(const app::HttpSettings& settings, const app::HttpRequest& request,
                                             app::HttpResult& result) {
  result = app::perform(settings, request);
}
