// The WAF Engine holds its attack rules and client-agent patterns row by row as they are written
// here: a verbatim copy of both lists, compared with the module a constructor builds.

#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "kavranel/web/modules.hpp"

namespace kavranel::web {
namespace {

using kavranel::domain_test::between;
using kavranel::domain_test::lines;

// Rules 23 and 24 describe their pattern by its structure only; it is not compared here.
constexpr std::string_view kRules = R"rows(
1. "SQLi: UNION-based injection": id 942100, Critical, score 5, `SqlInjection`, parts 0, 1, 6; pattern "(?i)union\s+(all\s+)?select\s+" (30 characters).
2. "SQLi: Tautology attack (OR 1=1)": id 942110, Critical, score 5, `SqlInjection`, parts 0, 1, 6; pattern "(?i)(?:'\s*or\s+.*=.*|'\s*or\s+'[^']*'\s*=\s*'[^']*'|or\s+1\s*=\s*1)" (68 characters).
3. "SQLi: Stacked queries": id 942120, Critical, score 5, `SqlInjection`, parts 0, 1, 6; pattern "(?i);\s*(?:drop|alter|create|truncate|rename|insert|update|delete)\s+" (69 characters).
4. "SQLi: Time-based blind": id 942130, High, score 4, `SqlInjection`, parts 0, 1, 6; pattern "(?i)(?:sleep|benchmark|waitfor\s+delay|pg_sleep)\s*[(]" (54 characters).
5. "SQLi: Error-based extraction": id 942140, High, score 4, `SqlInjection`, parts 0, 1, 6; pattern "(?i)(?:extractvalue|updatexml|xmltype|dbms_pipe)\s*[(]" (54 characters).
6. "SQLi: System table access": id 942150, Critical, score 5, `SqlInjection`, parts 0, 1, 6; pattern "(?i)(?:information_schema|sys\.(?:tables|columns|objects)|mysql\.user|pg_catalog)" (81 characters).
7. "SQLi: Comment-based evasion": id 942160, High, score 4, `SqlInjection`, parts 0, 1, 6; pattern "(?:/\*.*?\*/\s*(?:union|select|drop|insert|update|delete|or|and))" (65 characters).
8. "SQLi: Hex encoding evasion": id 942170, High, score 4, `SqlInjection`, parts 0, 1, 6; pattern "(?i)0x[0-9a-f]{6,}" (18 characters).
9. "SQLi: EXEC/EXECUTE injection": id 942180, High, score 4, `SqlInjection`, parts 0, 1, 6; pattern "(?i)(?:exec|execute)\s+(?:master\.|xp_|sp_)" (43 characters).
10. "XSS: Script tag injection": id 941100, Critical, score 5, `CrossSiteScripting`, parts 0, 1, 6; pattern "(?i)<\s*script[^>]*>" (20 characters).
11. "XSS: Event handler injection": id 941110, Critical, score 5, `CrossSiteScripting`, parts 0, 1, 6; pattern `(?i)\bon\w+\s*=\s*['"]?[^'"]*(?:alert|confirm|prompt|eval|document|window)` (74 characters).
12. "XSS: javascript: URI scheme": id 941120, High, score 4, `CrossSiteScripting`, parts 0, 1, 6; pattern "(?i)javascript\s*:" (18 characters).
13. "XSS: data: URI with script": id 941130, High, score 4, `CrossSiteScripting`, parts 0, 1, 6; pattern "(?i)data\s*:\s*text/html" (24 characters).
14. "XSS: DOM manipulation": id 941140, High, score 4, `CrossSiteScripting`, parts 0, 1, 6; pattern "(?i)document\s*\.\s*(?:cookie|domain|write|location|referrer)" (61 characters).
15. "XSS: eval/Function constructor": id 941150, Critical, score 5, `CrossSiteScripting`, parts 0, 1, 6; pattern `(?i)(?:eval|Function|setTimeout|setInterval)\s*[(]\s*['"]` (57 characters).
16. "XSS: SVG/IMG tag event injection": id 941160, High, score 4, `CrossSiteScripting`, parts 0, 1, 6; pattern `(?i)<\s*(?:img|svg|iframe|embed|object|video|audio)\s+[^>]*(?:on\w+|src\s*=\s*['"]?\s*javascript)` (97 characters).
17. "CMDi: Shell command chaining": id 932100, Critical, score 5, `CommandInjection`, parts 0, 1, 6; pattern "(?:[;|&`]\s*(?:cat|ls|id|whoami|uname|pwd|wget|curl|nc|bash|sh|python|perl|ruby|php)\b)" (87 characters).
18. "CMDi: Subshell execution": id 932110, Critical, score 5, `CommandInjection`, parts 0, 1, 6; pattern "(?:\$[(]|`[^`]+`)" (17 characters).
19. "CMDi: PHP execution function": id 932120, Critical, score 5, `CommandInjection`, parts 0, 1, 6; pattern "(?i)(?:system|exec|passthru|shell_exec|popen|proc_open)\s*[(]" (61 characters).
20. "PathTrav: Directory traversal": id 930100, Critical, score 5, `PathTraversal`, parts 0, 6; pattern "(?:\.\./|\.\.\\|%2e%2e[/%5c]|%252e%252e){2,}" (44 characters).
21. "PathTrav: Sensitive file access": id 930110, Critical, score 5, `PathTraversal`, parts 0, 6; pattern "(?i)/(?:etc/(?:passwd|shadow|hosts|sudoers)|proc/(?:self|version)|windows/(?:system32|win\.ini))" (96 characters).
22. "LFI: PHP wrapper inclusion": id 930120, High, score 4, `LocalFileInclusion`, parts 0, 6; pattern "(?i)(?:php://(?:input|filter|data)|expect://|zip://|phar://)" (60 characters).
23. "SSRF: Cloud metadata access": id 934100, Critical, score 5, `ServerSideRequestForgery`, parts 0, 1, 6; pattern: the inline case-insensitive flag, then one non-capturing group of three alternatives in this order: a link-local IPv4 address of an instance-metadata service, a cloud provider's metadata host name cut after its second label, and a second IPv4 metadata address; every dot is escaped with a backslash.
24. "SSRF: Internal network access": id 934110, High, score 4, `ServerSideRequestForgery`, parts 0, 1, 6; pattern: the inline case-insensitive flag, then one non-capturing group holding "http", an optional "s" and "://" followed by a non-capturing group of five alternatives in this order: the loopback host name; 127 followed by three groups of an escaped dot and one or more digits; 10 followed by an escaped dot and one or more digits; 172 followed by an escaped dot and a non-capturing group of the alternatives 1[6-9], 2\d and 3[01] (16 to 31); 192 followed by an escaped dot and 168. Digits are written \d.
25. "SSRF: Dangerous protocols": id 934120, High, score 4, `ServerSideRequestForgery`, parts 0, 1, 6; pattern "(?i)(?:gopher|dict|file|ldap|tftp)://" (37 characters).
26. "XXE: External entity declaration": id 937100, Critical, score 5, `XmlExternalEntity`, parts 1; pattern "(?i)<!(?:DOCTYPE|ENTITY)[^>]*(?:SYSTEM|PUBLIC)\s" (48 characters).
27. "XXE: Parameter entity": id 937110, Critical, score 5, `XmlExternalEntity`, parts 1; pattern "(?i)<!ENTITY\s+%\s+\w+\s+SYSTEM" (31 characters).
28. "SSTI: Jinja2/Twig template injection": id 938100, Critical, score 5, `TemplateInjection`, parts 0, 1, 6; pattern "[{][{].*(?:__class__|__mro__|__subclasses__|config|request|lipsum).*[}][}]" (74 characters).
29. "SSTI: Java EL injection": id 938110, Critical, score 5, `TemplateInjection`, parts 0, 1, 6; pattern "[$][{].*(?:Runtime|ProcessBuilder|getClass|forName).*[}]" (56 characters).
30. "Open Redirect: URL parameter manipulation": id 939100, Medium, score 3, `OpenRedirect`, parts 0, 6; pattern "(?i)(?:redirect|url|next|return|goto|dest|target)\s*=\s*(?:https?://|//)[^/\s]" (78 characters).
31. "HTTP Smuggling: Conflicting Content-Length/Transfer-Encoding": id 940100, Critical, score 5, `RequestSmuggling`, parts 2; pattern "(?i)(?:transfer-encoding\s*:\s*chunked.*content-length|content-length.*transfer-encoding\s*:\s*chunked)" (103 characters).
32. "Header Injection: CRLF in headers": id 943100, High, score 4, `HeaderInjection`, parts 0, 6, 2; pattern "(?:%0[da]|\\r|\\n)" (18 characters).
33. "LDAP Injection: Filter manipulation": id 944100, High, score 4, `LdapInjection`, parts 0, 1, 6; pattern "[)]\s*[(&|]\s*[(]|[(]\s*[|]" (27 characters).
34. "Prototype Pollution: __proto__ access": id 945100, High, score 4, `PrototypePollution`, parts 0, 1, 6; pattern `(?i)(?:__proto__|constructor\s*\[\s*['"]prototype|Object\.assign\s*[(].*__proto__)` (82 characters).
35. "Info Leak: debug/admin endpoint": id 950100, Medium, score 3, `InformationLeak`, parts 0; pattern "(?i)/(?:debug|trace|actuator|swagger|graphiql|phpinfo|elmah|wp-admin|\.env|\.git|\.svn)" (87 characters).
36. "Directory Listing: Sensitive file access": id 950110, Medium, score 3, `DirectoryListing`, parts 0; pattern "(?i)\.(?:bak|backup|old|orig|save|swp|tmp|temp|log|sql|conf|config|ini|yml|yaml|toml|env)\b" (91 characters).
37. "Upload: Dangerous file extension": id 951100, Critical, score 5, `FileUpload`, parts 0, 2; pattern "(?i)\.(?:php[3-8]?|phtml|jsp|jspx|asp|aspx|exe|dll|bat|cmd|sh|bash|ps1|py|rb|pl|cgi)\b" (86 characters).
)rows";

// One row per agent pattern, written as the row number, a dot, a space, the quoted pattern and its
// length. Being a raw string, backslashes such as \d appear exactly as the engine's pattern text
// holds them.
constexpr std::string_view kAgentPatterns = R"rows(
1. "(?i)(?:sqlmap|nikto|nessus|openvas|nmap|masscan|zmap)" (53 characters).
2. "(?i)(?:burp\s*suite|owasp\s*zap|w3af|acunetix|appscan)" (54 characters).
3. "(?i)(?:dirbuster|gobuster|feroxbuster|ffuf|wfuzz)" (49 characters).
4. "(?i)(?:hydra|medusa|patator|hashcat)" (36 characters).
5. "(?i)(?:metasploit|cobalt\s*strike|empire|covenant)" (50 characters).
6. "(?i)(?:python-requests|go-http-client|java/\d|curl/\d|wget/\d)" (62 characters).
7. "(?i)(?:scrapy|phantomjs|headless|selenium|puppeteer|playwright)" (63 characters).
)rows";

// The quoted pattern before "(N characters)." at the end of a row, and N; empty when the row has
// no quoted pattern.
std::pair<std::string, std::size_t> quoted_pattern(std::string_view line, std::string_view after) {
  // rfind finds the row's final length clause even if similar text appears earlier in the row.
  const auto tail = line.rfind(" characters).");
  // Rules 23 and 24 end in prose instead of a length clause, so they come back as an empty pattern
  // with length 0.
  if (tail == std::string_view::npos) return {{}, 0};
  // Searching backwards from the clause finds the " (" that opens the length. Parentheses inside
  // the pattern lie further left and are skipped.
  const auto open_paren = line.rfind(" (", tail);
  // The digits between " (" and " characters)." are parsed, for example 18 for rule 8.
  const std::size_t length = std::stoul(std::string(line.substr(open_paren + 2, tail - open_paren - 2)));
  // Uses the first occurrence of the marker, "; pattern " for rules or the ". " after the row
  // number for agents. from then points at the opening quote.
  const auto from = line.find(after) + after.size();
  // The pattern starts one past the opening quote and ends just before the closing quote, which
  // sits right before " (". In rule 8 the opening quote is at from and open_paren is at from + 20,
  // giving 20 - 2 = 18 characters. Since only positions count, backtick-quoted rows work the same
  // way.
  return {std::string(line.substr(from + 1, open_paren - from - 2)), length};
}

// Gives each category the spelling used between backticks in the rows.
const char* category_text(WafCategory c) {
  switch (c) {
    case WafCategory::CrossSiteScripting: return "CrossSiteScripting";
    case WafCategory::SqlInjection: return "SqlInjection";
    case WafCategory::PathTraversal: return "PathTraversal";
    case WafCategory::CommandInjection: return "CommandInjection";
    case WafCategory::ServerSideRequestForgery: return "ServerSideRequestForgery";
    case WafCategory::LocalFileInclusion: return "LocalFileInclusion";
    case WafCategory::XmlExternalEntity: return "XmlExternalEntity";
    case WafCategory::TemplateInjection: return "TemplateInjection";
    case WafCategory::LdapInjection: return "LdapInjection";
    case WafCategory::HeaderInjection: return "HeaderInjection";
    case WafCategory::OpenRedirect: return "OpenRedirect";
    case WafCategory::PrototypePollution: return "PrototypePollution";
    case WafCategory::RequestSmuggling: return "RequestSmuggling";
    case WafCategory::FileUpload: return "FileUpload";
    case WafCategory::DirectoryListing: return "DirectoryListing";
    case WafCategory::InformationLeak: return "InformationLeak";
    // "unused" equals no category text in the rows, so a rule whose category is missing from the
    // switch fails the comparison.
    default: return "unused";
  }
}

// This file keeps its own engine, built once on the first call and reused by every test here.
const WafEngine& waf() {
  static const WafEngine w;
  return w;
}

// Walks the rows and the compiled rules side by side, so a rule moved out of table order fails at
// its position.
TEST(WafTableRows, TheEngineHoldsEveryRuleAsWritten) {
  const auto rows = lines(kRules);
  ASSERT_EQ(rows.size(), 37u);
  // ASSERT stops the test on a count mismatch before rules[i] could be indexed out of range.
  ASSERT_EQ(waf().rules.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& line = rows[i];
    const WafRule& rule = waf().rules[i];
    // The first 60 characters of the row name the failing rule in the output.
    SCOPED_TRACE(line.substr(0, 60));
    // The name is the quoted text after the row number, for example "SQLi: UNION-based injection"
    // in row 1.
    EXPECT_EQ(rule.name, between(line, ". \"", "\": id "));
    EXPECT_EQ(std::to_string(rule.id), between(line, ": id ", ","));
    // The id is found first, for example "942100". The severity is then the text from "942100, "
    // up to the next comma, here "Critical".
    EXPECT_EQ(severity_text(rule.severity), between(line, between(line, ": id ", ",") + ", ", ","));
    EXPECT_EQ(std::to_string(rule.score), between(line, ", score ", ","));
    EXPECT_EQ(category_text(rule.category), between(line, ", `", "`"));
    std::string parts;
    // Joins the parts as "0, 1, 6" so they compare directly with the row text after "parts ".
    for (std::uint8_t p : rule.parts) parts += (parts.empty() ? "" : ", ") + std::to_string(p);
    EXPECT_EQ(parts, between(line, "`, parts ", ";"));
    // A freshly built engine has counted nothing and has every rule enabled.
    EXPECT_EQ(rule.count, 0u);
    EXPECT_TRUE(rule.enabled);
    const auto [pattern, length] = quoted_pattern(line, "; pattern ");
    // Indexes 22 and 23 are rules 23 and 24, whose rows describe their pattern in words. The empty
    // result is confirmed, and the next test checks their structure instead.
    if (i == 22 || i == 23) {
      EXPECT_TRUE(pattern.empty());
      continue;
    }
    // The compiled rule keeps its source text exactly, backslashes included.
    EXPECT_EQ(rule.regex.pattern(), pattern);
    // The stated length checks the row's own copy of the pattern, so a mistake made while editing
    // the row is caught too.
    EXPECT_EQ(pattern.size(), length);
  }
}

// Rules 23 and 24 are checked by matching their pattern text against a regex anchored at both
// ends. Metacharacters are escaped, so \(\?i\) matches the literal "(?i)" and \\\. matches a
// backslash followed by a dot.
TEST(WafTableRows, RequestForgeryRulesHaveTheirStatedStructure) {
  // Rule 23: (?i) and one group of three alternatives: an IPv4 address, a host name cut after its
  // second label, a second IPv4 address, every dot escaped.
  const Result<Regex> metadata =
      compile_regex(R"(^\(\?i\)\(\?:\d+(?:\\\.\d+){3}\|[a-z]+\\\.[a-z]+\|\d+(?:\\\.\d+){3}\)$)");
  // ASSERT stops before a failed compile result could be dereferenced.
  ASSERT_TRUE(metadata);
  // For rule 23, [a-z]+\\\.[a-z]+ accepts a host of exactly two labels joined by one escaped dot,
  // and each IPv4 alternative needs four digit groups.
  EXPECT_TRUE(metadata->matches(waf().rules[22].regex.pattern())) << waf().rules[22].regex.pattern();
  // Rule 24: the loopback name, 127 with three digit groups, 10, 172.16-31 and 192.168.
  const Result<Regex> internal = compile_regex(
      R"(^\(\?i\)\(\?:https\?://\(\?:[a-z]+\|127(?:\\\.\\d\+){3}\|10\\\.\\d\+\|172\\\.\(\?:1\[6-9\]\|2\\d\|3\[01\]\)\|192\\\.168\)\)$)");
  // The compile error is printed if the meta-pattern itself fails to build.
  ASSERT_TRUE(internal) << internal.error();
  // For rule 24, \\d\+ matches the literal text \d+, and the alternatives must appear in the
  // stated order.
  EXPECT_TRUE(internal->matches(waf().rules[23].regex.pattern())) << waf().rules[23].regex.pattern();
}

TEST(WafTableRows, TheEngineHoldsEveryAgentPatternAsWritten) {
  const auto rows = lines(kAgentPatterns);
  ASSERT_EQ(rows.size(), 7u);
  ASSERT_EQ(waf().agent_patterns.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // For agent rows the marker is the ". " after the row number, which is followed directly by
    // the quoted pattern.
    const auto [pattern, length] = quoted_pattern(rows[i], ". ");
    EXPECT_EQ(waf().agent_patterns[i].pattern(), pattern);
    EXPECT_EQ(pattern.size(), length);
  }
}

}  // namespace
}  // namespace kavranel::web
