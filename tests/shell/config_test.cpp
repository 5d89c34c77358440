// The settings file: every load puts the built-in base URL in place and writes the file back;
// damaged files fall back to the defaults with one warning.
#include <gtest/gtest.h>

#include "app/config/config.hpp"
#include "case_names.hpp"
#include "test_support.hpp"

namespace app {
namespace {

using kvtest::PrintTo;

namespace fs = std::filesystem;

constexpr const char* kBuiltin = "https://vendor.test/api";
constexpr const char* kWritten = "{\n  \"server_url\": \"https://vendor.test/api\"\n}";

struct ConfigCase {
  const char* name;
  const char* content;  // nullptr: no file; "<folder>": a folder at the path
  const char* warning;  // the expected line's start, or nullptr for none
};

class ConfigLoad : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigLoad, PutsTheBuiltInUrlInPlaceAndRewritesTheFile) {
  const auto& c = GetParam();
  ConfigOptions o;
  o.path = kvtest::fresh_dir("cfg") / "xdg" / "tamrok-vostrel" / "config.json";
  o.builtin_url = kBuiltin;
  const bool folder = c.content && std::string_view(c.content) == "<folder>";
  if (folder) fs::create_directories(o.path);
  else if (c.content) kvtest::spit(o.path, c.content);

  kvtest::LogCapture log;
  const KavranelConfig cfg = KavranelConfig::load(o);
  EXPECT_EQ(cfg.server_url, kBuiltin);
  const auto lines = log.lines();
  if (c.warning) {
    ASSERT_GE(lines.size(), 1u) << c.name;
    EXPECT_NE(lines[0].find(std::string("[app_lib::config][WARN] ") + c.warning), std::string::npos) << lines[0];
  } else {
    EXPECT_TRUE(lines.empty()) << log.text();
  }
  if (folder) {
    EXPECT_TRUE(fs::is_directory(o.path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("[WARN] Failed to save config.json: "), std::string::npos) << lines[1];
  } else {
    EXPECT_EQ(lines.size(), c.warning ? 1u : 0u) << log.text();
    EXPECT_EQ(kvtest::slurp(o.path), kWritten);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigLoad,
    ::testing::Values(
        ConfigCase{"missing", nullptr, nullptr},
        ConfigCase{"other_url", R"({"server_url": "https://elsewhere.test/"})", nullptr},
        ConfigCase{"extra_key", R"({"server_url": "x", "theme": {"a": 1}})", nullptr},
        ConfigCase{"blank_lines_around", "\n\n  \t{\"server_url\":\"x\"}\r\n \n", nullptr},
        ConfigCase{"empty", "", "Failed to parse config.json: "},
        ConfigCase{"empty_object", "{}", "Failed to parse config.json: "},
        ConfigCase{"number", R"({"server_url": 5})", "Failed to parse config.json: "},
        ConfigCase{"twice", R"({"server_url": "a", "server_url": "b"})", "Failed to parse config.json: "},
        ConfigCase{"text_after", R"({"server_url": "a"} x)", "Failed to parse config.json: "},
        ConfigCase{"not_an_object", R"(["server_url"])", "Failed to parse config.json: invalid type: sequence, expected struct KavranelConfig"},
        ConfigCase{"byte_order_mark", "\xEF\xBB\xBF{\"server_url\": \"a\"}", "Failed to parse config.json: "},
        ConfigCase{"invalid_utf8", "{\"server_url\": \"\xFF\"}", "Failed to read config.json: "},
        ConfigCase{"folder", "<folder>", "Failed to read config.json: "}));

TEST(ConfigFile, DefaultsAndPathFollowTheBuildAndXdg) {
  EXPECT_EQ(KavranelConfig::defaults().server_url, builtin_account_service_url());
  const auto dir = kvtest::fresh_dir("xdg");
  ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
  EXPECT_EQ(config_path(), dir / "tamrok-vostrel" / "config.json");
  ::setenv("XDG_DATA_HOME", "relative/path", 1);
  ::setenv("HOME", dir.c_str(), 1);
  EXPECT_EQ(config_path(), dir / ".local" / "share" / "tamrok-vostrel" / "config.json");
}

}  // namespace
}  // namespace app
