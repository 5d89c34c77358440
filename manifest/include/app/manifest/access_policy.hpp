#pragma once
// The window permission set: which host operations the page of a window may call.
//
// A host operation is named "<area>|<operation>" ("window|title", "shell|open"); a name without
// the "|" part is one of the application's own commands, which this set never refuses (they go
// on to the command dispatcher). The set grants one capability: to the window "main", for local
// content (pages of the app's own scheme), the default sets of the nine core areas, the
// notification plug-in's default set and the shell plug-in's URL opening: 105 operations.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class OriginKind { Local, Remote };

struct ContentOrigin {
  OriginKind kind = OriginKind::Local;
  std::string url_pattern;  // remote origins only
};

struct AccessRule {
  ContentOrigin content_origin;
  std::vector<std::string> window_patterns;   // globs over the calling window's label
  std::vector<std::string> webview_patterns;  // globs over the calling web view's label
  std::optional<std::uint64_t> scope_ref;
};

struct ScopeValues {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// Who calls: the labels of the calling window and web view and where the page came from.
struct Caller {
  std::string_view window_label;
  std::string_view webview_label;
  OriginKind origin = OriginKind::Local;
  std::string_view url;  // the page's address (remote origins are matched against it)
};

struct AccessDecision {
  enum class Kind { OwnCommand, Allowed, Refused };
  Kind kind = Kind::Refused;
  std::vector<const AccessRule*> rules;  // the rules that apply (Allowed)
  std::string error;                     // names the operation (Refused)
};

// The area of an operation name ("window" for "window|title"); empty for an own command.
std::string_view operation_area(std::string_view name);

// Glob match of a label ('*' any run, '?' one character, no other syntax); case-sensitive.
bool label_matches(std::string_view pattern, std::string_view label);

struct AccessPolicy {
  std::map<std::string, std::vector<AccessRule>, std::less<>> allow_table;
  std::map<std::string, std::vector<AccessRule>, std::less<>> deny_table;
  std::map<std::uint64_t, ScopeValues> operation_scopes;
  std::map<std::string, ScopeValues, std::less<>> shared_scopes;
  bool check_own_commands = false;

  AccessDecision check(std::string_view name, const Caller& caller) const;
};

// The granted areas and their operations, in the order of each area's default set.
struct GrantedArea {
  std::string_view area;
  std::span<const std::string_view> operations;
};
std::span<const GrantedArea> granted_areas();

// Builds the policy from the constant grant above.
AccessPolicy build_access_policy();

}  // namespace app
