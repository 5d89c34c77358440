// The application manifest's constants, the built-in images and the window permission set.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/manifest/manifest.hpp"

namespace {

// build_app_context is given empty input, and value() assumes it succeeded, so each check below
// reads a fully built context.
TEST(Manifest, ContextHoldsTheProductAndTheWindowMain) {
  const app::AppContext ctx = app::build_app_context({}).value();
  EXPECT_EQ(ctx.manifest.product_name, "Tamrok Vostrel");
  EXPECT_EQ(ctx.manifest.version, "0.2.0");
  EXPECT_EQ(ctx.manifest.identifier, "com.tamrok.vostrel");
  // The parsed version prints back as the manifest's version text, and its fields hold the split
  // numbers, major 0 and minor 2.
  EXPECT_EQ(ctx.product.version.to_string(), "0.2.0");
  EXPECT_EQ(ctx.product.version.major, 0u);
  EXPECT_EQ(ctx.product.version.minor, 2u);
  EXPECT_EQ(ctx.product.description.size(), 53u);
  EXPECT_EQ(ctx.product.package_name, "tamrok-vostrel-desktop");

  // window() looks a window up by its label; the lookup of "Main" coming back null shows that
  // labels are matched case-sensitively.
  ASSERT_EQ(ctx.manifest.windows.size(), 1u);
  const app::WindowSpec* w = ctx.manifest.window("main");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ctx.manifest.window("Main"), nullptr);
  EXPECT_EQ(w->title, "Tamrok Vostrel");
  EXPECT_EQ(w->url, "index.html");
  EXPECT_EQ(w->inner_size.width, 1280.0);
  EXPECT_EQ(w->inner_size.height, 820.0);
  // min_inner_size is optional, so ASSERT ends the test before the two dereferences below if it is
  // absent.
  ASSERT_TRUE(w->min_inner_size.has_value());
  EXPECT_EQ(w->min_inner_size->width, 900.0);
  EXPECT_EQ(w->min_inner_size->height, 600.0);
  // What the host makes of the window: shown and focused at start, decorated, resizable, on the
  // taskbar and not kept above other windows.
  EXPECT_TRUE(w->visible && w->focus && w->decorations && w->resizable);
  EXPECT_FALSE(w->skip_taskbar || w->always_on_top);

  // The tray is optional too and is checked the same way before its fields are read.
  ASSERT_TRUE(ctx.manifest.tray.has_value());
  EXPECT_EQ(ctx.manifest.tray->tooltip, "Tamrok Vostrel");
  EXPECT_EQ(ctx.manifest.tray->icon_path, "icons/32x32.png");
  EXPECT_EQ(ctx.manifest.build.dev_url.port, 5173);
  EXPECT_EQ(ctx.manifest.packaging.icons.size(), 5u);
}

// Each image is 4 bytes per pixel in row-major order, with alpha at byte 3; at() gives the start
// of pixel (x, y), for example (2 * 16 + 1) * 4 = 132 for pixel (1, 2) of the 16-wide icon.
TEST(Manifest, EmblemImagesAreRoundWithTransparentCorners) {
  for (const app::RgbaImage& img : {app::window_icon_image(), app::tray_icon_image()}) {
    ASSERT_EQ(img.pixels.size(), std::size_t{img.width} * img.height * 4);
    auto at = [&](std::uint32_t x, std::uint32_t y) { return img.pixels.data() + (y * img.width + x) * 4; };
    // The width also serves as the height for the corners and the centre, so both images are taken
    // to be square.
    const std::uint32_t n = img.width;
    for (auto [x, y] : {std::pair{0u, 0u}, {n - 1, 0u}, {0u, n - 1}, {n - 1, n - 1}}) EXPECT_EQ(at(x, y)[3], 0);
    // Inside the disc near its edge: opaque dark navy.
    const std::uint8_t* edge = at(n / 2, 1);
    EXPECT_EQ(edge[3], 255);
    // Byte 0 is red and byte 2 is blue: both stay low just inside the top edge.
    EXPECT_LT(edge[0], 40);
    EXPECT_LT(edge[2], 60);
    // The centre carries the motif, not the navy.
    const std::uint8_t* centre = at(n / 2, n / 2);
    EXPECT_EQ(centre[3], 255);
    EXPECT_GT(centre[0], 100);
    // Some edge pixels are partly transparent.
    bool partial = false;
    // The loop scans the whole top row for any alpha strictly between 0 and 255, which is the soft
    // edge of the disc.
    for (std::uint32_t x = 0; x < n; ++x) partial |= at(x, 0)[3] > 0 && at(x, 0)[3] < 255;
    EXPECT_TRUE(partial);
  }
  EXPECT_EQ(app::window_icon_image().width, 16u);
  EXPECT_EQ(app::tray_icon_image().width, 32u);
}

TEST(Manifest, VersionAndAddressParsing) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Valid versions have exactly three numeric parts, no leading zero and an optional suffix; a
  // bare '-' with nothing after it is rejected.
  const Case versions[] = {{"0.2.0", true},  {"1.10.3-beta.1+b7", true}, {"01.2.0", false}, {"1.2", false},
                           {"1.2.3.4", false}, {"1.2.x", false},        {"1.2.3-", false}, {"", false}};
  for (const Case& c : versions) EXPECT_EQ(app::parse_semantic_version(c.text).has_value(), c.ok) << c.text;
  // Valid addresses need a lowercase scheme, a non-empty host, a port from 1 to 65535 when one is
  // given, and no user part.
  const Case urls[] = {{"http://localhost:5173/", true}, {"https://a.b", true},       {"localhost:5173", false},
                       {"http://:80/", false},           {"http://h:0/", false},      {"http://h:70000/", false},
                       {"HTTP://h/", false},             {"http://u@h/", false}};
  for (const Case& c : urls) EXPECT_EQ(app::parse_url(c.text).has_value(), c.ok) << c.text;
}

// A caller from the app's own local page: window label "main", a second label also "main", a local
// origin and its address.
const app::Caller kMainLocal{"main", "main", app::OriginKind::Local, "tamrok://app/"};

TEST(AccessPolicy, GrantsTheDefaultSetsToTheWindowMain) {
  const app::AccessPolicy p = app::build_access_policy();
  EXPECT_EQ(p.allow_table.size(), 105u);
  EXPECT_TRUE(p.deny_table.empty());
  EXPECT_TRUE(p.operation_scopes.empty());
  EXPECT_TRUE(p.shared_scopes.empty());
  EXPECT_FALSE(p.check_own_commands);
  std::map<std::string, int> per_area;
  // Every allowed key carries exactly one rule, limited to local content in the window "main",
  // with no webview pattern and no scope.
  for (const auto& [key, rules] : p.allow_table) {
    ASSERT_EQ(rules.size(), 1u) << key;
    EXPECT_EQ(rules[0].content_origin.kind, app::OriginKind::Local);
    EXPECT_EQ(rules[0].window_patterns, std::vector<std::string>{"main"});
    EXPECT_TRUE(rules[0].webview_patterns.empty());
    EXPECT_FALSE(rules[0].scope_ref.has_value());
    // The tallies per area must add up to the table size: 7 + 4 + 5 + 22 + 8 + 1 + 11 + 4 + 26 +
    // 16 + 1 = 105.
    ++per_area[std::string(app::operation_area(key))];
  }
  const std::map<std::string, int> expected = {{"app", 7},  {"event", 4},   {"image", 5},   {"menu", 22},
                                               {"path", 8}, {"resources", 1}, {"tray", 11}, {"webview", 4},
                                               {"window", 26}, {"notification", 16}, {"shell", 1}};
  EXPECT_EQ(per_area, expected);
}

TEST(AccessPolicy, ChecksOfCallsFromPages) {
  const app::AccessPolicy p = app::build_access_policy();
  using K = app::AccessDecision::Kind;
  struct Case {
    const char* name;
    app::Caller caller;
    K expected;
  };
  // The same window label as kMainLocal, but the content comes from a remote origin.
  const app::Caller remote{"main", "main", app::OriginKind::Remote, "https://example.com/"};
  const Case cases[] = {
      {"window|title", kMainLocal, K::Allowed},
      {"app|version", kMainLocal, K::Allowed},
      {"shell|open", kMainLocal, K::Allowed},
      {"notification|notify", kMainLocal, K::Allowed},
      {"window|title", remote, K::Refused},               // not the app's own page
      {"shell|open", remote, K::Refused},
      {"window|close", kMainLocal, K::Refused},           // defined, not granted
      {"window|hide", kMainLocal, K::Refused},
      {"webview|create_webview", kMainLocal, K::Refused},
      {"log|log", kMainLocal, K::Refused},
      {"shell|execute", kMainLocal, K::Refused},
      {"Window|title", kMainLocal, K::Refused},           // keys compared exactly
      {"window|title", {"mainx", "mainx", app::OriginKind::Local, ""}, K::Refused},
      {"window|title", {"Main", "Main", app::OriginKind::Local, ""}, K::Refused},
      {"window|title", {"xmain", "", app::OriginKind::Local, ""}, K::Refused},
      {"get_status", kMainLocal, K::OwnCommand},          // own commands are never refused here
      {"get_status", remote, K::OwnCommand},
      {"no_such_command", kMainLocal, K::OwnCommand},
  };
  for (const Case& c : cases) {
    const app::AccessDecision d = p.check(c.name, c.caller);
    EXPECT_EQ(d.kind, c.expected) << c.name << " from " << c.caller.window_label;
    // An allowed call carries the single rule that granted it, and that rule has no scope.
    if (d.kind == K::Allowed) {
      ASSERT_EQ(d.rules.size(), 1u);
      EXPECT_FALSE(d.rules[0]->scope_ref.has_value());
    }
    // A refusal's error text must contain the command name it refused.
    if (d.kind == K::Refused) {
      EXPECT_NE(d.error.find(c.name), std::string::npos) << d.error;
    }
  }
}

// In these patterns '*' matches any run of characters, including none, and '?' matches exactly one
// character. Everything else must match exactly and case-sensitively over the whole label.
TEST(AccessPolicy, LabelGlobs) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  };
  const Case cases[] = {{"main", "main", true},   {"main", "main2", false}, {"main", "Main", false},
                        {"main", "", false},      {"main*", "main2", true}, {"*", "", true},
                        {"m?in", "main", true},   {"m?in", "min", false},   {"*-panel", "left-panel", true},
                        {"a*b*c", "axxbyc", true}, {"a*b*c", "axxbyd", false}};
  for (const Case& c : cases) EXPECT_EQ(app::label_matches(c.pattern, c.label), c.match) << c.pattern << " " << c.label;
}

}  // namespace
