/*
 * Sends sign-up and sign-in requests to the account service and turns the answer into an
 * AuthResult. Both public entry points pack their arguments into a Call and hand it to run. run
 * normalizes the address, builds the body with signup_body or login_body, posts it through the
 * given transport and reads the reply with parse_server_auth_response. Only a reply with success
 * true changes the store: the user record is upserted first and the session opened second, and
 * each save can fail on its own. Every result carries store.auth_state() as it stands after the
 * attempt.
 */
#include "app/auth/account_client.hpp"

#include <tuple>

#include "app/text/json_read.hpp"
#include "app/text/text.hpp"
#include "kavranel/core/json.hpp"

namespace app {
namespace {

enum class Kind { Signup, Login };

struct Call {
  Kind kind;
  std::string email;  // as given
  std::string password;
  std::string name;  // signup: as given
  std::optional<std::string> company;
};

// A transport error, an unreadable reply or a refusal by the service returns before the store is
// touched, so the state in the result is the one that was already current.
AuthResult run(UserStore& store, const Call& c, const HttpTransport& transport) {
  // The address is trimmed and lower-cased before it goes into the body, so " A@B " is sent as
  // "a@b". The password is sent as given.
  const std::string email = to_lower_unicode(trim_unicode(c.email));
  const std::string name = trim_unicode(c.name);
  HttpRequest req;
  req.method = "POST";
  req.content_type = "application/json";
  req.url = store.api_base() + (c.kind == Kind::Signup ? "/auth/signup" : "/auth/login");
  req.body = c.kind == Kind::Signup ? signup_body(email, c.password, name, c.company) : login_body(email, c.password);

  const HttpResult out = transport(req);
  // Only NoReply counts as an unreachable server. Every other transport error is reported as a bad
  // reply, followed by the transport's own text.
  if (!out)
    return AuthResult{false,
                      (out.error().kind == HttpError::Kind::NoReply ? "Cannot reach server: " : "Invalid server response: ") +
                          out.error().text,
                      store.auth_state()};
  const auto reply = parse_server_auth_response(out->body);
  if (!reply) return AuthResult{false, "Invalid server response: " + reply.error(), store.auth_state()};
  if (!reply->success) return AuthResult{false, reply->message, store.auth_state()};

  // The address in the reply becomes the store key. The normalized address that was sent is used
  // only when the reply leaves email out or sets it to null.
  const std::string account_email = reply->email.value_or(email);
  // Blanks alone are no address: no account may be keyed by one.
  if (trim_unicode(account_email).empty())
    return AuthResult{false, "Invalid server response: the account has no e-mail address", store.auth_state()};
  // A name in the reply wins. Otherwise sign-up keeps the trimmed name it was given, and login
  // passes an empty name, which upsert_server_user treats as leaving an existing name unchanged.
  const std::string account_name = reply->name ? *reply->name : (c.kind == Kind::Signup ? name : std::string());
  // Only sign-up passes a company, so a login never sets one on a new record.
  const auto cached = store.upsert_server_user(account_email, account_name, c.kind == Kind::Signup ? c.company : std::nullopt);
  if (!cached)
    return AuthResult{false, save_failure(c.kind == Kind::Signup ? "account" : "sign-in", cached.error()),
                      store.auth_state()};
  // The cached profile mirrors the account at the service, which exists now: it stays, and the
  // reply names what did fail.
  const auto opened = store.start_session(account_email);
  if (!opened)
    return AuthResult{false,
                      c.kind == Kind::Signup ? "The account was created, but " + save_failure("session", opened.error(), false)
                                             : save_failure("session", opened.error()),
                      store.auth_state()};
  return AuthResult{true, c.kind == Kind::Signup ? "Account created successfully" : "Logged in successfully",
                    store.auth_state()};
}

}  // namespace

// The reply is read strictly against its four known keys. A duplicate key gets its own sentence,
// and every other read fault gets one shared sentence.
Result<ServerAuthResponse> parse_server_auth_response(std::string_view body) {
  // The descriptions follow "Invalid server response: " on the page: plain words, no field names.
  auto r = read_json_strict(body, 1, {"success", "message", "email", "name"});
  if (!r)
    return unexpected(r.error().duplicate.empty() ? "the reply could not be read" : "the reply gives the same detail twice");
  if (!r->is_object()) return unexpected("the reply is not in the expected form");
  ServerAuthResponse out;
  const auto& j = *r;
  const auto s = j.find("success");
  // A missing or non-boolean success rejects the whole reply, and so does a missing or non-string
  // message.
  if (s == j.end() || !s->is_boolean()) return unexpected("the reply does not say whether the request succeeded");
  out.success = s->get<bool>();
  const auto m = j.find("message");
  if (m == j.end()) return unexpected("the reply has no message");
  if (!m->is_string()) return unexpected("the message in the reply is not text");
  out.message = m->get<std::string>();
  // email and name may be absent or null, which leaves the optional empty. Any other non-string
  // value rejects the reply with that field's sentence.
  for (auto [key, field, what] : {std::tuple{"email", &out.email, "the e-mail address in the reply is not text"},
                                  std::tuple{"name", &out.name, "the name in the reply is not text"}}) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) continue;
    if (!it->is_string()) return unexpected(what);
    *field = it->get<std::string>();
  }
  return out;
}

// Keys come out in ascending order: company, email, name, password. company is written only when
// it is given and not blank after trimming, so a company of "  " yields a body with just the other
// three keys.
std::string signup_body(std::string_view email, std::string_view password, std::string_view name,
                        const std::optional<std::string>& company) {
  kavranel::json::Writer w;
  w.begin_object();
  if (company) {
    std::string c = trim_unicode(*company);
    if (!c.empty()) w.member("company", c);
  }
  w.member("email", email).member("name", name).member("password", password);
  w.end_object();
  return std::move(w).str();
}

std::string login_body(std::string_view email, std::string_view password) {
  kavranel::json::Writer w;
  w.begin_object().member("email", email).member("password", password).end_object();
  return std::move(w).str();
}

AuthResult signup(UserStore& store, std::string_view email, std::string_view password, std::string_view name,
                  const std::optional<std::string>& company, const HttpTransport& transport) {
  return run(store, Call{Kind::Signup, std::string(email), std::string(password), std::string(name), company}, transport);
}

// A login carries an empty name and no company, and run never reads either of them for a login
// body.
AuthResult login(UserStore& store, std::string_view email, std::string_view password, const HttpTransport& transport) {
  return run(store, Call{Kind::Login, std::string(email), std::string(password), {}, std::nullopt}, transport);
}

}  // namespace app
