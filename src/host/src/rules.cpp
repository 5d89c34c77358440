/*
 * Pure string rules the host applies to the web view: which addresses belong to the app, how a
 * content path becomes an app address, and which links may go to the default browser. For the
 * command bridge, parse_bridge_message turns the page's JSON into a BridgeMessage.
 * foreign_page_refusal then decides from the page's address whether the bridge answers at all,
 * naming the command through host_operation_for. reply_ok and reply_error build the JSON reply the
 * page receives.
 */
#include "app/host/rules.hpp"

#include <nlohmann/json.hpp>

#include "kavranel/core/ascii.hpp"
#include "kavranel/core/json.hpp"

namespace app::host {

bool is_app_uri(std::string_view uri) {
  constexpr std::string_view prefix = "tamrok://app";
  if (uri.substr(0, prefix.size()) != prefix) return false;
  if (uri.size() == prefix.size()) return true;
  const char next = uri[prefix.size()];
  return next == '/' || next == '?' || next == '#';
}

std::string content_uri(std::string_view content_path) {
  while (!content_path.empty() && content_path.front() == '/') content_path.remove_prefix(1);
  // Leading slashes are dropped first, so "", "/" and "//index.html" all yield kAppRootUri
  // unchanged.
  if (content_path.empty() || content_path == "index.html") return std::string(kAppRootUri);
  return std::string(kAppRootUri) + std::string(content_path);
}

bool is_external_link(std::string_view uri) {
  for (unsigned char c : uri) {
    // A control byte, space or DEL anywhere refuses the link before any scheme is checked.
    if (c <= 0x20 || c == 0x7f) return false;
  }
  std::string_view rest;
  if (kavranel::ascii::istarts_with(uri, "https://")) {
    rest = uri.substr(8);
  } else if (kavranel::ascii::istarts_with(uri, "http://")) {
    rest = uri.substr(7);
  } else {
    for (std::string_view scheme : {std::string_view("mailto:"), std::string_view("tel:")}) {
      // mailto: and tel: need at least one character after the scheme; the bare scheme is refused.
      if (kavranel::ascii::istarts_with(uri, scheme)) return uri.size() > scheme.size();
    }
    return false;
  }
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  const std::size_t at = authority.rfind('@');
  const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  return !host.empty() && host.front() != ':';
}

std::optional<std::string> foreign_page_refusal(std::string_view page_uri,
                                                const kavranel::Result<BridgeMessage>& message) {
  if (is_app_uri(page_uri)) return std::nullopt;
  if (!message) return std::string("the command bridge answers only the app's own pages");
  std::string called = host_operation_for(message->cmd);
  if (called.empty()) called = message->cmd;
  return "the command bridge answers " + called + " only for the app's own pages";
}

std::string reply_ok(std::string_view value_json) {
  std::string out = "{\"ok\":true,\"value\":";
  out.append(value_json.empty() ? std::string_view("null") : value_json);
  out.push_back('}');
  return out;
}

std::string reply_error(std::string_view message) {
  std::string out = "{\"ok\":false,\"error\":";
  kavranel::json::append_string(out, message);
  out.push_back('}');
  return out;
}

kavranel::Result<BridgeMessage> parse_bridge_message(std::string_view json) {
  using kavranel::unexpected;
  nlohmann::json msg = nlohmann::json::parse(json, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) return unexpected("the message is not a JSON object");
  const auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string()) return unexpected("the message has no command name");
  BridgeMessage out;
  out.cmd = cmd->get<std::string>();
  const auto args = msg.find("args");
  // A missing or null args becomes an empty object, so callers can always read args as an object.
  if (args == msg.end() || args->is_null()) {
    out.args = nlohmann::json::object();
  } else if (args->is_object()) {
    out.args = std::move(*args);
  } else {
    return unexpected("the arguments of " + out.cmd + " are not a JSON object");
  }
  return out;
}

std::string host_operation_for(std::string_view cmd) {
  if (cmd == "open_url") return "shell|open";
  if (cmd.find('|') != std::string_view::npos) return std::string(cmd);
  return {};
}

}  // namespace app::host
