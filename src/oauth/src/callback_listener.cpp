// The loopback listener: binds once, serves connections on the io_context until a callback
// decides the sign-in, and answers each with the confirmation page or the 400 page.
#include <algorithm>
#include <list>

#include <asio.hpp>

#include "app/oauth/oauth.hpp"

namespace app {
namespace {

// The one framing of both replies: the status line, the page's type and length, and the close.
std::string html_reply(std::string_view status, std::string_view page) {
  // Content-Length counts the page's bytes, which is exactly what is appended after the blank
  // line: a 120-byte page gives "Content-Length: 120".
  std::string out = "HTTP/1.1 ";
  out += status;
  out += "\r\nContent-Type: text/html\r\nContent-Length: ";
  out += std::to_string(page.size());
  out += "\r\nConnection: close\r\n\r\n";
  out += page;
  return out;
}

}  // namespace

const std::string_view kConfirmationPage =
    "<!DOCTYPE html><html><body style=\"background:#0a0a0f;color:#fff;font-family:system-ui;display:flex;"
    "align-items:center;justify-content:center;height:100vh;margin:0\">\n"
    "<div style=\"text-align:center\"><h1 style=\"color:#00e5ff\">&#10003; Signed In</h1><p style=\"color:#666\">"
    "You can close this tab and return to Tamrok Vostrel.</p></div>\n"
    "</body></html>";

std::string oauth_reply(std::string_view page) { return html_reply("200 OK", page); }

// Used for every request that is not a usable callback: foreign requests, heads too long or too
// late, and refused callbacks.
std::string bad_request_reply() {
  static constexpr std::string_view page =
      "<!DOCTYPE html><html><body><p>This address only accepts the sign-in callback of Tamrok Vostrel.</p>"
      "</body></html>";
  return html_reply("400 Bad Request", page);
}

// own_io is set only when the constructor got no io_context; io then points at it, otherwise at
// the caller's.
struct CallbackListener::Impl {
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
  // Port 0 on the loopback address lets the system choose a free port, bound once here so port()
  // never changes for this listener.
  const asio::ip::tcp::endpoint ep(asio::ip::address_v4::loopback(), 0);
  impl_->acceptor->open(ep.protocol(), ec);
  // Each step runs only if the one before succeeded, so ec holds the first failure.
  if (!ec) impl_->acceptor->bind(ep, ec);
  if (!ec) impl_->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) {
    const auto local = impl_->acceptor->local_endpoint(ec);
    if (!ec) impl_->port = local.port();
  }
  // A port of 0 also counts as failure, since the start URL would name no reachable port.
  impl_->ok = !ec && impl_->port != 0;
}

CallbackListener::~CallbackListener() { close(); }

bool CallbackListener::ok() const { return impl_->ok; }
std::uint16_t CallbackListener::port() const { return impl_->port; }

// Closes only the acceptor; connections belong to a Waiter. A pending accept then completes with
// an error and ends that wait.
void CallbackListener::close() {
  asio::error_code ec;
  if (impl_->acceptor) impl_->acceptor->close(ec);
}

namespace {

// Caps the open connections of one wait; a seventeenth makes the oldest go.
constexpr std::size_t kMaxConnections = 16;

// reply lives in the connection because asio::buffer only refers to it: it must outlive the
// async_write. used counts the filled bytes of buf.
struct Connection {
  explicit Connection(asio::io_context& io) : socket(io), timer(io) {}
  asio::ip::tcp::socket socket;
  asio::steady_timer timer;
  std::array<char, kMaxRequestHead> buf{};
  std::size_t used = 0;
  std::string reply;
  bool closed = false;

  // The closed flag makes repeated calls harmless: failed reads and the timer call close() again
  // after stop() has.
  void close() {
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
  // May be null; then no polling happens.
  const std::atomic<bool>* cancel;
  // Called at most once, by complete().
  CallbackListener::Done done;
  asio::steady_timer overall{io};
  asio::steady_timer watch{io};  // looks at the cancel flag
  std::list<std::shared_ptr<Connection>> connections;  // oldest first
  // Set only for a valid callback; a deadline, cancel, accept failure or refused callback leaves
  // it empty, so done gets nullopt.
  std::optional<CallbackResult> result;
  // finished stops accepting and serving; completed records that done ran. A valid callback sets
  // the first at once but the second only after its reply is written.
  bool finished = false;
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
    // An atomic flag cannot wake the io_context, so it is polled every 50 ms until it is set or
    // the wait finishes.
    watch.expires_after(std::chrono::milliseconds(50));
    watch.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (ec || self->finished) return;
      if (self->cancel->load()) self->finish();
      else self->watch_cancel();
    });
  }

  // Ends the wait; `keep` is the connection still being answered (complete() follows its write).
  void stop(const Connection* keep) {
    finished = true;
    asio::error_code ec;
    overall.cancel();
    watch.cancel();
    // The pending accept completes with an error; its handler sees finished and only closes the
    // unused socket.
    acceptor.cancel(ec);
    acceptor.close(ec);
    for (auto& c : connections)
      if (c.get() != keep) c->close();
  }

  // Ends without waiting for any write, unlike the Refused and Valid paths.
  void finish() {
    if (finished) return;
    stop(nullptr);
    complete();
  }

  void complete() {
    if (completed) return;
    completed = true;
    // done is moved out before the call, so it cannot run twice even if complete() is reentered.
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
      std::erase_if(self->connections, [](const auto& c) { return c->closed; });
      // Idle connections never crowd out the real callback: the oldest one makes room.
      if (self->connections.size() >= kMaxConnections) {
        self->connections.front()->close();
        self->connections.pop_front();
      }
      self->connections.push_back(conn);
      self->serve(conn);
      // Only one accept is pending at a time: the next is armed only after this one is handled.
      self->accept();
    });
  }

  void serve(const std::shared_ptr<Connection>& conn) {
    // The earlier of the deadline and the per-connection limit: with a 5 s limit and 2 s left, the
    // timer fires in 2 s.
    conn->timer.expires_at(std::min(deadline, std::chrono::steady_clock::now() + connection_limit));
    // The handler holds only the connection, so a timer never keeps the Waiter alive.
    conn->timer.async_wait([conn](const asio::error_code& ec) {
      if (ec || conn->closed) return;
      if (conn->reply.empty()) {
        // The head did not arrive in time: one best-effort 400 page, then the connection goes.
        const std::string page = bad_request_reply();
        asio::error_code ignored;
        // Non-blocking, so a slow peer cannot stall the io_context; a partial write is accepted.
        conn->socket.non_blocking(true, ignored);
        conn->socket.write_some(asio::buffer(page), ignored);
      }
      // When a reply is already being written, the connection is closed anyway, which cuts the
      // write short.
      conn->close();
    });
    read(conn);
  }

  void read(const std::shared_ptr<Connection>& conn) {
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
            // A full buffer without a blank line gets the 400 page, so heads longer than
            // kMaxRequestHead are never parsed.
            if (conn->used < conn->buf.size()) self->read(conn);
            else self->answer(conn, bad_request_reply(), false);
            return;
          }
          CallbackCheck check;
          // An unparsable head leaves check default-constructed.
          if (auto head = parse_request_head(bytes.substr(0, end))) check = check_callback(*head, self->port);
          switch (check.kind) {
            // A stray request gets its 400 page, but the wait goes on.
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

  // done runs only after the write completes, whether or not it succeeded, so the page is on its
  // way before the caller closes the listener.
  void answer(const std::shared_ptr<Connection>& conn, std::string reply, bool last) {
    conn->reply = std::move(reply);
    asio::async_write(conn->socket, asio::buffer(conn->reply),
                      [self = shared_from_this(), conn, last](const asio::error_code&, std::size_t) {
                        conn->close();  // a write failure is ignored: the outcome is decided already
                        if (last) self->complete();
                      });
  }
};

}  // namespace

// done is never called from inside this function: even failure is posted to the io_context.
void CallbackListener::async_wait(std::chrono::steady_clock::duration limit,
                                  std::chrono::steady_clock::duration connection_limit,
                                  const std::atomic<bool>* cancel, Done done) {
  // The acceptor is closed by close() or by a previous wait's stop(), so a listener serves one
  // wait only.
  if (!impl_->ok || !impl_->acceptor->is_open()) {
    asio::post(*impl_->io, [done = std::move(done)] { done(std::nullopt); });
    return;
  }
  auto w = std::make_shared<Waiter>(*impl_->io, *impl_->acceptor, impl_->port,
                                    std::chrono::steady_clock::now() + limit, connection_limit, cancel, std::move(done));
  // The deadline is fixed at call time, not when start() runs. Handler captures keep the Waiter
  // alive.
  asio::post(*impl_->io, [w] { w->start(); });
}

std::optional<CallbackResult> CallbackListener::wait(std::chrono::steady_clock::duration limit,
                                                     std::chrono::steady_clock::duration connection_limit) {
  std::optional<CallbackResult> out;
  async_wait(limit, connection_limit, nullptr, [&out](std::optional<CallbackResult> r) { out = std::move(r); });
  if (impl_->own_io) {
    impl_->own_io->restart();
    // run() returns once no handler is left, including the final write, so out holds the outcome;
    // restart() allows run() after an earlier run returned.
    impl_->own_io->run();
  }
  return out;
}

}  // namespace app
