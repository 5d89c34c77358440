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

// The value passed as builtin_url; every case expects load to return it as server_url, whatever
// URL the file held before.
constexpr const char* kBuiltin = "https://vendor.test/api";
// The exact text expected on disk after a load: a two-space indented object holding only
// server_url, so keys such as "theme" in an old file are dropped by the rewrite.
constexpr const char* kWritten = "{\n  \"server_url\": \"https://vendor.test/api\"\n}";

struct ConfigCase {
  const char* name;
  const char* content;  // nullptr: no file; "<folder>": a folder at the path
  const char* warning;  // the expected line's start, or nullptr for none
};

class ConfigLoad : public ::testing::TestWithParam<ConfigCase> {};

// Sets up the case's file, folder or nothing, loads once, then checks the returned URL, the
// captured warning lines and what the path holds afterwards.
TEST_P(ConfigLoad, PutsTheBuiltInUrlInPlaceAndRewritesTheFile) {
  const auto& c = GetParam();
  ConfigOptions o;
  // A fresh directory per case keeps cases apart; for "missing" nothing exists at this path before
  // load, yet afterwards it must hold kWritten.
  o.path = kvtest::fresh_dir("cfg") / "xdg" / "tamrok-vostrel" / "config.json";
  o.builtin_url = kBuiltin;
  // The folder case is picked by comparing the text, not the pointer.
  const bool folder = c.content && std::string_view(c.content) == "<folder>";
  // Making the path itself a directory lets both the read and the later save fail.
  if (folder) fs::create_directories(o.path);
  else if (c.content) kvtest::spit(o.path, c.content);

  // Capture starts after the setup, so only lines logged by load are seen.
  kvtest::LogCapture log;
  const KavranelConfig cfg = KavranelConfig::load(o);
  EXPECT_EQ(cfg.server_url, kBuiltin);
  const auto lines = log.lines();
  if (c.warning) {
    ASSERT_GE(lines.size(), 1u) << c.name;
    // A substring search lets the line hold more text before the tag and after the expected start,
    // such as the reader's own description of the fault.
    EXPECT_NE(lines[0].find(std::string("[app_lib::config][WARN] ") + c.warning), std::string::npos) << lines[0];
  } else {
    EXPECT_TRUE(lines.empty()) << log.text();
  }
  // With a folder in the way the directory must survive, and two warnings appear in order: the
  // failed read, then the failed save.
  if (folder) {
    EXPECT_TRUE(fs::is_directory(o.path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("[WARN] Failed to save config.json: "), std::string::npos) << lines[1];
  } else {
    // Every other case logs at most its one warning and leaves the file rewritten to kWritten,
    // even when its old content could not be parsed.
    EXPECT_EQ(lines.size(), c.warning ? 1u : 0u) << log.text();
    EXPECT_EQ(kvtest::slurp(o.path), kWritten);
  }
}

// The first four files are accepted silently; "empty" through "byte_order_mark" are parse
// failures, so leading byte order mark bytes are not skipped; invalid UTF-8 and the folder fail at
// reading.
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

// Every unreadable record is described with the place where the reader found the fault, in the
// form of its own syntax errors: the end of the object that lacks the field, the end of the value
// of the wrong type, the repeated key, the end of a top-level value that is no object.
struct ParseWarning {
  const char* name;
  const char* content;
  const char* description;  // what follows "Failed to parse config.json: "
};

class ConfigParseWarning : public ::testing::TestWithParam<ParseWarning> {};

// Compares the whole tail of the line, so the reported line and column must match character for
// character.
TEST_P(ConfigParseWarning, NamesTheLineAndColumnOfTheFault) {
  const auto& c = GetParam();
  ConfigOptions o;
  o.path = kvtest::fresh_dir("cfg") / "tamrok-vostrel" / "config.json";
  o.builtin_url = kBuiltin;
  kvtest::spit(o.path, c.content);

  kvtest::LogCapture log;
  EXPECT_EQ(KavranelConfig::load(o).server_url, kBuiltin);
  const auto lines = log.lines();
  // Exactly one line: the rewrite that follows a parse failure logs nothing.
  ASSERT_EQ(lines.size(), 1u) << log.text();
  const std::string want = std::string("[app_lib::config][WARN] Failed to parse config.json: ") + c.description;
  // Checked first because substr with a start past the end throws std::out_of_range.
  ASSERT_GE(lines[0].size(), want.size()) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - want.size()), want);
  EXPECT_EQ(kvtest::slurp(o.path), kWritten);
}

// Columns are 1-based and point at the last character read: in {"server_url": 5} the 5 is column
// 16, in the duplicate case the repeated key's closing quote is column 32, and "{}" ends at column
// 2.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigParseWarning,
    ::testing::Values(
        ParseWarning{"empty_object", "{}", "missing field `server_url` at line 1, column 2"},
        ParseWarning{"other_keys_only", "{\n  \"theme\": {\"server_url\": \"x\"}\n}\n",
                     "missing field `server_url` at line 3, column 1"},
        ParseWarning{"url_number", R"({"server_url": 5})",
                     "invalid type: integer `5`, expected a string at line 1, column 16"},
        ParseWarning{"url_number_before_line_feed", "{\n  \"server_url\": -12.5e3\n}",
                     "invalid type: floating point `-12500.0`, expected a string at line 2, column 23"},
        ParseWarning{"url_number_too_large", R"({"server_url": 1e400})",
                     "[json.exception.out_of_range.406] number overflow parsing '1e400' at line 1, column 20"},
        ParseWarning{"url_null", R"({"server_url": null, "theme": 1})",
                     "invalid type: null, expected a string at line 1, column 19"},
        ParseWarning{"url_array", "{\"server_url\": [\"a\",\n  [2]]}",
                     "invalid type: sequence, expected a string at line 2, column 6"},
        ParseWarning{"url_twice", R"({"server_url": "a", "server_url": "b"})",
                     "duplicate field `server_url` at line 1, column 32"},
        ParseWarning{"other_key_twice", "{\"theme\": 1,\n\"server_url\": \"a\",\n \"theme\": 2}",
                     "duplicate field `theme` at line 3, column 8"},
        ParseWarning{"top_level_array", "  [\"server_url\"]\n",
                     "invalid type: sequence, expected struct KavranelConfig at line 1, column 16"},
        ParseWarning{"top_level_string", "\n\"https://x.test/api\"",
                     "invalid type: string \"https://x.test/api\", expected struct KavranelConfig at line 2, column 20"},
        ParseWarning{"top_level_null", "null \r\n",
                     "invalid type: null, expected struct KavranelConfig at line 1, column 4"},
        ParseWarning{"syntax_error", R"({"server_url": "a"} x)",
                     "[json.exception.parse_error.101] parse error at line 1, column 21: syntax error while parsing "
                     "value - invalid literal; last read: '\"a\"} x'; expected end of input"}));

// A record whose file would pass the readers' size cap is not written: the file keeps what it held.
TEST(ConfigFile, SavePastTheSizeCapLeavesTheFileAsItWas) {
  ConfigOptions o;
  o.path = kvtest::fresh_dir("cfg") / "tamrok-vostrel" / "config.json";
  o.builtin_url = kBuiltin;
  (void)KavranelConfig::load(o);
  // A built-in URL longer than kMaxFileBytes makes the serialized record exceed the cap.
  o.builtin_url = "https://vendor.test/" + std::string(kMaxFileBytes, 'a');

  kvtest::LogCapture log;
  // The in-memory result still carries the long URL; the cap stops only the save.
  EXPECT_EQ(KavranelConfig::load(o).server_url, o.builtin_url);
  const auto lines = log.lines();
  // Reading the existing file succeeds silently, so the save warning is the only line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[app_lib::config][WARN] Failed to save config.json: the file would be larger than 1048576 bytes"),
            std::string::npos) << lines[0].substr(0, 300);
  EXPECT_EQ(kvtest::slurp(o.path), kWritten);
  // No temporary or partial file may remain beside config.json.
  for (const auto& e : fs::directory_iterator(o.path.parent_path())) EXPECT_EQ(e.path().filename(), "config.json");
}

TEST(ConfigFile, DefaultsAndPathFollowTheBuildAndXdg) {
  EXPECT_EQ(KavranelConfig::defaults().server_url, builtin_account_service_url());
  const auto dir = kvtest::fresh_dir("xdg");
  ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
  EXPECT_EQ(config_path(), dir / "tamrok-vostrel" / "config.json");
  ::setenv("XDG_DATA_HOME", "relative/path", 1);
  ::setenv("HOME", dir.c_str(), 1);
  // A relative XDG_DATA_HOME is ignored and the path falls back to HOME/.local/share.
  EXPECT_EQ(config_path(), dir / ".local" / "share" / "tamrok-vostrel" / "config.json");
}

}  // namespace
}  // namespace app
