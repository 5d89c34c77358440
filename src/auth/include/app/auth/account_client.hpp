#pragma once
// Sign-up and sign-in with e-mail address and password through the vendor account service. The
// service decides; on success the user is cached in the store and a new session is opened.

#include <optional>
#include <string>
#include <string_view>

#include "app/auth/store.hpp"
#include "app/http/http.hpp"
#include "kavranel/core/result.hpp"

namespace app {

struct ServerAuthResponse {
  bool success = false;
  std::string message;
  std::optional<std::string> email;
  std::optional<std::string> name;
};

// Strict reading of the service's reply body: the reply, or a description of what is wrong with it.
kavranel::Result<ServerAuthResponse> parse_server_auth_response(std::string_view body);

// The request bodies: compact JSON with the keys in ascending byte order.
std::string signup_body(std::string_view email, std::string_view password, std::string_view name,
                        const std::optional<std::string>& company);
std::string login_body(std::string_view email, std::string_view password);

AuthResult signup(UserStore& store, std::string_view email, std::string_view password, std::string_view name,
                  const std::optional<std::string>& company, const HttpTransport& transport);
AuthResult login(UserStore& store, std::string_view email, std::string_view password, const HttpTransport& transport);

}  // namespace app
