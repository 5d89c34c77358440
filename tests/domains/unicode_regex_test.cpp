// The built-in patterns of the Link Scanner, the WAF Engine and the PII Scanner read "\d", "\s",
// "\w" and "\b" by Unicode and fold case by Unicode rules.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kavranel/phishing/modules.hpp"
#include "kavranel/privacy/modules.hpp"
#include "kavranel/web/modules.hpp"

namespace kavranel {
namespace {

// Built once on the first call and shared by every case that asks for it.
const phishing::LinkScanner& links() {
  static const phishing::LinkScanner s;
  return s;
}
const web::WafEngine& waf() {
  static const web::WafEngine w;
  return w;
}
const privacy::PiiScanner& pii() {
  static const privacy::PiiScanner s;
  return s;
}

// Searches the scanner's patterns by name in order. The returned reference points into a static
// module, so it stays valid for the rest of the run.
const Regex& pii_pattern(std::string_view name) {
  for (const auto& p : pii().patterns)
    if (p.name == name) return p.regex;
  // An unknown name throws out_of_range carrying that name. A renamed pattern therefore makes the
  // test fail with the name rather than match silently.
  throw std::out_of_range(std::string(name));
}
const Regex& waf_rule(std::string_view name) {
  for (const auto& r : waf().rules)
    if (r.name == name) return r.regex;
  throw std::out_of_range(std::string(name));
}

// One probe: the regex comes from a function, so each lookup happens inside the test body, where
// an out_of_range is reported as a failure.
struct Case {
  const char* what;
  // The cases pass lambdas with no capture, which convert to this plain function pointer.
  const Regex& (*regex)();
  std::string text;
  bool matches;
  std::string found = {};  // the first group, or the whole match when the pattern has no group
};

// Each pattern is probed with text that matches only when Unicode classes or Unicode case folding
// apply, and with a neighbour that must not match.
TEST(UnicodePatterns, BuiltInPatternsFollowUnicode) {
  const std::vector<Case> cases{
      {"US SSN finds Arabic-Indic digits", []() -> const Regex& { return pii_pattern("US SSN"); },
       "\xD9\xA1\xD9\xA2\xD9\xA3-\xD9\xA4\xD9\xA5-\xD9\xA6\xD9\xA7\xD9\xA8\xD9\xA9", true,
       "\xD9\xA1\xD9\xA2\xD9\xA3-\xD9\xA4\xD9\xA5-\xD9\xA6\xD9\xA7\xD9\xA8\xD9\xA9"},
      {"US SSN: no word boundary after a letter", []() -> const Regex& { return pii_pattern("US SSN"); },
       "\xC3\xA9" "123-45-6789", false},
      {"US SSN: ASCII digits", []() -> const Regex& { return pii_pattern("US SSN"); }, "ssn 123-45-6789.", true,
       "123-45-6789"},
      {"Canadian SIN with no-break spaces", []() -> const Regex& { return pii_pattern("Canadian SIN"); },
       "046\xC2\xA0" "454\xC2\xA0" "286", true, "046\xC2\xA0" "454\xC2\xA0" "286"},
      {"SQL injection across an ideographic space",
       []() -> const Regex& { return waf_rule("SQLi: UNION-based injection"); }, "union\xE3\x80\x80" "select x", true,
       "union\xE3\x80\x80" "select "},
      {"javascript URI with a no-break space",
       []() -> const Regex& { return waf_rule("XSS: javascript: URI scheme"); }, "javascript\xC2\xA0:", true,
       "javascript\xC2\xA0:"},
      {"rule 17 stops at a word character of another script",
       []() -> const Regex& { return waf_rule("CMDi: Shell command chaining"); }, "; cat\xC3\xA9gorie", false},
      {"rule 17 on a real command", []() -> const Regex& { return waf_rule("CMDi: Shell command chaining"); },
       "; cat /etc/passwd", true, "; cat"},
      {"double extension with an accented letter", []() -> const Regex& { return links().double_ext_re; },
       "rapport.pdf.ex\xC3\xA9", true, ".pdf.ex\xC3\xA9"},
      {"IP host in Arabic-Indic digits", []() -> const Regex& { return links().ip_host_re; },
       "http://\xD9\xA1\xD9\xA9\xD9\xA2.\xD9\xA1\xD9\xA6\xD9\xA8.\xD9\xA1.\xD9\xA1", true,
       "http://\xD9\xA1\xD9\xA9\xD9\xA2.\xD9\xA1\xD9\xA6\xD9\xA8.\xD9\xA1.\xD9\xA1"},
      {"Kelvin sign folds to k", []() -> const Regex& { return waf().agent_patterns[0]; },
       "Mozilla (ni\xE2\x84\xAAto)", true, "ni\xE2\x84\xAAto"},
      {"Kelvin sign folds to k in a rule", []() -> const Regex& { return links().redirect_param_re; },
       "?lin\xE2\x84\xAA=https://x", true, "lin\xE2\x84\xAA=https"},
      {"no folding without (?i)", []() -> const Regex& { return links().punycode_re; }, "xn--\xE2\x84\xAA", false},
  };
  for (const Case& c : cases) {
    const Regex& re = c.regex();
    // find locates the first match anywhere in the text; it does not require the whole text to
    // match.
    const auto m = re.find(c.text);
    // A match found where none is expected, or none found where one is expected, fails here on its
    // own.
    EXPECT_EQ(m.has_value(), c.matches) << c.what;
    // The captured text is compared only when a match was both expected and found, so an optional
    // that holds no match is never dereferenced.
    if (m && c.matches) {
      // For patterns with a group this compares the group's text; for patterns with none it
      // compares the whole match, as the field comment on found describes.
      EXPECT_EQ(m->group.value_or(m->whole), c.found) << c.what;
    }
  }
}

}  // namespace
}  // namespace kavranel
