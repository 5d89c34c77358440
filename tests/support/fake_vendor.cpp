/*
 * Runs a TLS HTTP server on loopback that plays the vendor's service for tests: signup and login,
 * OAuth start redirects, a version manifest, path overrides, and modes that misbehave on purpose.
 * The constructor binds the port and starts an accept thread, and each accepted connection gets a
 * worker thread running serve. serve snapshots the mode and either holds the connection, writes
 * raw bytes, streams without end, or parses a request and answers through route. Setters, route
 * and requests() share state under mu, while the thread list and open descriptors sit under
 * threads_mu. The destructor sets stopping, shuts every socket down and joins all threads.
 */
#include "fake_vendor.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <nlohmann/json.hpp>

namespace kvtest {
namespace fs = std::filesystem;
using asio::ip::tcp;

// Returns the paths straight away when "ready" exists. Otherwise it builds the set in a
// per-process work folder and renames it into place, so a reader never sees a half-written set.
Pki make_pki(const fs::path& dir) {
  Pki pki{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
  // The command chain touches "ready" last, so its presence means all three files were written.
  if (fs::exists(dir / "ready")) return pki;
  fs::create_directories(dir.parent_path());
  // The process id in the name keeps two processes that build at once out of each other's work
  // folder.
  const fs::path work = dir.string() + ".tmp-" + std::to_string(::getpid());
  fs::remove_all(work);
  fs::create_directories(work);
  {
    std::ofstream ext(work / "server.ext");
    ext << "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
           "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n";
  }
  const std::string w = work.string();
  // This makes a self-signed P-256 CA, then a server key and CSR, and has the CA sign the CSR with
  // server.ext. Because the steps are joined by &&, "ready" is never touched after any failed
  // step.
  const std::string cmd =
      "cd '" + w + "' && "
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
      "-days 7 -subj '/CN=Tamrok Vostrel test CA' -addext basicConstraints=critical,CA:TRUE "
      "-addext keyUsage=critical,keyCertSign,cRLSign && "
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
      "-subj '/CN=127.0.0.1' && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 7 "
      "-extfile server.ext && touch ready";
  // All openssl output goes to openssl.log in the work folder, which the exception message names.
  const std::string quiet = "(" + cmd + ") >'" + w + "/openssl.log' 2>&1";
  if (std::system(quiet.c_str()) != 0) throw std::runtime_error("openssl failed; see " + w + "/openssl.log");
  std::error_code ec;
  fs::rename(work, dir, ec);
  if (ec) fs::remove_all(work);  // another process made its set first: use that one
  // Checked again after the rename because either this process's set or another's must now be in
  // place.
  if (!fs::exists(dir / "ready")) throw std::runtime_error("no certificates in " + dir.string());
  return pki;
}

namespace {

struct User {
  std::string password;
  std::string name;
};

// A non-empty location adds a Location header; route sets one only for its 302 redirects.
struct Reply {
  int status = 200;
  std::string body;
  std::string location;
};

// Any status not listed gets the generic reason "Status".
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
  }
}

// Keeps letters, digits and -_.~@ and writes every other byte as %XX in upper-case hex. For
// example "a b" becomes "a%20b".
std::string percent_encode(std::string_view s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '@') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Email and name are added only when their pointers are non-null, so failure replies carry just
// success and message.
std::string auth_reply(bool success, const std::string& message, const std::string* email, const std::string* name) {
  nlohmann::json j = {{"success", success}, {"message", message}};
  if (email) j["email"] = *email;
  if (name) j["name"] = *name;
  return j.dump();
}

}  // namespace

// io is only used to construct sockets; every operation is a blocking call, so the context is
// never run.
struct FakeVendor::Impl {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;

  // mu guards every field from users to log, and is mutable so requests() can lock it from a const
  // method.
  mutable std::mutex mu;
  std::map<std::string, User> users;
  std::optional<nlohmann::json> manifest;
  VendorMode mode = VendorMode::Normal;
  std::string raw_reply;
  std::string oauth_email = "octo@example.com";
  std::string oauth_name = "Octo Cat";
  // Maps a query-free path to a status and body; an override wins over every built-in route, for
  // any method.
  std::map<std::string, std::pair<int, std::string>> overrides;
  std::vector<RecordedRequest> log;

  std::atomic<bool> stopping{false};
  // The number of connections currently inside hold_silently, read through held().
  std::atomic<std::size_t> held{0};
  std::thread acceptor_thread;
  std::mutex threads_mu;
  std::vector<std::thread> workers;
  // Native descriptors of live connections, kept so the destructor can shut them down and unblock
  // workers stuck in reads or writes.
  std::vector<int> open_fds;

  // Logs every routed request first, then strips the query. Auth routes match by suffix, so a
  // prefix such as base_url's /api still reaches them.
  Reply route(const RecordedRequest& r) {
    std::lock_guard lock(mu);
    log.push_back(r);
    const std::string path = r.target.substr(0, r.target.find('?'));
    if (auto it = overrides.find(path); it != overrides.end()) return Reply{it->second.first, it->second.second, {}};
    auto ends = [&](std::string_view s) { return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0; };
    if (r.method == "POST" && (ends("/auth/signup") || ends("/auth/login"))) {
      // Parsing with exceptions off turns invalid JSON into a discarded value; that value is not
      // an object, so it gets 400.
      const auto body = nlohmann::json::parse(r.body, nullptr, false);
      if (!body.is_object() || !body.contains("email") || !body.contains("password") || !body["email"].is_string() ||
          !body["password"].is_string())
        return Reply{400, auth_reply(false, "Malformed request", nullptr, nullptr), {}};
      const std::string email = body["email"];
      const std::string password = body["password"];
      // A duplicate email gets 409 and leaves the stored user as it was; name is optional and
      // defaults to empty.
      if (ends("/auth/signup")) {
        if (users.count(email)) return Reply{409, auth_reply(false, "Email already registered", nullptr, nullptr), {}};
        const std::string name = body.value("name", "");
        users[email] = User{password, name};
        return Reply{200, auth_reply(true, "Account created", &email, &name), {}};
      }
      // An unknown email and a wrong password get the same 401 reply.
      const auto it = users.find(email);
      if (it == users.end() || it->second.password != password)
        return Reply{401, auth_reply(false, "Invalid email or password", nullptr, nullptr), {}};
      return Reply{200, auth_reply(true, "Welcome back", &email, &it->second.name), {}};
    }
    if (r.method == "GET" && (ends("/auth/google") || ends("/auth/github"))) {
      const auto q = r.target.find("callback_port=");
      if (q == std::string::npos) return Reply{400, "missing callback_port", {}};
      // Takes the text after "callback_port=" (14 characters) up to the next '&'. With no '&', the
      // npos-based count runs to the end. For example "?callback_port=5123&x=1" gives "5123".
      const std::string port_text = r.target.substr(q + 14, r.target.find('&', q) - q - 14);
      const std::string provider = ends("/auth/google") ? "google" : "github";
      return Reply{302, "", "http://127.0.0.1:" + port_text + "/callback?email=" + percent_encode(oauth_email) +
                                "&name=" + percent_encode(oauth_name) + "&provider=" + provider};
    }
    // Only the exact path matches here, unlike the suffix-matched auth routes; with nothing
    // published the answer is 404.
    if (r.method == "GET" && path == "/version.json") {
      if (!manifest) return Reply{404, R"({"error":"not published"})", {}};
      return Reply{200, manifest->dump(), {}};
    }
    return Reply{404, R"({"error":"not found"})", {}};
  }

  // Reads until the blank line that ends the head and gives up once the head passes 64 KiB. It
  // takes the method and target from the first line and stores headers with lower-case names and
  // leading spaces trimmed, so a repeated header keeps its last value. It then reads until the
  // body reaches Content-Length.
  template <class Stream>
  static bool read_request(Stream& s, RecordedRequest& r) {
    std::string data;
    char buf[4096];
    std::size_t head_end = std::string::npos;
    asio::error_code ec;
    while (head_end == std::string::npos) {
      const std::size_t n = s.read_some(asio::buffer(buf), ec);
      if (ec) return false;
      data.append(buf, n);
      head_end = data.find("\r\n\r\n");
      // The size is checked after appending, so a final read can run up to 4096 bytes past the
      // limit before false is returned.
      if (data.size() > 65536) return false;
    }
    std::istringstream head(data.substr(0, head_end));
    std::string line;
    std::getline(head, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream rl(line);
    rl >> r.method >> r.target;
    std::size_t length = 0;
    while (std::getline(head, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      if (name == "content-length") length = std::stoul(value);
      r.headers[name] = value;
    }
    // Bytes read past the head in the same chunk are the start of the body.
    r.body = data.substr(head_end + 4);
    while (r.body.size() < length) {
      const std::size_t n = s.read_some(asio::buffer(buf), ec);
      if (ec) return false;
      r.body.append(buf, n);
    }
    return true;
  }

  // Counts a connection as held while it lives.
  struct Hold {
    std::atomic<std::size_t>& n;
    explicit Hold(std::atomic<std::size_t>& count) : n(count) { ++n; }
    ~Hold() { --n; }
  };

  // Reads and drops whatever the client sends until it gives up (or the vendor ends), so that the
  // connection is closed by the client and never reset by this end.
  template <class Stream>
  void hold_silently(Stream& s) {
    // Held connections are counted for their whole life, so a test can wait on held() to see that
    // a client is parked.
    const Hold hold(held);
    char buf[4096];
    asio::error_code ec;
    while (!ec && !stopping) s.read_some(asio::buffer(buf), ec);
  }

  // The mode and raw bytes are copied under mu at the start, so a set_mode during a connection
  // changes only later connections.
  void serve(tcp::socket sock) {
    VendorMode m;
    std::string raw;
    {
      std::lock_guard lock(mu);
      m = mode;
      raw = raw_reply;
    }
    asio::error_code ec;
    // Mute holds before the TLS handshake, so the client's handshake never completes.
    if (m == VendorMode::Mute) {
      hold_silently(sock);
      return;
    }
    asio::ssl::stream<tcp::socket> tls_stream(std::move(sock), tls);
    tls_stream.handshake(asio::ssl::stream_base::server, ec);
    // A failed handshake, such as a client rejecting the certificate, ends the connection without
    // logging anything.
    if (ec) return;
    // Silent completes the handshake but never reads the request.
    if (m == VendorMode::Silent) {
      hold_silently(tls_stream);
      return;
    }
    RecordedRequest r;
    if (!read_request(tls_stream, r)) return;
    // These modes bypass route, so they record the request themselves to keep requests() complete.
    if (m == VendorMode::Stall || m == VendorMode::Raw) {
      {
        std::lock_guard lock(mu);
        log.push_back(r);
      }
      if (m == VendorMode::Stall) {
        hold_silently(tls_stream);
        return;
      }
      // The bytes go out exactly as given, followed by a TLS close; the socket closes when the
      // stream leaves scope.
      asio::write(tls_stream, asio::buffer(raw), ec);
      tls_stream.shutdown(ec);
      return;
    }
    if (m == VendorMode::Trickle || m == VendorMode::Endless) {
      {
        std::lock_guard lock(mu);
        log.push_back(r);
      }
      // Trickle promises 100000 bytes but sends 4 about once a second, so a full reply would take
      // 25000 s. Endless has no length and is closed-delimited, sending 64 KiB chunks with no
      // pause, so the reply grows without limit.
      const std::string head = m == VendorMode::Trickle
                                   ? "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n"
                                   : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
      asio::write(tls_stream, asio::buffer(head), ec);
      const std::string chunk(m == VendorMode::Trickle ? 4 : 65536, ' ');
      // The loop ends when a write fails because the client left, or when the vendor stops; each
      // sleep step also checks stopping.
      while (!ec && !stopping) {
        asio::write(tls_stream, asio::buffer(chunk), ec);
        if (m == VendorMode::Trickle)
          for (int i = 0; i < 10 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return;
    }
    const Reply rep = route(r);
    // Every routed reply carries an exact Content-Length and Connection: close, so the client can
    // tell where it ends in either way.
    std::string out = "HTTP/1.1 " + std::to_string(rep.status) + " " + reason(rep.status) + "\r\n";
    if (!rep.location.empty()) out += "Location: " + rep.location + "\r\n";
    out += "Content-Type: application/json\r\nContent-Length: " + std::to_string(rep.body.size()) +
           "\r\nConnection: close\r\n\r\n" + rep.body;
    asio::write(tls_stream, asio::buffer(out), ec);
    tls_stream.shutdown(ec);
  }

  // Blocking accept; errors are retried unless stopping is set. The destructor's shutdown of the
  // acceptor makes accept fail and the loop return.
  void accept_loop() {
    while (!stopping) {
      asio::error_code ec;
      tcp::socket sock(io);
      acceptor.accept(sock, ec);
      if (ec) {
        if (stopping) return;
        continue;
      }
      // The descriptor is recorded under threads_mu before the worker can run and is erased by the
      // worker when serve ends. fd is copied out because sock is moved into the lambda.
      std::lock_guard lock(threads_mu);
      open_fds.push_back(sock.native_handle());
      const int fd = sock.native_handle();
      workers.emplace_back([this, fd, s = std::move(sock)]() mutable {
        serve(std::move(s));
        std::lock_guard done(threads_mu);
        std::erase(open_fds, fd);
      });
    }
  }
};

// Loads the server certificate and key, then binds loopback. A port of 0 lets the system choose,
// and local_endpoint reads back the port actually bound.
FakeVendor::FakeVendor(const Pki& pki, std::uint16_t port) : impl_(std::make_unique<Impl>()) {
  impl_->tls.use_certificate_chain_file(pki.cert_file.string());
  impl_->tls.use_private_key_file(pki.key_file.string(), asio::ssl::context::pem);
  const tcp::endpoint ep(asio::ip::address_v4::loopback(), port);
  impl_->acceptor.open(ep.protocol());
  // Allows a fixed port to be bound again while an earlier socket on it lingers in TIME_WAIT.
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(ep);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  // The accept thread starts last, after everything it uses is in place.
  impl_->acceptor_thread = std::thread([this] { impl_->accept_loop(); });
}

// The order matters. stopping is set first. Shutting the acceptor breaks the blocking accept, and
// joining that thread means no new workers appear. Shutting each open connection makes blocked
// reads and writes fail. Workers are joined outside threads_mu because each one takes that lock to
// erase its descriptor as it finishes.
FakeVendor::~FakeVendor() {
  impl_->stopping = true;
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
  impl_->acceptor_thread.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(impl_->threads_mu);
    for (int fd : impl_->open_fds) ::shutdown(fd, SHUT_RDWR);
    workers = std::move(impl_->workers);
  }
  for (auto& t : workers) t.join();
}

std::uint16_t FakeVendor::port() const { return impl_->port; }
// Appends /api; route still finds the auth endpoints because they match by suffix.
std::string FakeVendor::base_url() const { return "https://127.0.0.1:" + std::to_string(impl_->port) + "/api"; }
std::string FakeVendor::manifest_url() const {
  return "https://127.0.0.1:" + std::to_string(impl_->port) + "/version.json";
}

void FakeVendor::add_user(const std::string& email, const std::string& password, const std::string& name) {
  std::lock_guard lock(impl_->mu);
  impl_->users[email] = User{password, name};
}

// Replaces any earlier manifest; route serialises it with dump on each request.
void FakeVendor::publish(const std::string& version, const std::string& download_url, const std::string& notes) {
  std::lock_guard lock(impl_->mu);
  impl_->manifest = nlohmann::json{{"version", version}, {"download_url", download_url}, {"release_notes", notes}};
}

void FakeVendor::unpublish() {
  std::lock_guard lock(impl_->mu);
  impl_->manifest.reset();
}

void FakeVendor::set_mode(VendorMode mode) {
  std::lock_guard lock(impl_->mu);
  impl_->mode = mode;
}

// The mode is set with the bytes, so Raw mode always has the bytes it sends.
void FakeVendor::set_raw_reply(const std::string& bytes) {
  std::lock_guard lock(impl_->mu);
  impl_->mode = VendorMode::Raw;
  impl_->raw_reply = bytes;
}

// Only handshakes after the call are affected, since each connection reads the context when it
// handshakes.
void FakeVendor::limit_to_tls12() {
  SSL_CTX_set_max_proto_version(impl_->tls.native_handle(), TLS1_2_VERSION);
}

void FakeVendor::set_oauth_identity(const std::string& email, const std::string& name) {
  std::lock_guard lock(impl_->mu);
  impl_->oauth_email = email;
  impl_->oauth_name = name;
}

void FakeVendor::override_reply(const std::string& path, int status, const std::string& body) {
  std::lock_guard lock(impl_->mu);
  impl_->overrides[path] = {status, body};
}

void FakeVendor::clear_overrides() {
  std::lock_guard lock(impl_->mu);
  impl_->overrides.clear();
}

// An atomic read, so no lock is taken.
std::size_t FakeVendor::held() const { return impl_->held; }

// Returns a copy made under the lock, so the caller may read it while workers keep logging.
std::vector<RecordedRequest> FakeVendor::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->log;
}

bool FakeVendor::apply(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string cmd;
  in >> cmd;
  auto rest = [&] {
    std::string r;
    std::getline(in, r);
    while (!r.empty() && r.front() == ' ') r.erase(0, 1);
    return r;
  };
  if (cmd == "user") {
    std::string email, password;
    if (!(in >> email >> password)) return false;
    add_user(email, password, rest());
  } else if (cmd == "publish") {
    std::string version, url;
    if (!(in >> version >> url)) return false;
    publish(version, url, rest());
  } else if (cmd == "unpublish") {
    unpublish();
  } else if (cmd == "mode") {
    // Raw mode has no word here; only set_raw_reply enters it.
    std::string m;
    in >> m;
    if (m == "normal") set_mode(VendorMode::Normal);
    else if (m == "mute") set_mode(VendorMode::Mute);
    else if (m == "silent") set_mode(VendorMode::Silent);
    else if (m == "stall") set_mode(VendorMode::Stall);
    else if (m == "trickle") set_mode(VendorMode::Trickle);
    else if (m == "endless") set_mode(VendorMode::Endless);
    else return false;
  } else if (cmd == "oauth") {
    std::string email;
    if (!(in >> email)) return false;
    set_oauth_identity(email, rest());
  } else if (cmd == "override") {
    std::string path;
    int status = 0;
    // For example "override /version.json 500 oops" makes that path answer 500 with body "oops".
    if (!(in >> path >> status)) return false;
    override_reply(path, status, rest());
  } else if (cmd == "clear-overrides") {
    clear_overrides();
  } else {
    return false;
  }
  return true;
}

// Plain TCP with no TLS: it sends the bytes and reads until an error, end of stream included, then
// returns everything read. A failed connect gives an empty string.
std::string loopback_request(std::uint16_t port, const std::string& bytes) {
  asio::io_context io;
  tcp::socket sock(io);
  asio::error_code ec;
  sock.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  if (ec) return {};
  asio::write(sock, asio::buffer(bytes), ec);
  std::string out;
  char buf[2048];
  for (;;) {
    const std::size_t n = sock.read_some(asio::buffer(buf), ec);
    out.append(buf, n);
    if (ec) break;
  }
  return out;
}

std::string follow_sign_in(const std::string& start_url, const Pki& pki) {
  // https://127.0.0.1:<port><target>
  const std::string prefix = "https://127.0.0.1:";
  if (start_url.rfind(prefix, 0) != 0) return {};
  const auto slash = start_url.find('/', prefix.size());
  const auto port = static_cast<std::uint16_t>(std::stoi(start_url.substr(prefix.size(), slash - prefix.size())));
  const std::string target = start_url.substr(slash);

  asio::io_context io;
  asio::ssl::context ctx(asio::ssl::context::tls_client);
  ctx.load_verify_file(pki.ca_file.string());
  ctx.set_verify_mode(asio::ssl::verify_peer);
  asio::ssl::stream<tcp::socket> s(io, ctx);
  SSL_set_tlsext_host_name(s.native_handle(), "127.0.0.1");
  s.set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
  asio::error_code ec;
  s.lowest_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  if (!ec) s.handshake(asio::ssl::stream_base::client, ec);
  if (ec) return {};
  const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\n\r\n";
  asio::write(s, asio::buffer(req), ec);
  std::string reply;
  char buf[2048];
  for (;;) {
    const std::size_t n = s.read_some(asio::buffer(buf), ec);
    reply.append(buf, n);
    if (ec) break;
  }
  // 12 is the length of "\r\nLocation: ", spelled as serve writes it; another letter case would
  // not be found.
  const auto at = reply.find("\r\nLocation: ");
  if (at == std::string::npos) return {};
  // The search for the closing "\r\n" starts at at+2 so the line break before the header is
  // skipped.
  const std::string location = reply.substr(at + 12, reply.find("\r\n", at + 2) - at - 12);
  const std::string loop = "http://127.0.0.1:";
  if (location.rfind(loop, 0) != 0) return {};
  const auto lslash = location.find('/', loop.size());
  const auto cb_port = static_cast<std::uint16_t>(std::stoi(location.substr(loop.size(), lslash - loop.size())));
  // There is no Connection: close here, so the read in loopback_request ends only when the
  // callback server closes the connection.
  return loopback_request(cb_port, "GET " + location.substr(lslash) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                       std::to_string(cb_port) + "\r\nSec-Fetch-Dest: document\r\n\r\n");
}

}  // namespace kvtest
