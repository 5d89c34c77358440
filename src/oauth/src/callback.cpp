// The loopback callback: request-head parsing, query decoding and the listener.
#include <algorithm>
#include <list>

#include <asio.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "app/oauth/oauth.hpp"
#include "app/text/text.hpp"

namespace app {
namespace {

// Only A to Z are folded, so bytes outside ASCII must match exactly; strings of different lengths
// never match.
bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return low(x) == low(y);
         });
}

// -1 marks a non-hex digit, which makes url_decode keep the '%' as it is.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strips only spaces and tabs, the blanks HTTP allows around a header value.
std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Rejects controls, the space, DEL, every byte of 0x80 or above and the separator characters. Any
// such byte in a header name makes parse_request_head refuse the whole head.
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
    // U8_NEXT sets c to a negative value on an ill-formed sequence; it is refused even though the
    // input is meant to be valid already.
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
    // Works on general categories. For example, U+200B (zero-width space) is a format character:
    // it is refused in the address but allowed in the name.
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

// Any value other than Google gives "github".
std::string_view provider_segment(OAuthProvider p) { return p == OAuthProvider::Google ? "google" : "github"; }

// Example: "%41b+c%2" gives "Ab c%2". The "%41" becomes 'A' and '+' becomes a blank, and the last
// '%' lacks two following characters, so it is copied as it is. "%zz" is copied unchanged too.
std::string url_decode(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '%' && i + 2 < value.size()) {
      const int hi = hex_value(value[i + 1]);
      const int lo = hex_value(value[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
      out += c;
    } else if (c == '+') {
      out += ' ';
    } else {
      out += c;
    }
  }
  // Escapes can produce bytes such as "%FF" that are not UTF-8. The whole value then becomes
  // empty, so an address like that counts as missing in check_callback.
  if (!is_valid_utf8(out)) return {};
  return out;
}

QueryMap parse_query(std::string_view query) {
  QueryMap map;
  std::size_t start = 0;
  // Using <= visits a last piece even after a trailing '&'; an empty query yields one empty piece
  // and an empty map. Example: "a=1&&b=%41&a=2&c" gives {a: "2", b: "A"}.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view piece = query.substr(start, end - start);
    if (const auto eq = piece.find('='); eq != std::string_view::npos)
      map[std::string(piece.substr(0, eq))] = url_decode(piece.substr(eq + 1));
    // When end is query.size(), start moves past it and the loop ends.
    start = end + 1;
  }
  return map;
}

const std::string_view kConfirmationPage =
    "<!DOCTYPE html><html><body style=\"background:#0a0a0f;color:#fff;font-family:system-ui;display:flex;"
    "align-items:center;justify-content:center;height:100vh;margin:0\">\n"
    "<div style=\"text-align:center\"><h1 style=\"color:#00e5ff\">&#10003; Signed In</h1><p style=\"color:#666\">"
    "You can close this tab and return to Tamrok Vostrel.</p></div>\n"
    "</body></html>";

// Content-Length counts the bytes of the page. Connection: close tells the browser not to reuse
// the socket, which the listener closes after writing.
std::string oauth_reply(std::string_view page) {
  std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: ";
  out += std::to_string(page.size());
  out += "\r\nConnection: close\r\n\r\n";
  out += page;
  return out;
}

std::string bad_request_reply() {
  static constexpr std::string_view page =
      "<!DOCTYPE html><html><body><p>This address only accepts the sign-in callback of Tamrok Vostrel.</p>"
      "</body></html>";
  std::string out = "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: ";
  out += std::to_string(page.size());
  out += "\r\nConnection: close\r\n\r\n";
  out += page;
  return out;
}

// Accepts the end of a head as either LF LF or LF CR LF. For "GET / HTTP/1.1\r\n\r\n" the '\n' at
// index 15 is followed by "\r\n", so the result is 18, the whole length.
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
    // Lines may end in CRLF or a bare LF; only one trailing CR is removed.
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
  // Runs of spaces or tabs separate the pieces, as in "GET /cb?x=1 HTTP/1.1". Any other count of
  // pieces, or a version not starting with "HTTP/", rejects the head.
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
  // Every later line must be "token:value". A blank line in the middle, a line without a colon or
  // a folded line that starts with a blank rejects the whole head. Repeated headers are kept in
  // order.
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

// "/cb?a=1?b=2" gives "a=1". "/cb?" gives an empty query rather than nullopt, so it passes the
// transport checks and is then refused for lack of an address.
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
    if (ascii_iequals(name, "Host")) {
      ++hosts;
      if (!ascii_iequals(value, "127.0.0.1" + with_port) && !ascii_iequals(value, "localhost" + with_port)) return out;
    } else if (ascii_iequals(name, "Sec-Fetch-Dest")) {
      // Sec-Fetch-Dest is optional, but each copy that is present must say "document".
      if (!ascii_iequals(value, "document")) return out;
    }
  }
  // No Host header, or more than one, is not a callback.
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
  // The name and provider are optional and stay empty when absent. The provider text is not
  // compared with anything here.
  if (auto it = q.find("name"); it != q.end()) r.name = it->second;
  if (auto it = q.find("provider"); it != q.end()) r.provider = it->second;
  if (!acceptable_text(r.email, true) || !acceptable_text(r.name, false)) return out;
  out.kind = CallbackCheck::Kind::Valid;
  out.result = std::move(r);
  return out;
}

// --- the listener ---------------------------------------------------------------------------

struct CallbackListener::Impl {
  // io always points at the context in use, whether given or owned.
  std::unique_ptr<asio::io_context> own_io;  // when no runtime is given: wait() runs it
  asio::io_context* io = nullptr;
  std::optional<asio::ip::tcp::acceptor> acceptor;
  std::uint16_t port = 0;
  bool ok = false;
};

CallbackListener::CallbackListener(asio::io_context* io) : impl_(std::make_unique<Impl>()) {
  if (io == nullptr) {
    impl_->own_io = std::make_unique<asio::io_context>();
    io = impl_->own_io.get();
  }
  impl_->io = io;
  impl_->acceptor.emplace(*io);
  asio::error_code ec;
  // Port 0 lets the system pick a free port on the loopback address only.
  const asio::ip::tcp::endpoint ep(asio::ip::address_v4::loopback(), 0);
  impl_->acceptor->open(ep.protocol(), ec);
  // Each step runs only after the previous one succeeded, so ec holds the first failure.
  if (!ec) impl_->acceptor->bind(ep, ec);
  if (!ec) impl_->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) {
    const auto local = impl_->acceptor->local_endpoint(ec);
    if (!ec) impl_->port = local.port();
  }
  // ok requires every step to succeed and a nonzero port.
  impl_->ok = !ec && impl_->port != 0;
}

CallbackListener::~CallbackListener() { close(); }

bool CallbackListener::ok() const { return impl_->ok; }
std::uint16_t CallbackListener::port() const { return impl_->port; }

void CallbackListener::close() {
  asio::error_code ec;
  // Closing the acceptor aborts a pending accept. A running Waiter then sees an error and
  // finishes, and a later async_wait finds the acceptor closed.
  if (impl_->acceptor) impl_->acceptor->close(ec);
}

namespace {

// The most connections held open at once; the oldest is dropped to admit a new one.
constexpr std::size_t kMaxConnections = 16;

struct Connection {
  // buf holds up to kMaxRequestHead bytes of the head, and used counts how many arrived. reply
  // keeps the bytes alive during async_write, and a non-empty reply tells the timer that an answer
  // is already under way.
  explicit Connection(asio::io_context& io) : socket(io), timer(io) {}
  asio::ip::tcp::socket socket;
  asio::steady_timer timer;
  std::array<char, kMaxRequestHead> buf{};
  std::size_t used = 0;
  std::string reply;
  bool closed = false;

  void close() {
    // Closing twice does nothing; cancelling the timer makes its handler see an error and return.
    if (closed) return;
    closed = true;
    asio::error_code ec;
    timer.cancel();
    socket.shutdown(asio::socket_base::shutdown_both, ec);
    socket.close(ec);
  }
};

// One wait: accepts connections, reads each head, answers it, until a callback decides the
// sign-in, the deadline passes or the wait is cancelled. Every handler runs on the io_context and
// holds the waiter; no thread waits.
struct Waiter : std::enable_shared_from_this<Waiter> {
  Waiter(asio::io_context& io_, asio::ip::tcp::acceptor& acceptor_, std::uint16_t port_,
         std::chrono::steady_clock::time_point deadline_, std::chrono::steady_clock::duration connection_limit_,
         const std::atomic<bool>* cancel_, CallbackListener::Done done_)
      : io(io_), acceptor(acceptor_), port(port_), deadline(deadline_), connection_limit(connection_limit_),
        cancel(cancel_), done(std::move(done_)) {}

  asio::io_context& io;
  asio::ip::tcp::acceptor& acceptor;
  std::uint16_t port;
  std::chrono::steady_clock::time_point deadline;
  std::chrono::steady_clock::duration connection_limit;
  const std::atomic<bool>* cancel;
  CallbackListener::Done done;
  // overall fires at the wait's deadline and ends it with nullopt.
  asio::steady_timer overall{io};
  asio::steady_timer watch{io};  // looks at the cancel flag
  std::list<std::shared_ptr<Connection>> connections;  // oldest first
  std::optional<CallbackResult> result;
  bool finished = false;
  // finished stops accepting and serving; completed makes sure done runs only once.
  bool completed = false;

  void start() {
    overall.expires_at(deadline);
    overall.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) self->finish();
    });
    watch_cancel();
    accept();
  }

  void watch_cancel() {
    if (!cancel || finished) return;
    // The flag is polled every 50 ms; with no flag, no polling happens.
    watch.expires_after(std::chrono::milliseconds(50));
    watch.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (ec || self->finished) return;
      if (self->cancel->load()) self->finish();
      else self->watch_cancel();
    });
  }

  // Ends the wait; `keep` is the connection still being answered (complete() follows its write).
  void stop(const Connection* keep) {
    // finished is set first, so handlers aborted by the cancels and closes below return at once.
    // The kept connection stays open so its reply can still be written.
    finished = true;
    asio::error_code ec;
    overall.cancel();
    watch.cancel();
    acceptor.cancel(ec);
    acceptor.close(ec);
    for (auto& c : connections)
      if (c.get() != keep) c->close();
  }

  // Serves the timeout, the cancel flag and accept failures. A decided callback has already set
  // finished through stop(), so reaching complete() here means result is still empty and done gets
  // nullopt.
  void finish() {
    if (finished) return;
    stop(nullptr);
    complete();
  }

  void complete() {
    if (completed) return;
    completed = true;
    // done is moved out before the call, so the callback's captures are released once it returns.
    auto d = std::move(done);
    if (d) d(std::move(result));
  }

  void accept() {
    if (finished) return;
    auto conn = std::make_shared<Connection>(io);
    acceptor.async_accept(conn->socket, [self = shared_from_this(), conn](const asio::error_code& ec) {
      if (self->finished) {
        conn->close();
        return;
      }
      if (ec) {
        self->finish();  // the listener itself failed
        return;
      }
      // Closed connections are dropped before counting. With 16 still open, a 17th closes and
      // removes the oldest, so the count stays at 16.
      std::erase_if(self->connections, [](const auto& c) { return c->closed; });
      // Idle connections never crowd out the real callback: the oldest one makes room.
      if (self->connections.size() >= kMaxConnections) {
        self->connections.front()->close();
        self->connections.pop_front();
      }
      self->connections.push_back(conn);
      self->serve(conn);
      // A new accept is armed right away, so several connections are served at once.
      self->accept();
    });
  }

  void serve(const std::shared_ptr<Connection>& conn) {
    // The per-connection timer never outlasts the whole wait. For example, with the deadline 3 s
    // away and a 10 s connection limit, it fires after 3 s.
    conn->timer.expires_at(std::min(deadline, std::chrono::steady_clock::now() + connection_limit));
    conn->timer.async_wait([conn](const asio::error_code& ec) {
      if (ec || conn->closed) return;
      if (conn->reply.empty()) {
        // The head did not arrive in time: one best-effort 400 page, then the connection goes.
        const std::string page = bad_request_reply();
        asio::error_code ignored;
        // Non-blocking mode keeps write_some from holding up the io_context; failures are ignored.
        conn->socket.non_blocking(true, ignored);
        conn->socket.write_some(asio::buffer(page), ignored);
      }
      conn->close();
    });
    read(conn);
  }

  void read(const std::shared_ptr<Connection>& conn) {
    // Each read appends after the bytes already held, into the room left in buf.
    conn->socket.async_read_some(
        asio::buffer(conn->buf.data() + conn->used, conn->buf.size() - conn->used),
        [self = shared_from_this(), conn](const asio::error_code& ec, std::size_t n) {
          if (ec || self->finished || conn->closed) {
            conn->close();
            return;
          }
          conn->used += n;
          const std::string_view bytes(conn->buf.data(), conn->used);
          const std::size_t end = find_head_end(bytes);
          if (end == std::string_view::npos) {
            // An incomplete head is read further while room remains; 8192 bytes with no end of
            // head gets the 400 page.
            if (conn->used < conn->buf.size()) self->read(conn);
            else self->answer(conn, bad_request_reply(), false);
            return;
          }
          CallbackCheck check;
          // A malformed head keeps the default NotCallback.
          if (auto head = parse_request_head(bytes.substr(0, end))) check = check_callback(*head, self->port);
          switch (check.kind) {
            case CallbackCheck::Kind::NotCallback:
              self->answer(conn, bad_request_reply(), false);
              return;
            case CallbackCheck::Kind::Refused:
              // The service's answer, and not a usable one: the sign-in fails now.
              self->stop(conn.get());
              self->answer(conn, bad_request_reply(), true);
              return;
            case CallbackCheck::Kind::Valid:
              // The sign-in goes on: no other connection is served from now on.
              self->result = std::move(check.result);
              self->stop(conn.get());
              self->answer(conn, oauth_reply(kConfirmationPage), true);
              return;
          }
        });
  }

  void answer(const std::shared_ptr<Connection>& conn, std::string reply, bool last) {
    conn->reply = std::move(reply);
    // When last is true, done runs only after this write ends, so the final page is sent before
    // the result is delivered.
    asio::async_write(conn->socket, asio::buffer(conn->reply),
                      [self = shared_from_this(), conn, last](const asio::error_code&, std::size_t) {
                        conn->close();  // a write failure is ignored: the outcome is decided already
                        if (last) self->complete();
                      });
  }
};

}  // namespace

void CallbackListener::async_wait(std::chrono::steady_clock::duration limit,
                                  std::chrono::steady_clock::duration connection_limit,
                                  const std::atomic<bool>* cancel, Done done) {
  // Posting done rather than calling it keeps the promise that it runs on the io_context.
  if (!impl_->ok || !impl_->acceptor->is_open()) {
    asio::post(*impl_->io, [done = std::move(done)] { done(std::nullopt); });
    return;
  }
  // The deadline counts from this call, not from when start() later runs.
  auto w = std::make_shared<Waiter>(*impl_->io, *impl_->acceptor, impl_->port,
                                    std::chrono::steady_clock::now() + limit, connection_limit, cancel, std::move(done));
  asio::post(*impl_->io, [w] { w->start(); });
}

std::optional<CallbackResult> CallbackListener::wait(std::chrono::steady_clock::duration limit,
                                                     std::chrono::steady_clock::duration connection_limit) {
  std::optional<CallbackResult> out;
  async_wait(limit, connection_limit, nullptr, [&out](std::optional<CallbackResult> r) { out = std::move(r); });
  if (impl_->own_io) {
    // A context whose run() has returned stays stopped until restart(), so a second wait needs it.
    impl_->own_io->restart();
    impl_->own_io->run();
  }
  return out;
}

}  // namespace app
