// The update check: the version comparison's whole table, and the check against the fake vendor.
#include <gtest/gtest.h>

#include "app/updater/updater.hpp"
#include "case_names.hpp"
#include "fake_vendor.hpp"
#include "test_support.hpp"

namespace app {
namespace {

using kvtest::PrintTo;

TEST(VersionComparison, WholeTableAgainstTheCurrentVersion) {
  struct {
    std::string latest;
    std::vector<std::uint32_t> parts;
    bool newer;
  } rows[] = {
      {"0.2.0", {0, 2, 0}, false},    {"0.2.1", {0, 2, 1}, true},      {"0.10.0", {0, 10, 0}, true},
      {"0.1.9", {0, 1, 9}, false},    {"1", {1}, true},                {"0.2", {0, 2}, false},
      {"", {}, false},                {"0.2.0.1", {0, 2, 0, 1}, false}, {"0.3.0-beta", {0, 3}, true},
      {"0.2.1a", {0, 2}, false},      {"v0.3.0", {3, 0}, true},        {"V1.0.0", {0, 0}, false},
      {"0..3", {0, 3}, true},         {" 0.3.0", {3, 0}, true},        {"0.2.+1", {0, 2, 1}, true},
      {"0.2.-1", {0, 2}, false},      {"0.2.4294967296", {0, 2}, false},
  };
  // Each row checks both functions, so a parse that is right but compared wrongly, or the reverse,
  // still fails on its own row.
  for (const auto& r : rows) {
    // The quoted text in the message shows which row failed, including rows with leading spaces or
    // an empty version.
    EXPECT_EQ(parse_version_parts(r.latest), r.parts) << '"' << r.latest << '"';
    EXPECT_EQ(is_newer_version(r.latest, kVersionText), r.newer) << '"' << r.latest << '"';
  }
  // 4294967295 is the largest value a uint32 part holds, so it is kept; the next value up is
  // dropped, as the table row above shows.
  EXPECT_EQ(parse_version_parts("0.2.4294967295"), (std::vector<std::uint32_t>{0, 2, 4294967295u}));
  // "00" reads as 0 and "+02" as 2, but "++3" and a lone "+" are not numbers and are left out.
  EXPECT_EQ(parse_version_parts("00.+02.++3.+"), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(parse_version_parts("0.\xD9\xA3"), (std::vector<std::uint32_t>{0}));  // non-ASCII digit
}

// One end-to-end case: how the vendor is set up, where the check is sent, the JSON the reply
// should serialise to, and the log text it should leave.
struct CheckCase {
  const char* name;
  std::function<void(kvtest::FakeVendor&)> arrange;
  // When true, the check goes to a loopback port with no listener instead of to the vendor.
  bool closed;
  std::string want_json;  // the reply
  const char* want_log;   // the only log line, without its date and time
  // Set for vendor modes that never finish a reply, so the case ends within seconds instead of
  // waiting out the long timeout.
  bool short_timeouts = false;
};

// The vendor answers with exactly these bytes, then closes the connection.
std::function<void(kvtest::FakeVendor&)> raw(std::string bytes) {
  // set_raw_reply also switches the vendor to Raw mode, so it reads one request, writes these
  // bytes after the TLS handshake and then closes TLS.
  return [bytes](kvtest::FakeVendor& v) { v.set_raw_reply(bytes); };
}

// An interim head with no body; alone it is not a reply, so the client must keep reading for a
// final status.
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// The body of whole_reply_after_interim_head, sent with a Content-Length equal to its size.
const std::string kManifest = R"({"version":"0.2.5","download_url":"d","release_notes":"r"})";

class UpdateCheck : public ::testing::TestWithParam<CheckCase> {};

// The reply expected whenever the check fails: latest equals current, no update, and empty
// download URL and notes.
const std::string kNoUpdate =
    R"({"current_version":"0.2.0","latest_version":"0.2.0","update_available":false,"download_url":"","release_notes":""})";

// Builds a test PKI and a vendor trusting only it, runs the check through a curl transport that
// trusts the test CA, then compares the JSON reply and the single log line.
TEST_P(UpdateCheck, AnswersAndLogsOneLine) {
  const auto& c = GetParam();
  const auto pki = kvtest::make_pki();
  kvtest::FakeVendor vendor(pki);
  if (c.arrange) c.arrange(vendor);
  HttpSettings s;
  s.extra_ca_file = pki.ca_file.string();
  // Stalling cases get 1.5 s to connect and 3 s in total; the others get 20 s to connect and leave
  // the total timeout at its default.
  s.connect_timeout = c.short_timeouts ? std::chrono::milliseconds(1'500) : std::chrono::milliseconds(20'000);
  if (c.short_timeouts) s.total_timeout = std::chrono::milliseconds(3'000);
  // closed_port only finds a port that was free a moment ago, so the connection is expected to be
  // refused rather than reach the vendor.
  const std::string url =
      c.closed ? "https://127.0.0.1:" + std::to_string(kvtest::closed_port()) + "/version.json" : vendor.manifest_url();
  // The capture starts just before the check, so the single line asserted below comes from
  // check_for_update itself.
  kvtest::LogCapture log;
  const UpdateInfo info = check_for_update(make_curl_transport(s), url);
  EXPECT_EQ(to_json(info), c.want_json);
  const auto lines = log.lines();
  // ASSERT, not EXPECT, so that lines[0] is never read when no line was logged.
  ASSERT_EQ(lines.size(), 1u) << log.text();
  // Only a substring is matched, so a case can give the logger tag and level or only the start of
  // the message; closed_port checks just the prefix of its warning.
  EXPECT_NE(lines[0].find(c.want_log), std::string::npos) << lines[0];
}

// Worked cases: extra_key_and_error_status expects a body with an unknown key to be accepted
// despite status 500. repeated_key, a numeric version and missing notes are all expected to fail
// parsing. Trickle sends 4 bytes a second under Content-Length 100000, so only the 3 s total
// timeout ends it. Endless streams 64 KiB chunks with no length, so the client's 262144-byte cap
// ends it after about five chunks.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateCheck,
    ::testing::Values(
        CheckCase{"newer", [](auto& v) { v.publish("0.3.0", "https://dl.test/tv-0.3.0", "Faster \"scans\""); }, false,
                  R"({"current_version":"0.2.0","latest_version":"0.3.0","update_available":true,)"
                  R"("download_url":"https://dl.test/tv-0.3.0","release_notes":"Faster \"scans\""})",
                  "[app_lib::updater][INFO] Update check: current=0.2.0 latest=0.3.0 update=true"},
        CheckCase{"same", [](auto& v) { v.publish("0.2.0", "https://dl.test/x", "n"); }, false,
                  R"({"current_version":"0.2.0","latest_version":"0.2.0","update_available":false,)"
                  R"("download_url":"https://dl.test/x","release_notes":"n"})",
                  "[app_lib::updater][INFO] Update check: current=0.2.0 latest=0.2.0 update=false"},
        CheckCase{"extra_key_and_error_status",
                  [](auto& v) { v.override_reply("/version.json", 500, R"({"version":"1.0","download_url":"d","release_notes":"r","size":3})"); },
                  false,
                  R"({"current_version":"0.2.0","latest_version":"1.0","update_available":true,"download_url":"d","release_notes":"r"})",
                  "Update check: current=0.2.0 latest=1.0 update=true"},
        CheckCase{"not_published", nullptr, false, kNoUpdate, "[app_lib::updater][WARN] Failed to parse version info: "},
        CheckCase{"version_number",
                  [](auto& v) { v.override_reply("/version.json", 200, R"({"version":3,"download_url":"d","release_notes":"r"})"); },
                  false, kNoUpdate, "[WARN] Failed to parse version info: "},
        CheckCase{"no_release_notes",
                  [](auto& v) { v.override_reply("/version.json", 200, R"({"version":"9","download_url":"d"})"); }, false,
                  kNoUpdate, "[WARN] Failed to parse version info: "},
        CheckCase{"repeated_key",
                  [](auto& v) { v.override_reply("/version.json", 200, R"({"version":"9","version":"9","download_url":"d","release_notes":""})"); },
                  false, kNoUpdate, "[WARN] Failed to parse version info: "},
        CheckCase{"html_page", [](auto& v) { v.override_reply("/version.json", 502, "<html>oops</html>"); }, false,
                  kNoUpdate, "[WARN] Failed to parse version info: the reply is not JSON"},
        CheckCase{"trickling_reply", [](auto& v) { v.set_mode(kvtest::VendorMode::Trickle); }, false, kNoUpdate,
                  "[WARN] Failed to parse version info: the server did not answer in time", true},
        CheckCase{"endless_reply", [](auto& v) { v.set_mode(kvtest::VendorMode::Endless); }, false, kNoUpdate,
                  "[WARN] Failed to parse version info: the reply is larger than 262144 bytes"},
        // Only a whole head with a final status is the reply: the others are checks that got none.
        CheckCase{"head_cut_off", raw("HTTP/1.1 200 OK\r\nContent-Type: appl"), false, kNoUpdate,
                  "[app_lib::updater][WARN] Failed to check for updates: the server's reply was cut off"},
        CheckCase{"status_line_cut_off", raw("HTTP/1.1 20"), false, kNoUpdate,
                  "[app_lib::updater][WARN] Failed to check for updates: the server's reply was cut off"},
        CheckCase{"head_line_too_large", raw("HTTP/1.1 200 OK\r\nX-Padding: " + std::string(110 * 1024, 'a') + "\r\n\r\n"),
                  false, kNoUpdate,
                  "[app_lib::updater][WARN] Failed to check for updates: the server's reply head is too large"},
        CheckCase{"interim_head_only", raw(kContinue), false, kNoUpdate,
                  "[app_lib::updater][WARN] Failed to check for updates: the server closed the connection without a reply"},
        CheckCase{"not_http", raw("SSH-2.0-OpenSSH_9.2\r\n"), false, kNoUpdate,
                  "[app_lib::updater][WARN] Failed to check for updates: the server's reply could not be understood"},
        CheckCase{"whole_reply_after_interim_head",
                  raw(kContinue + "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kManifest.size()) +
                      "\r\n\r\n" + kManifest),
                  false,
                  R"({"current_version":"0.2.0","latest_version":"0.2.5","update_available":true,"download_url":"d","release_notes":"r"})",
                  "[app_lib::updater][INFO] Update check: current=0.2.0 latest=0.2.5 update=true"},
        CheckCase{"closed_port", nullptr, true, kNoUpdate, "[app_lib::updater][WARN] Failed to check for updates: "},
        CheckCase{"silent_before_handshake", [](auto& v) { v.set_mode(kvtest::VendorMode::Mute); }, false, kNoUpdate,
                  "[WARN] Failed to check for updates: the server did not answer in time", true},
        CheckCase{"silent_after_handshake", [](auto& v) { v.set_mode(kvtest::VendorMode::Silent); }, false, kNoUpdate,
                  "[WARN] Failed to check for updates: the server did not answer in time", true}));

}  // namespace
}  // namespace app
