#pragma once
// The domain's enumerations and their texts: each value's text is its name, looked up in a table
// indexed by the value. A value outside its table has the fallback text, never a read past it.

#include <array>
#include <cstdint>
#include <string_view>

namespace kavranel::ai {

template <class E, std::size_t N>
constexpr std::string_view name_of(const std::array<std::string_view, N>& names, E value,
                                   std::string_view fallback) {
  const auto i = static_cast<std::size_t>(value);
  return i < N ? names[i] : fallback;
}

enum class AgentActionKind : std::uint8_t {
  FileRead, FileWrite, FileDelete, FileMove, FileRename, FilePermissionChange, FileCreate,
  DirectoryCreate, DirectoryList, CommandExec, ShellSpawn, ProcessSpawn, ProcessKill, ScriptExecute,
  SudoExec, CronModify, HttpRequest, HttpsRequest, WebSocketConnect, NetworkConnect, DnsLookup,
  SshConnect, FtpTransfer, ApiCall, DatabaseQuery, DatabaseWrite, GraphqlQuery, AppInteraction,
  BrowserNavigate, BrowserFormFill, BrowserDownload, ClipboardRead, ClipboardWrite, ScreenCapture,
  ScreenOcr, MessageSend, EmailSend, EmailRead, SlackPost, DiscordPost, GitCommit, GitPush,
  GitCheckout, GitClone, CodeModify, RegistryModify, EnvironmentRead, EnvironmentWrite,
  PermissionChange, PackageInstall, CertificateAccess, LlmApiCall, ToolUse, MemoryWrite, MemoryRead,
};

inline constexpr std::array<std::string_view, 55> kAgentActionKindNames{
    "FileRead", "FileWrite", "FileDelete", "FileMove", "FileRename", "FilePermissionChange", "FileCreate",
    "DirectoryCreate", "DirectoryList", "CommandExec", "ShellSpawn", "ProcessSpawn", "ProcessKill",
    "ScriptExecute", "SudoExec", "CronModify", "HttpRequest", "HttpsRequest", "WebSocketConnect",
    "NetworkConnect", "DnsLookup", "SshConnect", "FtpTransfer", "ApiCall", "DatabaseQuery",
    "DatabaseWrite", "GraphqlQuery", "AppInteraction", "BrowserNavigate", "BrowserFormFill",
    "BrowserDownload", "ClipboardRead", "ClipboardWrite", "ScreenCapture", "ScreenOcr", "MessageSend",
    "EmailSend", "EmailRead", "SlackPost", "DiscordPost", "GitCommit", "GitPush", "GitCheckout",
    "GitClone", "CodeModify", "RegistryModify", "EnvironmentRead", "EnvironmentWrite",
    "PermissionChange", "PackageInstall", "CertificateAccess", "LlmApiCall", "ToolUse", "MemoryWrite",
    "MemoryRead",
};

// A kind outside the vocabulary has no name: its text is empty.
constexpr std::string_view kind_name(AgentActionKind k) { return name_of(kAgentActionKindNames, k, ""); }

enum class NetworkProtocol : std::uint8_t {
  Http, Https, WebSocket, Wss, Tcp, Udp, Ssh, Ftp, Sftp, Dns, Smtp, Grpc, Unknown,
};

inline constexpr std::array<std::string_view, 13> kNetworkProtocolNames{
    "Http", "Https", "WebSocket", "Wss", "Tcp", "Udp", "Ssh", "Ftp", "Sftp", "Dns", "Smtp", "Grpc", "Unknown",
};

// A value outside the table reads as the protocol's own "Unknown".
constexpr std::string_view protocol_name(NetworkProtocol p) { return name_of(kNetworkProtocolNames, p, "Unknown"); }

enum class ClipboardContentType : std::uint8_t { PlainText, RichText, Html, Image, File, Url, Code, Binary };

inline constexpr std::array<std::string_view, 8> kClipboardContentTypeNames{
    "PlainText", "RichText", "Html", "Image", "File", "Url", "Code", "Binary",
};

// A value outside the table has no name: its text is empty.
constexpr std::string_view content_type_name(ClipboardContentType t) {
  return name_of(kClipboardContentTypeNames, t, "");
}

}  // namespace kavranel::ai
