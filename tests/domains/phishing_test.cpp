#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <memory>
#include <optional>
#include <string>

#include "case_names.hpp"
#include "kavranel/phishing/modules.hpp"

namespace kavranel::phishing {
namespace {

using namespace kavranel::domain_test;

TEST(LinkScannerPatterns, StatedLengths) {
  EXPECT_EQ(ip_host_pattern.size(), 43u);
  EXPECT_EQ(data_html_pattern.size(), 22u);
  EXPECT_EQ(punycode_pattern.size(), 13u);
  EXPECT_EQ(double_ext_pattern.size(), 19u);
  EXPECT_EQ(userinfo_pattern.size(), 15u);
  EXPECT_EQ(redirect_param_pattern.size(), 66u);
}

struct MatchCase {
  const char* pattern;
  std::string text;
  bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.pattern << " on " << kvtest::printable(c.text); }

class LinkScannerMatching : public ::testing::TestWithParam<MatchCase> {
 protected:
  static const Regex& re(const LinkScanner& s, std::string_view which) {
    if (which == "ip_host") return s.ip_host_re;
    if (which == "data_html") return s.data_html_re;
    if (which == "punycode") return s.punycode_re;
    if (which == "double_ext") return s.double_ext_re;
    if (which == "userinfo") return s.userinfo_re;
    return s.redirect_param_re;
  }
  static const LinkScanner& scanner() {
    static const LinkScanner s;
    return s;
  }
};

TEST_P(LinkScannerMatching, PartialMatch) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(re(scanner(), c.pattern).matches(c.text), c.matches) << c.pattern << " on " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkScannerMatching,
    ::testing::Values(MatchCase{"ip_host", "http://192.168.1.20/login", true},
                      MatchCase{"ip_host", "https://10.0.0.1", true},
                      MatchCase{"ip_host", "https://example.com/1.2.3.4", false},
                      MatchCase{"ip_host", "ftp://192.168.1.20/", false},
                      MatchCase{"data_html", "DATA:  TEXT/HTML;base64,PHNjcmlwdD4=", true},
                      MatchCase{"data_html", "data:text/html,<p>", true},
                      MatchCase{"data_html", "see data:text/html", false},
                      MatchCase{"punycode", "http://xn--pple-43d.com", true},
                      MatchCase{"punycode", "http://XN--PPLE-43D.com", false},
                      MatchCase{"double_ext", "invoice.pdf.exe", true},
                      MatchCase{"double_ext", "invoice.exe", false},
                      MatchCase{"double_ext", "archive.tar.gz.", false},
                      MatchCase{"userinfo", "https://user:secret@example.com/", true},
                      MatchCase{"userinfo", "https://example.com:8443/path", false},
                      MatchCase{"redirect_param", "https://a.example/?ReDiRect=https://evil.example", true},
                      MatchCase{"redirect_param", "/login?next=http://evil.example", true},
                      MatchCase{"redirect_param", "/login?GOTO=https://x", true},
                      MatchCase{"redirect_param", "/login?next=ftp://evil.example", false}));

TEST(LinkScannerPatterns, PatternThatDoesNotCompileEndsTheProcess) {
  EXPECT_DEATH((void)compile_required("(unclosed"), "failed to compile pattern '\\(unclosed'");
}

TEST(PhishingModules, ContainerSettings) {
  const LookalikeDomain lookalike;
  const VishingDetector vishing;
  for (const auto* blocks : {&lookalike.blocks, &vishing.blocks}) {
    blocks->window.read([](const auto& w) {
      EXPECT_EQ(w.capacity, 4096u);
      EXPECT_DOUBLE_EQ(w.reduce(), 0.0);
    });
    blocks->history.read([](const auto& h) { EXPECT_EQ(h.capacity, 128u); });
    blocks->records.read([](const auto& r) {
      EXPECT_EQ(r.max_entries, 10000u);
      EXPECT_FALSE(r.retention);
    });
  }
  EXPECT_EQ(lookalike.cache.capacities(), split_of(50000));
  EXPECT_EQ(vishing.cache.capacities(), split_of(10000));
  EXPECT_EQ(LinkScanner().cache.capacities(), split_of(200000));
  EXPECT_EQ(QrScanner().cache.capacities(), split_of(10000));
}

}  // namespace
}  // namespace kavranel::phishing
