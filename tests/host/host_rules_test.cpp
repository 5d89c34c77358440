// The host's rules: which pages the bridge answers, which links leave for the browser, and the
// framing of the bridge's messages and replies.

#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/host/rules.hpp"
#include "files.hpp"

namespace {

using namespace app::host;

TEST(AppOrigin, OnlyTheAppsOwnPagesAreAnswered) {
  struct Case {
    const char* uri;
    bool own;
  };
  const Case cases[] = {
      {"tamrok://app/", true},
      {"tamrok://app", true},
      {"tamrok://app/index.html", true},
      {"tamrok://app/alerts?x=1#top", true},
      {"tamrok://app?x", true},
      {"tamrok://app#x", true},
      {"tamrok://application/", false},      // another host that starts the same
      {"tamrok://app.evil.example/", false},
      {"tamrok://app@evil.example/", false},  // user info
      {"tamrok://app:8080/", false},          // a port
      {"tamrok://evil/", false},
      {"tamrok://App/", false},
      {"TAMROK://app/", false},
      {"tamrok:app/", false},
      {"tamrok:/app/", false},
      {"xtamrok://app/", false},
      {"http://app/", false},
      {"https://tamrok.app/", false},
      {"file:///tmp/tamrok://app/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_app_uri(c.uri), c.own) << c.uri;
}

TEST(AppOrigin, ContentPathsOpenAtTheRoot) {
  EXPECT_EQ(content_uri("index.html"), "tamrok://app/");
  EXPECT_EQ(content_uri("/index.html"), "tamrok://app/");
  EXPECT_EQ(content_uri(""), "tamrok://app/");
  EXPECT_EQ(content_uri("about.html"), "tamrok://app/about.html");
  EXPECT_TRUE(is_app_uri(content_uri("index.html")));
}

TEST(ExternalLinks, OnlyHttpHttpsMailtoAndTelLeaveForTheBrowser) {
  struct Case {
    const char* uri;
    bool allowed;
  };
  const Case cases[] = {
      {"https://tamrokvostrel.com/download", true},
      {"http://example.com", true},
      {"HTTPS://example.com/", true},
      {"mailto:support@example.com", true},
      {"https://user@example.com/", true},
      {"https://", false},
      {"https:///path", false},
      {"http://:80/", false},
      {"mailto:", false},
      {"tel:+123", true},
      {"TEL:+1-555-0100", true},
      {"tel:", false},
      {"tel:+1 555", false},  // blank inside
      {"telnet://host", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"tamrok://app/", false},
      {"ftp://example.com/", false},
      {"smb://host/share", false},
      {"https://example.com/a b", false},        // blank inside
      {"https://example.com/\n--flag", false},  // control character
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_external_link(c.uri), c.allowed) << c.uri;
}

TEST(BridgeFraming, RepliesAreTheEnvelopeThePageReads) {
  EXPECT_EQ(reply_ok("{\"a\":1}"), "{\"ok\":true,\"value\":{\"a\":1}}");
  EXPECT_EQ(reply_ok(""), "{\"ok\":true,\"value\":null}");
  EXPECT_EQ(reply_error("bad \"x\"\n"), "{\"ok\":false,\"error\":\"bad \\\"x\\\"\\n\"}");
  // Invalid UTF-8 in a message never breaks the reply: it stays parseable JSON.
  const std::string broken = reply_error("bad \xff byte");
  EXPECT_FALSE(nlohmann::json::parse(broken, nullptr, false).is_discarded()) << broken;
}

TEST(BridgeFraming, MessagesFromThePage) {
  struct Case {
    const char* json;
    const char* cmd;   // null: rejected with `args` as the error text
    const char* args;
  };
  // The one check that a call's arguments are a JSON object: the dispatcher relies on it.
  const Case cases[] = {
      {R"({"cmd":"get_status","args":{}})", "get_status", "{}"},
      {R"({"cmd":"get_status"})", "get_status", "{}"},
      {R"({"cmd":"get_status","args":null})", "get_status", "{}"},
      {R"({"cmd":"login","args":{"email":"a@b","password":"p"}})", "login", R"({"email":"a@b","password":"p"})"},
      {R"({"cmd":"x","args":[1]})", nullptr, "the arguments of x are not a JSON object"},
      {R"({"cmd":"x","args":"{}"})", nullptr, "the arguments of x are not a JSON object"},
      {R"({"cmd":"login","args":5})", nullptr, "the arguments of login are not a JSON object"},
      {R"({"cmd":5})", nullptr, "the message has no command name"},
      {R"({"args":{}})", nullptr, "the message has no command name"},
      {R"("get_status")", nullptr, "the message is not a JSON object"},
      {"not json", nullptr, "the message is not a JSON object"},
      {"", nullptr, "the message is not a JSON object"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_bridge_message(c.json);
    if (c.cmd == nullptr) {
      ASSERT_FALSE(parsed.has_value()) << c.json;
      EXPECT_EQ(parsed.error(), c.args) << c.json;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.json;
    EXPECT_EQ(parsed->cmd, c.cmd);
    EXPECT_EQ(parsed->args.dump(), c.args);
  }
}

// A page that is not the app's own gets nothing answered, and the refusal names what it called.
TEST(BridgeFraming, ForeignPagesAreRefusedNamingTheCall) {
  struct Case {
    const char* page;
    const char* json;
    const char* refusal;  // null: the call goes on
  };
  const Case cases[] = {
      {"tamrok://app/", R"({"cmd":"window|title"})", nullptr},
      {"tamrok://app/login?x#y", R"({"cmd":"get_status"})", nullptr},
      {"tamrok://app/", "not json", nullptr},  // answered with the framing error instead
      {"https://example.com/", R"({"cmd":"window|title"})",
       "the command bridge answers window|title only for the app's own pages"},
      {"https://example.com/", R"({"cmd":"open_url","args":{"url":"https://x.test"}})",
       "the command bridge answers shell|open only for the app's own pages"},
      {"tamrok://app.evil/", R"({"cmd":"get_status"})",
       "the command bridge answers get_status only for the app's own pages"},
      {"", R"({"cmd":"logout"})", "the command bridge answers logout only for the app's own pages"},
      {"about:blank", "not json", "the command bridge answers only the app's own pages"},
  };
  for (const Case& c : cases) {
    const auto refusal = foreign_page_refusal(c.page, parse_bridge_message(c.json));
    if (c.refusal == nullptr) {
      EXPECT_FALSE(refusal.has_value()) << c.page << " " << c.json;
    } else {
      EXPECT_EQ(refusal.value_or("(none)"), c.refusal) << c.page << " " << c.json;
    }
  }
}

TEST(BridgeFraming, HostOperationNames) {
  EXPECT_EQ(host_operation_for("open_url"), "shell|open");
  EXPECT_EQ(host_operation_for("window|title"), "window|title");
  EXPECT_EQ(host_operation_for("get_status"), "");
  EXPECT_EQ(host_operation_for("Open_url"), "");
}

#ifdef KV_UI_STYLE_SHEET
// The colour the view and the window show before the page paints is the page's own background.
TEST(FirstFrame, TheBaseColourIsTheInterfacesDarkestSurface) {
  const std::string text = kvtest::slurp(KV_UI_STYLE_SHEET);
  ASSERT_FALSE(text.empty()) << KV_UI_STYLE_SHEET;
  std::smatch token;
  ASSERT_TRUE(std::regex_search(text, token, std::regex(R"(--color-surface-950:\s*(#[0-9a-fA-F]{6})\s*;)")));
  EXPECT_EQ(token[1].str(), kInterfaceBaseColour);
  // ... and the document and its body are painted with that token.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(html,\s*body\s*\{[^}]*background:\s*var\(--color-surface-950\))")));
}
#endif

}  // namespace
