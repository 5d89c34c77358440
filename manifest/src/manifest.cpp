/*
 * Parses the two text constants that need structure, the version and the development server
 * address, and assembles the AppContext from the program's constants, the drawn images and the
 * permission set. Both parsers are strict and return nullopt rather than guess, and
 * build_app_context turns either failure into an error Result, its only way to fail. Apart from
 * the one window, the tray icon, the build paths and the packaging icons, every manifest record
 * keeps its declared defaults.
 */
#include "app/manifest/manifest.hpp"

#include <charconv>

namespace app {

namespace {

bool parse_number(std::string_view s, std::uint64_t& out) {
  // Digits only, with no leading zero ("0" passes, "01" fails); from_chars refuses signs and
  // values past 64 bits, and the whole text must be consumed, so "1x" fails.
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

// Dot-separated parts, each non-empty and made of ASCII letters, digits and '-': "rc.1" passes,
// while "rc..1", "rc." and "" fail.
bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (std::size_t start = 0;;) {
    const std::size_t dot = s.find('.', start);
    const std::string_view part = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (part.empty()) return false;
    for (char c : part) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::string SemanticVersion::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  // The build part is cut at the first '+' before the pre-release is sought, so a '-' inside it is
  // not a pre-release: "1.2.3-rc.1+b-7" gives build "b-7" and pre "rc.1".
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    v.build = std::string(text.substr(plus + 1));
    if (!identifier_chars(v.build)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(text.substr(dash + 1));
    if (!identifier_chars(v.pre)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const std::size_t d1 = text.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  const std::size_t d2 = text.find('.', d1 + 1);
  if (d2 == std::string_view::npos || text.find('.', d2 + 1) != std::string_view::npos) return std::nullopt;
  if (!parse_number(text.substr(0, d1), v.major) || !parse_number(text.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
      !parse_number(text.substr(d2 + 1), v.patch)) {
    return std::nullopt;
  }
  return v;
}

std::optional<Url> parse_url(std::string_view text) {
  const std::size_t sep = text.find("://");
  // Text must precede "://", and the scheme may hold only lower-case letters, digits, '+', '-' and
  // '.'.
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  Url u;
  u.scheme = std::string(text.substr(0, sep));
  for (char c : u.scheme) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return std::nullopt;
  }
  std::string_view rest = text.substr(sep + 3);
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  u.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  // The last ':' splits off the port, which must be 1 to 65535 with no leading zero; without one,
  // http gets 80, https 443 and any other scheme 0.
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    std::uint64_t port = 0;
    if (!parse_number(authority.substr(colon + 1), port) || port == 0 || port > 65535) return std::nullopt;
    u.port = static_cast<std::uint16_t>(port);
    authority = authority.substr(0, colon);
  } else if (u.scheme == "http") {
    u.port = 80;
  } else if (u.scheme == "https") {
    u.port = 443;
  }
  // An empty host, or one holding '@' or a space, is refused.
  if (authority.empty() || authority.find_first_of("@ ") != std::string_view::npos) return std::nullopt;
  u.host = std::string(authority);
  return u;
}

// Linear scan for an exact label; null when no window has it.
const WindowSpec* AppManifest::window(std::string_view label) const {
  for (const WindowSpec& w : windows) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

Result<AppContext> build_app_context(EmbeddedAssets assets) {
  AppManifest m;
  m.product_name = std::string(kProductName);
  m.version = std::string(kVersionText);
  m.identifier = std::string(kIdentifier);

  WindowSpec w;
  w.label = std::string(kMainWindowLabel);
  w.url = std::string(kEntryPage);
  w.title = std::string(kProductName);
  w.inner_size = {1280.0, 820.0};
  w.min_inner_size = LogicalSize{900.0, 600.0};
  m.windows.push_back(std::move(w));

  m.security = SecuritySpec{};
  TraySpec tray;
  tray.icon_path = std::string(kTrayImageFile);
  tray.tooltip = std::string(kProductName);
  m.tray = std::move(tray);
  m.app_flags = AppFlags{};

  // Both parses run before the context is assembled, so an error never comes with a partly built
  // context.
  auto dev_url = parse_url(kDevServerUrl);
  if (!dev_url) return unexpected("the development server address does not parse");
  m.build.dev_url = std::move(*dev_url);
  m.build.frontend_dist = std::string(kFrontendDist);

  m.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                       "icons/icon.ico"};

  ProductInfo product;
  product.name = std::string(kProductName);
  auto version = parse_semantic_version(kVersionText);
  if (!version) return unexpected("the application version does not parse");
  product.version = std::move(*version);
  product.authors = std::string(kAuthors);
  product.description = std::string(kDescription);
  product.package_name = std::string(kPackageName);

  AppContext ctx;
  ctx.access_policy = build_access_policy();
  ctx.manifest = std::move(m);
  ctx.product = std::move(product);
  // These images point into constant program data, so their spans stay valid wherever the context
  // is moved.
  ctx.window_icon = window_icon_image();
  ctx.tray_image = tray_icon_image();
  ctx.assets = assets;
  return ctx;
}

}  // namespace app
