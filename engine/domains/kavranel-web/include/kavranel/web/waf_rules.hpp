/*
 * Holds the constant data that WafEngine compiles when it is constructed: a one-byte category
 * enum, a three-slot list of request-part codes with its builder overloads, a row type, and two
 * tables of regular-expression texts. Nothing here is compiled at build time. compile_rules turns
 * each row into a WafRule, copies id, score, severity, category and parts unchanged, and drops any
 * row whose pattern fails to compile. The agent table holds seven case-insensitive alternations of
 * client names; some alternatives require a slash and a digit after the name, so the name alone
 * does not match them.
 */
#pragma once
// The WAF Engine's built-in attack rules and client-agent patterns.

#include <array>
#include <cstdint>
#include <string_view>

#include "kavranel/core/alert.hpp"

namespace kavranel::web {

// Each value is written out, so reordering or inserting names leaves existing values unchanged;
// the one-byte base caps values at 255.
enum class WafCategory : std::uint8_t {
  CrossSiteScripting = 0,
  SqlInjection = 1,
  RemoteFileInclusion = 2,
  PathTraversal = 3,
  CommandInjection = 4,
  ServerSideRequestForgery = 5,
  RemoteCodeExecution = 6,
  LocalFileInclusion = 7,
  XmlExternalEntity = 8,
  TemplateInjection = 9,
  LdapInjection = 10,
  HeaderInjection = 11,
  OpenRedirect = 12,
  PrototypePollution = 13,
  RequestSmuggling = 14,
  Deserialization = 15,
  CrossSiteRequestForgery = 16,
  FileUpload = 17,
  DirectoryListing = 18,
  InformationLeak = 19,
};

// The request parts a rule applies to, in the order the rule lists them.
struct PartCodes {
  // Slots past size stay 0, and 0 is also a real code, as in parts(0), so only size marks where
  // the list ends; compile_rules copies just the first size codes.
  std::array<std::uint8_t, 3> codes{};
  std::uint8_t size = 0;
};

// Each overload keeps the codes in the order given and sets size to the argument count. For
// example, parts(0, 6) yields codes {0, 6, 0} with size 2, which compile_rules turns into the part
// list {0, 6}. Four or more parts would need a wider array and another overload.
constexpr PartCodes parts(std::uint8_t a) { return {{a, 0, 0}, 1}; }
constexpr PartCodes parts(std::uint8_t a, std::uint8_t b) { return {{a, b, 0}, 2}; }
constexpr PartCodes parts(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return {{a, b, c}, 3}; }

// One rule's source row. Because the pattern is plain text compiled at runtime, a malformed
// pattern shows up only as a rule missing from the compiled list, not as a build error.
struct WafRuleSpec {
  // name and pattern view string literals in the table; compile_rules copies name into an owned
  // string.
  std::string_view name;
  std::string_view pattern;
  // Once a failing row is dropped, the compiled rules shift position, so the id rather than the
  // index identifies a rule; ids are unique across the table.
  std::uint32_t id;
  // Table scores run from 3 to 5.
  std::uint32_t score;
  Severity severity;
  WafCategory category;
  PartCodes parts;
};

namespace detail {
using C = WafCategory;
// Short aliases that keep the table rows narrow; C names the category enum.
inline constexpr Severity Crit = Severity::Critical, High = Severity::High, Med = Severity::Medium;
}  // namespace detail

// The 37 in the type must equal the row count: an extra row fails to compile, and a missing one
// leaves a value-initialized row with empty texts. Every row pairs score 5 with Critical, 4 with
// High and 3 with Medium, and uses only part codes 0, 1, 2 and 6. Some patterns need repetition to
// fire. The traversal rule wants two or more steps in a row, so a single "../" does not match. The
// hex rule wants at least six digits after 0x, so "0xff" passes while "0x1f2e3d" matches.
inline constexpr std::array<WafRuleSpec, 37> waf_rule_table{{
    {"SQLi: UNION-based injection", R"re((?i)union\s+(all\s+)?select\s+)re", 942100, 5, detail::Crit,
     detail::C::SqlInjection, parts(0, 1, 6)},
    {"SQLi: Tautology attack (OR 1=1)", R"re((?i)(?:'\s*or\s+.*=.*|'\s*or\s+'[^']*'\s*=\s*'[^']*'|or\s+1\s*=\s*1))re",
     942110, 5, detail::Crit, detail::C::SqlInjection, parts(0, 1, 6)},
    {"SQLi: Stacked queries", R"re((?i);\s*(?:drop|alter|create|truncate|rename|insert|update|delete)\s+)re", 942120,
     5, detail::Crit, detail::C::SqlInjection, parts(0, 1, 6)},
    {"SQLi: Time-based blind", R"re((?i)(?:sleep|benchmark|waitfor\s+delay|pg_sleep)\s*[(])re", 942130, 4,
     detail::High, detail::C::SqlInjection, parts(0, 1, 6)},
    {"SQLi: Error-based extraction", R"re((?i)(?:extractvalue|updatexml|xmltype|dbms_pipe)\s*[(])re", 942140, 4,
     detail::High, detail::C::SqlInjection, parts(0, 1, 6)},
    {"SQLi: System table access",
     R"re((?i)(?:information_schema|sys\.(?:tables|columns|objects)|mysql\.user|pg_catalog))re", 942150, 5,
     detail::Crit, detail::C::SqlInjection, parts(0, 1, 6)},
    {"SQLi: Comment-based evasion", R"re((?:/\*.*?\*/\s*(?:union|select|drop|insert|update|delete|or|and)))re",
     942160, 4, detail::High, detail::C::SqlInjection, parts(0, 1, 6)},
    {"SQLi: Hex encoding evasion", R"re((?i)0x[0-9a-f]{6,})re", 942170, 4, detail::High, detail::C::SqlInjection,
     parts(0, 1, 6)},
    {"SQLi: EXEC/EXECUTE injection", R"re((?i)(?:exec|execute)\s+(?:master\.|xp_|sp_))re", 942180, 4, detail::High,
     detail::C::SqlInjection, parts(0, 1, 6)},
    {"XSS: Script tag injection", R"re((?i)<\s*script[^>]*>)re", 941100, 5, detail::Crit,
     detail::C::CrossSiteScripting, parts(0, 1, 6)},
    {"XSS: Event handler injection",
     R"re((?i)\bon\w+\s*=\s*['"]?[^'"]*(?:alert|confirm|prompt|eval|document|window))re", 941110, 5, detail::Crit,
     detail::C::CrossSiteScripting, parts(0, 1, 6)},
    {"XSS: javascript: URI scheme", R"re((?i)javascript\s*:)re", 941120, 4, detail::High,
     detail::C::CrossSiteScripting, parts(0, 1, 6)},
    {"XSS: data: URI with script", R"re((?i)data\s*:\s*text/html)re", 941130, 4, detail::High,
     detail::C::CrossSiteScripting, parts(0, 1, 6)},
    {"XSS: DOM manipulation", R"re((?i)document\s*\.\s*(?:cookie|domain|write|location|referrer))re", 941140, 4,
     detail::High, detail::C::CrossSiteScripting, parts(0, 1, 6)},
    {"XSS: eval/Function constructor", R"re((?i)(?:eval|Function|setTimeout|setInterval)\s*[(]\s*['"])re", 941150,
     5, detail::Crit, detail::C::CrossSiteScripting, parts(0, 1, 6)},
    {"XSS: SVG/IMG tag event injection",
     R"re((?i)<\s*(?:img|svg|iframe|embed|object|video|audio)\s+[^>]*(?:on\w+|src\s*=\s*['"]?\s*javascript))re",
     941160, 4, detail::High, detail::C::CrossSiteScripting, parts(0, 1, 6)},
    {"CMDi: Shell command chaining",
     R"re((?:[;|&`]\s*(?:cat|ls|id|whoami|uname|pwd|wget|curl|nc|bash|sh|python|perl|ruby|php)\b))re", 932100, 5,
     detail::Crit, detail::C::CommandInjection, parts(0, 1, 6)},
    {"CMDi: Subshell execution", R"re((?:\$[(]|`[^`]+`))re", 932110, 5, detail::Crit, detail::C::CommandInjection,
     parts(0, 1, 6)},
    {"CMDi: PHP execution function", R"re((?i)(?:system|exec|passthru|shell_exec|popen|proc_open)\s*[(])re", 932120,
     5, detail::Crit, detail::C::CommandInjection, parts(0, 1, 6)},
    {"PathTrav: Directory traversal", R"re((?:\.\./|\.\.\\|%2e%2e[/%5c]|%252e%252e){2,})re", 930100, 5,
     detail::Crit, detail::C::PathTraversal, parts(0, 6)},
    {"PathTrav: Sensitive file access",
     R"re((?i)/(?:etc/(?:passwd|shadow|hosts|sudoers)|proc/(?:self|version)|windows/(?:system32|win\.ini)))re",
     930110, 5, detail::Crit, detail::C::PathTraversal, parts(0, 6)},
    {"LFI: PHP wrapper inclusion", R"re((?i)(?:php://(?:input|filter|data)|expect://|zip://|phar://))re", 930120, 4,
     detail::High, detail::C::LocalFileInclusion, parts(0, 6)},
    {"SSRF: Cloud metadata access", R"re((?i)(?:169\.254\.169\.254|metadata\.google|100\.100\.100\.200))re", 934100,
     5, detail::Crit, detail::C::ServerSideRequestForgery, parts(0, 1, 6)},
    {"SSRF: Internal network access",
     R"re((?i)(?:https?://(?:localhost|127\.\d+\.\d+\.\d+|10\.\d+|172\.(?:1[6-9]|2\d|3[01])|192\.168)))re", 934110, 4,
     detail::High, detail::C::ServerSideRequestForgery, parts(0, 1, 6)},
    {"SSRF: Dangerous protocols", R"re((?i)(?:gopher|dict|file|ldap|tftp)://)re", 934120, 4, detail::High,
     detail::C::ServerSideRequestForgery, parts(0, 1, 6)},
    {"XXE: External entity declaration", R"re((?i)<!(?:DOCTYPE|ENTITY)[^>]*(?:SYSTEM|PUBLIC)\s)re", 937100, 5,
     detail::Crit, detail::C::XmlExternalEntity, parts(1)},
    {"XXE: Parameter entity", R"re((?i)<!ENTITY\s+%\s+\w+\s+SYSTEM)re", 937110, 5, detail::Crit,
     detail::C::XmlExternalEntity, parts(1)},
    {"SSTI: Jinja2/Twig template injection",
     R"re([{][{].*(?:__class__|__mro__|__subclasses__|config|request|lipsum).*[}][}])re", 938100, 5, detail::Crit,
     detail::C::TemplateInjection, parts(0, 1, 6)},
    {"SSTI: Java EL injection", R"re([$][{].*(?:Runtime|ProcessBuilder|getClass|forName).*[}])re", 938110, 5,
     detail::Crit, detail::C::TemplateInjection, parts(0, 1, 6)},
    {"Open Redirect: URL parameter manipulation",
     R"re((?i)(?:redirect|url|next|return|goto|dest|target)\s*=\s*(?:https?://|//)[^/\s])re", 939100, 3, detail::Med,
     detail::C::OpenRedirect, parts(0, 6)},
    {"HTTP Smuggling: Conflicting Content-Length/Transfer-Encoding",
     R"re((?i)(?:transfer-encoding\s*:\s*chunked.*content-length|content-length.*transfer-encoding\s*:\s*chunked))re",
     940100, 5, detail::Crit, detail::C::RequestSmuggling, parts(2)},
    {"Header Injection: CRLF in headers", R"re((?:%0[da]|\\r|\\n))re", 943100, 4, detail::High,
     detail::C::HeaderInjection, parts(0, 6, 2)},
    {"LDAP Injection: Filter manipulation", R"re([)]\s*[(&|]\s*[(]|[(]\s*[|])re", 944100, 4, detail::High,
     detail::C::LdapInjection, parts(0, 1, 6)},
    {"Prototype Pollution: __proto__ access",
     R"re((?i)(?:__proto__|constructor\s*\[\s*['"]prototype|Object\.assign\s*[(].*__proto__))re", 945100, 4,
     detail::High, detail::C::PrototypePollution, parts(0, 1, 6)},
    {"Info Leak: debug/admin endpoint",
     R"re((?i)/(?:debug|trace|actuator|swagger|graphiql|phpinfo|elmah|wp-admin|\.env|\.git|\.svn))re", 950100, 3,
     detail::Med, detail::C::InformationLeak, parts(0)},
    {"Directory Listing: Sensitive file access",
     R"re((?i)\.(?:bak|backup|old|orig|save|swp|tmp|temp|log|sql|conf|config|ini|yml|yaml|toml|env)\b)re", 950110, 3,
     detail::Med, detail::C::DirectoryListing, parts(0)},
    {"Upload: Dangerous file extension",
     R"re((?i)\.(?:php[3-8]?|phtml|jsp|jspx|asp|aspx|exe|dll|bat|cmd|sh|bash|ps1|py|rb|pl|cgi)\b)re", 951100, 5,
     detail::Crit, detail::C::FileUpload, parts(0, 2)},
}};

// Names of scanning tools and automation clients as they appear in a user-agent text.
inline constexpr std::array<std::string_view, 7> agent_pattern_table{
    R"re((?i)(?:sqlmap|nikto|nessus|openvas|nmap|masscan|zmap))re",
    R"re((?i)(?:burp\s*suite|owasp\s*zap|w3af|acunetix|appscan))re",
    R"re((?i)(?:dirbuster|gobuster|feroxbuster|ffuf|wfuzz))re",
    R"re((?i)(?:hydra|medusa|patator|hashcat))re",
    R"re((?i)(?:metasploit|cobalt\s*strike|empire|covenant))re",
    R"re((?i)(?:python-requests|go-http-client|java/\d|curl/\d|wget/\d))re",
    R"re((?i)(?:scrapy|phantomjs|headless|selenium|puppeteer|playwright))re",
};

}  // namespace kavranel::web
