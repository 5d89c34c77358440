/*
 * Holds the constant grant as per-area lists of operation names and turns it into an allow table
 * keyed "area|operation", with each entry one rule for local content in a window labelled "main".
 * check lets own commands (names with no '|') through unless check_own_commands is set. Otherwise
 * it refuses on any applicable deny rule, and allows only when at least one allow rule applies,
 * returning those rules. A rule applies when the origin kinds agree, a remote caller's URL matches
 * the rule's pattern, and some web view or window pattern matches the caller's label.
 * label_matches is the glob test behind all of these.
 */
#include "app/manifest/access_policy.hpp"

#include <array>

namespace app {

namespace {

using namespace std::string_view_literals;

// Operation names without their area; build_access_policy joins each with the area kGranted pairs
// it with, so "version" here becomes the key "app|version".
constexpr std::array kApp = {"version"sv, "name"sv, "host_version"sv, "identifier"sv,
                             "bundle_type"sv, "register_listener"sv, "remove_listener"sv};
constexpr std::array kEvent = {"listen"sv, "unlisten"sv, "emit"sv, "emit_to"sv};
constexpr std::array kImage = {"new"sv, "from_bytes"sv, "from_path"sv, "rgba"sv, "size"sv};
constexpr std::array kMenu = {
    "new"sv,         "append"sv,          "prepend"sv,         "insert"sv,
    "remove"sv,      "remove_at"sv,       "items"sv,           "get"sv,
    "popup"sv,       "create_default"sv,  "set_as_app_menu"sv, "set_as_window_menu"sv,
    "text"sv,        "set_text"sv,        "is_enabled"sv,      "set_enabled"sv,
    "set_accelerator"sv, "set_as_windows_menu_for_nsapp"sv, "set_as_help_menu_for_nsapp"sv,
    "is_checked"sv,  "set_checked"sv,     "set_icon"sv};
constexpr std::array kPath = {"resolve_directory"sv, "resolve"sv, "normalize"sv, "join"sv,
                              "dirname"sv,           "extname"sv, "basename"sv,  "is_absolute"sv};
constexpr std::array kResources = {"close"sv};
constexpr std::array kTray = {"new"sv,        "get_by_id"sv,         "remove_by_id"sv,
                              "set_icon"sv,   "set_menu"sv,          "set_tooltip"sv,
                              "set_title"sv,  "set_visible"sv,       "set_temp_dir_path"sv,
                              "set_icon_as_template"sv, "set_show_menu_on_left_click"sv};
constexpr std::array kWebview = {"get_all_webviews"sv, "webview_position"sv, "webview_size"sv,
                                 "internal_toggle_devtools"sv};
constexpr std::array kWindow = {
    "get_all_windows"sv, "scale_factor"sv,     "inner_position"sv,     "outer_position"sv,
    "inner_size"sv,      "outer_size"sv,       "is_fullscreen"sv,      "is_minimized"sv,
    "is_maximized"sv,    "is_focused"sv,       "is_decorated"sv,       "is_resizable"sv,
    "is_maximizable"sv,  "is_minimizable"sv,   "is_closable"sv,        "is_visible"sv,
    "is_enabled"sv,      "title"sv,            "current_monitor"sv,    "primary_monitor"sv,
    "monitor_from_point"sv, "available_monitors"sv, "cursor_position"sv, "theme"sv,
    "is_always_on_top"sv, "internal_toggle_maximize"sv};
constexpr std::array kNotification = {
    "is_permission_granted"sv, "request_permission"sv, "notify"sv,         "register_action_types"sv,
    "register_listener"sv,     "cancel"sv,             "get_pending"sv,    "remove_active"sv,
    "get_active"sv,            "check_permissions"sv,  "show"sv,           "batch"sv,
    "list_channels"sv,         "delete_channel"sv,     "create_channel"sv, "permission_state"sv};
constexpr std::array kShell = {"open"sv};

// The core areas in the order of the core's default set, then the two plug-ins.
constexpr std::array kGranted = {
    GrantedArea{"path", kPath},       GrantedArea{"event", kEvent},
    GrantedArea{"window", kWindow},   GrantedArea{"webview", kWebview},
    GrantedArea{"app", kApp},         GrantedArea{"image", kImage},
    GrantedArea{"resources", kResources}, GrantedArea{"menu", kMenu},
    GrantedArea{"tray", kTray},       GrantedArea{"notification", kNotification},
    GrantedArea{"shell", kShell},
};

}  // namespace

// The span views a namespace-scope constexpr array, so it stays valid for the whole run.
std::span<const GrantedArea> granted_areas() { return kGranted; }

std::string_view operation_area(std::string_view name) {
  // Splits at the first '|' only: "shell|open" gives "shell", and a name with no '|' gives an
  // empty area.
  const std::size_t bar = name.find('|');
  return bar == std::string_view::npos ? std::string_view{} : name.substr(0, bar);
}

// Trace "ma*" against "main": 'm' and 'a' match, '*' records star=2 and mark=2, then each
// following label character fails against the pattern's end, so the star absorbs one more of them
// per step until the label is used up; p ends at the pattern's end, so it matches.
bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative glob with one backtrack point for the last '*'.
  std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == label[l])) {
      ++p;
      ++l;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remember the star and where in the label it began; first try letting it match nothing.
      star = p++;
      mark = l;
    } else if (star != std::string_view::npos) {
      // Mismatch after a star: the star swallows one more label character and the pattern resumes
      // just after it.
      p = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // An empty label matches only an empty pattern or one made wholly of stars.
  return p == pattern.size();
}

namespace {

// Web view patterns are tried before window patterns but either kind suffices; a rule with no
// patterns never applies.
bool rule_applies(const AccessRule& rule, const Caller& caller) {
  // Origin kinds must agree, so a local-only rule never serves a remote page.
  if (rule.content_origin.kind != caller.origin) return false;
  if (rule.content_origin.kind == OriginKind::Remote &&
      !label_matches(rule.content_origin.url_pattern, caller.url)) {
    return false;
  }
  for (const auto& p : rule.webview_patterns) {
    if (label_matches(p, caller.webview_label)) return true;
  }
  for (const auto& p : rule.window_patterns) {
    if (label_matches(p, caller.window_label)) return true;
  }
  return false;
}

}  // namespace

AccessDecision AccessPolicy::check(std::string_view name, const Caller& caller) const {
  AccessDecision d;
  // With check_own_commands set, own commands are looked up like any other name and are refused
  // unless a rule lists them.
  if (operation_area(name).empty() && !check_own_commands) {
    d.kind = AccessDecision::Kind::OwnCommand;
    return d;
  }
  const std::string refused = "the operation " + std::string(name) + " is not allowed for this window";
  // Deny wins: one applicable deny rule refuses even when allow rules would also apply, and rules
  // stays empty.
  if (auto it = deny_table.find(name); it != deny_table.end()) {
    for (const AccessRule& r : it->second) {
      if (rule_applies(r, caller)) {
        d.error = refused;
        return d;
      }
    }
  }
  if (auto it = allow_table.find(name); it != allow_table.end()) {
    for (const AccessRule& r : it->second) {
      // Pointers into allow_table's vectors; they stay valid only while the policy itself is
      // neither changed nor destroyed.
      if (rule_applies(r, caller)) d.rules.push_back(&r);
    }
  }
  // A name absent from allow_table and a name whose rules all fail to apply get the same refusal.
  if (d.rules.empty()) {
    d.error = refused;
    return d;
  }
  d.kind = AccessDecision::Kind::Allowed;
  return d;
}

// Deny table and scope maps stay empty and check_own_commands stays false; the pattern "main" has
// no wildcards, so "window|title" passes only for local content in a window labelled exactly
// "main".
AccessPolicy build_access_policy() {
  AccessPolicy policy;
  for (const GrantedArea& area : kGranted) {
    for (std::string_view op : area.operations) {
      AccessRule rule;
      rule.content_origin.kind = OriginKind::Local;
      rule.window_patterns = {"main"};
      std::string key;
      key.reserve(area.area.size() + 1 + op.size());
      key.append(area.area).append("|").append(op);
      policy.allow_table[std::move(key)].push_back(std::move(rule));
    }
  }
  return policy;
}

}  // namespace app
