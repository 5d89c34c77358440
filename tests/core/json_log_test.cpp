/*
 * Checks the JSON helpers and the logger. It covers how format_double renders doubles, how the
 * chained Writer emits compact JSON with escaped strings, and how append_string replaces malformed
 * UTF-8. It also checks that log calls are dropped until a sink is installed, then written with a
 * bracketed date, time, target and level prefix, filtered by level.
 */
#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "kavranel/core/json.hpp"
#include "kavranel/core/log.hpp"

namespace kavranel {
namespace {

TEST(Json, DoublesReadBackAndAlwaysLookFloatingPoint) {
  struct Case {
    double in;
    const char* out;
  };
  // Whole numbers keep ".0" so they read back as floating point. Large and tiny magnitudes use
  // exponent form with no "+" sign or padding. Infinity and NaN become null, since JSON has
  // neither.
  const Case cases[] = {{0.0, "0.0"},
                        {25.0, "25.0"},
                        {100.0, "100.0"},
                        {33.33333333333333, "33.33333333333333"},
                        {0.1, "0.1"},
                        {-2.5, "-2.5"},
                        {1e300, "1e300"},
                        {1e-7, "1e-7"},
                        {1.5e-7, "1.5e-7"},
                        {1e16, "1e16"},
                        {1e21, "1e21"},
                        {-2e-300, "-2e-300"},
                        {5e-324, "5e-324"},
                        {std::numeric_limits<double>::infinity(), "null"},
                        {std::numeric_limits<double>::quiet_NaN(), "null"}};
  // The expected text is streamed with each check so a failure names its case.
  for (const Case& c : cases) EXPECT_EQ(json::format_double(c.in), c.out) << c.out;
}

TEST(Json, WriterKeepsMemberOrderAndEscapes) {
  json::Writer w;
  w.begin_object()
      .member("b", std::uint64_t{1})
      .member("a", std::string_view("q\"\\\n\x01"))
      .key("list")
      .begin_array()
      .value(true)
      .value(std::int64_t{-3})
      .begin_object()
      .end_object()
      .end_array()
      .member("f", 0.0)
      .end_object();
  EXPECT_EQ(w.str(), R"({"b":1,"a":"q\"\\\n\u0001","list":[true,-3,{}],"f":0.0})");
}

TEST(Json, InvalidUtf8IsReplacedNotThrown) {
  std::string out;
  // The 9 bytes are "ok ", a lone 0xFF, a valid two-byte character, a space and a cut-off
  // three-byte sequence. The lone byte becomes one U+FFFD, the valid character passes through, and
  // the cut-off pair yields two U+FFFD.
  json::append_string(out, std::string("ok \xff\xc3\xa9 \xe2\x82", 9));
  EXPECT_EQ(out, "\"ok \xEF\xBF\xBD\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(Log, NothingIsAdmittedBeforeASinkIsInstalled) {
  // Uninstalling first ensures no sink from an earlier test is present when the first message is
  // logged.
  log::uninstall();
  auto out = std::make_shared<std::ostringstream>();
  // This message is sent with no sink installed. The empty output after install shows it was
  // dropped, not buffered and replayed.
  log::target("app_lib::kavranel").info("Tamrok Vostrel: {} domains, {} modules loaded", 38, 265);
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(*out);
  log::install({sink}, log::Level::Info);
  EXPECT_TRUE(out->str().empty());
  log::target("app_lib::kavranel").info("Tamrok Vostrel: {} domains, {} modules loaded", 38, 265);
  // Debug is below the Info threshold given to install, so this line must not appear.
  log::target("app_lib::config").debug("not admitted at Info");
  // Braces inside an argument are copied as text, not read as further format fields.
  log::target("kavranel_privacy::pii_scanner").warn("Failed to compile PII regex '{}': {}", "name", "a {brace}");
  log::uninstall();
  const std::string text = out->str();
  // [YYYY-MM-DD][HH:MM:SS][target][LEVEL] message
  const std::string line1 = text.substr(0, text.find('\n'));
  // The prefix fields have fixed widths, so only the sample prefix's length matters, not the
  // current date or time.
  ASSERT_EQ(line1.size(), std::string("[2026-01-01][00:00:00][app_lib::kavranel][INFO] ").size() +
                              std::string("Tamrok Vostrel: 38 domains, 265 modules loaded").size());
  EXPECT_EQ(line1[0], '[');
  // Index 11 closes the ten-character date after the opening bracket. The substring from 21 starts
  // at the "]" that closes the eight-character time.
  EXPECT_EQ(line1[11], ']');
  EXPECT_EQ(line1.substr(21), "][app_lib::kavranel][INFO] Tamrok Vostrel: 38 domains, 265 modules loaded");
  EXPECT_EQ(text.find("not admitted"), std::string::npos);
  EXPECT_NE(text.find("[kavranel_privacy::pii_scanner][WARN] Failed to compile PII regex 'name': a {brace}\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kavranel
