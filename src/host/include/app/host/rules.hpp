#pragma once
// The host's rules that need no window: which addresses belong to the app, which links may go to
// the default browser, the bridge's message and reply framing, and how a page's call names a
// host operation.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kavranel/core/result.hpp"

namespace app::host {

// The app's own scheme: the embedded interface is served at tamrok://app/.
inline constexpr std::string_view kAppScheme = "tamrok";
inline constexpr std::string_view kAppAuthority = "app";
inline constexpr std::string_view kAppRootUri = "tamrok://app/";

// The interface's base colour (its darkest surface, the page background). The view and the window
// are painted with it from the first frame, so that no white window shows before the page paints.
inline constexpr std::string_view kInterfaceBaseColour = "#06080d";

// True for an address of the app's own origin: "tamrok://app" followed by nothing, "/", "?" or
// "#". Anything else (another host, user info, a port, another scheme) is not the app's.
bool is_app_uri(std::string_view uri);

// The address the window opens for its content path; the entry page is the root, so that the
// interface's client-side router starts at "/".
std::string content_uri(std::string_view content_path);

// An address that may be handed to the default browser: http and https with a host, or mailto
// and tel with something after the colon, with no blank or control character.
bool is_external_link(std::string_view uri);
inline constexpr std::string_view kNotExternalLink = "only http, https, mailto and tel addresses are opened";


// The reply texts the page's promise resolves with.
std::string reply_ok(std::string_view value_json);
std::string reply_error(std::string_view message);

struct BridgeMessage {
  std::string cmd;
  nlohmann::json args;  // a JSON object; empty when the page sent none
};

// Reads {cmd, args} as posted by the page; the error text otherwise.
kavranel::Result<BridgeMessage> parse_bridge_message(std::string_view json);

// The host operation a call names ("window|title"); "open_url" is the shell's URL opening
// "shell|open". Empty for the application's own commands.
std::string host_operation_for(std::string_view cmd);

// The refusal of a call from a page that is not the app's own, naming what the page called (the
// host operation, or the application's command) when its message says; nullopt for the app's own
// pages.
std::optional<std::string> foreign_page_refusal(std::string_view page_uri,
                                                const kavranel::Result<BridgeMessage>& message);

}  // namespace app::host
