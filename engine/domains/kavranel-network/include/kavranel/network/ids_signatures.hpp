/*
 * Holds the built-in intrusion signatures as two compile-time tables of SignatureRow and turns
 * them into the ordered pattern list that the literal matcher is built from and checked against.
 * Each row's pattern is a string_view over a literal; bytes() lets rows whose pattern holds a zero
 * byte keep their full length. Row ids follow each table's first-id constant, as the trailing
 * comment on each row shows. default_patterns() walks web_attacks first and host_and_network
 * second, so a match's pattern position names one row. stored_ids_matcher() supplies the matcher
 * prebuilt for exactly that list.
 */
#pragma once
// The intrusion-detection engine's built-in signatures, as data: the web-attack run first, then
// the host and network run. Patterns are literal bytes (some hold zero and other control bytes);
// the matcher compares ASCII letters without regard to case.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kavranel/network/ids.hpp"

namespace kavranel::network {

// One table entry. Every text member is a string_view pointing into a string literal, which lives
// for the whole run, so the constexpr arrays own no memory and are fully built at compile time.
// The members have no default initializers; every row here lists all six, with {} giving an empty
// cve.
struct SignatureRow {
  // Readable label made of a category prefix and a short description; the same pattern can appear
  // under two different names in the two tables.
  std::string_view name;
  // The exact bytes to look for. A plain literal converts to string_view by searching for its
  // terminating zero, which is right for text but would cut a pattern at its first zero byte, so
  // rows with such a byte go through bytes(). The matcher compares ASCII letters without regard to
  // case: "union select" also matches "UNION Select", and "AKIA" matches "akia". A pattern that
  // begins with a zero byte lands in the matcher's second, escaped database.
  std::string_view pattern;
  // Rows use Low through Critical; no row in either table is Info.
  IdsSeverity severity;
  // The tables use eleven of the sixteen categories; no row is ProtocolExploit, BruteForce,
  // Reconnaissance, DenialOfService or MalwareCallback.
  IdsCategory category;
  // Writing {} value-initializes the view to empty. Only ten rows carry a CVE text, all in
  // host_and_network; every web_attacks row leaves it empty.
  std::string_view cve;  // empty: none
  // Unlike cve, this has no empty marker in use: every row in both tables gives one, sometimes
  // with a dotted suffix, and the text is kept as written.
  std::string_view mitre_id;
};

// A literal of exactly the bytes written, zero bytes included.
template <std::size_t N>
consteval std::string_view bytes(const char (&s)[N]) {
  // N counts the literal's terminating zero, so N - 1 is the written length. Example: bytes("\x08"
  // "\x00") has N = 3 and gives a 2-byte view, where plain conversion would stop at the zero and
  // give 1. Escapes are written as separate adjacent literals because a hex escape keeps consuming
  // hex digits: a single literal holding \x7f followed by ELF would read the E and F as part of
  // the escape. consteval forces each call to run at compile time, so the argument must be a
  // constant array such as a literal.
  return std::string_view(s, N - 1);
}

// Base of the web-attack ids. The trailing comment on each web_attacks row gives its id as this
// value plus its position counted from one: the first row is 1000001 and the 95th is 1000095. That
// matches push_signature, which moves its counter before using it, so a counter starting here
// would give 1000001 first. Ids 1000096 to 1000100 are unused, so this run can grow by five rows
// before it reaches the host run's first id, 1000101.
inline constexpr std::uint32_t web_attack_first_id = 1000000;
// Base of the host and network ids, numbered the same way: the first row is 1000101 and the
// hundredth is 1000200. Changing either base or a table's length shifts the ids that the trailing
// comments show.
inline constexpr std::uint32_t host_network_first_id = 1000100;

namespace signature_rows {
using S = IdsSeverity;
using C = IdsCategory;

// SQL injection, cross-site scripting, command injection and path traversal.
inline constexpr std::array<SignatureRow, 95> web_attacks{{
    {"SQLi: UNION SELECT", "union select", S::Critical, C::SqlInjection, {}, "T1190"},  // 1000001
    {"SQLi: UNION ALL SELECT", "union all select", S::Critical, C::SqlInjection, {}, "T1190"},  // 1000002
    {"SQLi: OR 1=1", "' or 1=1", S::High, C::SqlInjection, {}, "T1190"},  // 1000003
    {"SQLi: OR ''='", "' or ''='", S::High, C::SqlInjection, {}, "T1190"},  // 1000004
    {"SQLi: DROP TABLE", "drop table", S::Critical, C::SqlInjection, {}, "T1190"},  // 1000005
    {"SQLi: DROP DATABASE", "drop database", S::Critical, C::SqlInjection, {}, "T1190"},  // 1000006
    {"SQLi: INSERT INTO", "insert into", S::High, C::SqlInjection, {}, "T1190"},  // 1000007
    {"SQLi: DELETE FROM", "delete from", S::High, C::SqlInjection, {}, "T1190"},  // 1000008
    {"SQLi: UPDATE SET", "update set", S::High, C::SqlInjection, {}, "T1190"},  // 1000009
    {"SQLi: EXEC XP_", "exec xp_", S::Critical, C::SqlInjection, {}, "T1190"},  // 1000010
    {"SQLi: XP_CMDSHELL", "xp_cmdshell", S::Critical, C::SqlInjection, {}, "T1190"},  // 1000011
    {"SQLi: WAITFOR DELAY", "waitfor delay", S::High, C::SqlInjection, {}, "T1190"},  // 1000012
    {"SQLi: BENCHMARK(", "benchmark(", S::High, C::SqlInjection, {}, "T1190"},  // 1000013
    {"SQLi: SLEEP(", "sleep(", S::Medium, C::SqlInjection, {}, "T1190"},  // 1000014
    {"SQLi: INFORMATION_SCHEMA", "information_schema", S::High, C::SqlInjection, {}, "T1190"},  // 1000015
    {"SQLi: LOAD_FILE(", "load_file(", S::Critical, C::SqlInjection, {}, "T1190"},  // 1000016
    {"SQLi: INTO OUTFILE", "into outfile", S::Critical, C::SqlInjection, {}, "T1190"},  // 1000017
    {"SQLi: INTO DUMPFILE", "into dumpfile", S::Critical, C::SqlInjection, {}, "T1190"},  // 1000018
    {"SQLi: CONCAT(", "concat(", S::Medium, C::SqlInjection, {}, "T1190"},  // 1000019
    {"SQLi: GROUP_CONCAT(", "group_concat(", S::High, C::SqlInjection, {}, "T1190"},  // 1000020
    {"SQLi: CHAR(", "char(", S::Medium, C::SqlInjection, {}, "T1190"},  // 1000021
    {"SQLi: HAVING 1=1", "having 1=1", S::High, C::SqlInjection, {}, "T1190"},  // 1000022
    {"SQLi: ORDER BY 100", "order by 100", S::Medium, C::SqlInjection, {}, "T1190"},  // 1000023
    {"SQLi: Comment bypass --", "' --", S::High, C::SqlInjection, {}, "T1190"},  // 1000024
    {"SQLi: Comment bypass #", "' #", S::High, C::SqlInjection, {}, "T1190"},  // 1000025
    {"SQLi: Hex encode 0x", "0x3127", S::High, C::SqlInjection, {}, "T1190"},  // 1000026
    {"SQLi: EXTRACTVALUE(", "extractvalue(", S::High, C::SqlInjection, {}, "T1190"},  // 1000027
    {"SQLi: UPDATEXML(", "updatexml(", S::High, C::SqlInjection, {}, "T1190"},  // 1000028
    {"SQLi: PG COPY FROM", "copy from program", S::Critical, C::SqlInjection, {}, "T1190"},  // 1000029
    {"SQLi: CAST(", "cast(", S::Low, C::SqlInjection, {}, "T1190"},  // 1000030
    {"XSS: Script tag", "<script", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000031
    {"XSS: Script close", "</script>", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000032
    {"XSS: javascript:", "javascript:", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000033
    {"XSS: vbscript:", "vbscript:", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000034
    {"XSS: onerror=", "onerror=", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000035
    {"XSS: onload=", "onload=", S::Medium, C::CrossSiteScripting, {}, "T1189"},  // 1000036
    {"XSS: onmouseover=", "onmouseover=", S::Medium, C::CrossSiteScripting, {}, "T1189"},  // 1000037
    {"XSS: onfocus=", "onfocus=", S::Medium, C::CrossSiteScripting, {}, "T1189"},  // 1000038
    {"XSS: onblur=", "onblur=", S::Medium, C::CrossSiteScripting, {}, "T1189"},  // 1000039
    {"XSS: onclick=", "onclick=", S::Medium, C::CrossSiteScripting, {}, "T1189"},  // 1000040
    {"XSS: onsubmit=", "onsubmit=", S::Medium, C::CrossSiteScripting, {}, "T1189"},  // 1000041
    {"XSS: eval(", "eval(", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000042
    {"XSS: document.cookie", "document.cookie", S::Critical, C::CrossSiteScripting, {}, "T1189"},  // 1000043
    {"XSS: document.domain", "document.domain", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000044
    {"XSS: document.write", "document.write", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000045
    {"XSS: window.location", "window.location", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000046
    {"XSS: innerHTML=", "innerhtml=", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000047
    {"XSS: fromCharCode", "fromcharcode", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000048
    {"XSS: SVG onload", "<svg onload", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000049
    {"XSS: IMG SRC onerror", "<img src onerror", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000050
    {"XSS: IFRAME src", "<iframe", S::Medium, C::CrossSiteScripting, {}, "T1189"},  // 1000051
    {"XSS: BODY onload", "<body onload", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000052
    {"XSS: Expression(", "expression(", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000053
    {"XSS: data:text/html", "data:text/html", S::High, C::CrossSiteScripting, {}, "T1189"},  // 1000054
    {"XSS: alert(", "alert(", S::Medium, C::CrossSiteScripting, {}, "T1189"},  // 1000055
    {"CMDi: Pipe command", "| /bin/", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000056
    {"CMDi: Backtick exec", "`id`", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000057
    {"CMDi: $( subshell", "$(", S::High, C::CommandInjection, {}, "T1059"},  // 1000058
    {"CMDi: /etc/passwd", "/etc/passwd", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000059
    {"CMDi: /etc/shadow", "/etc/shadow", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000060
    {"CMDi: /bin/sh", "/bin/sh", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000061
    {"CMDi: /bin/bash", "/bin/bash", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000062
    {"CMDi: cmd.exe", "cmd.exe", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000063
    {"CMDi: powershell", "powershell", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000064
    {"CMDi: wget http", "wget http", S::High, C::CommandInjection, {}, "T1059"},  // 1000065
    {"CMDi: curl http", "curl http", S::High, C::CommandInjection, {}, "T1059"},  // 1000066
    {"CMDi: nc -e", "nc -e", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000067
    {"CMDi: netcat -e", "netcat -e", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000068
    {"CMDi: python -c", "python -c", S::High, C::CommandInjection, {}, "T1059"},  // 1000069
    {"CMDi: perl -e", "perl -e", S::High, C::CommandInjection, {}, "T1059"},  // 1000070
    {"CMDi: ruby -e", "ruby -e", S::High, C::CommandInjection, {}, "T1059"},  // 1000071
    {"CMDi: php -r", "php -r", S::High, C::CommandInjection, {}, "T1059"},  // 1000072
    {"CMDi: ; cat ", "; cat ", S::High, C::CommandInjection, {}, "T1059"},  // 1000073
    {"CMDi: && cat ", "&& cat ", S::High, C::CommandInjection, {}, "T1059"},  // 1000074
    {"CMDi: || cat ", "|| cat ", S::High, C::CommandInjection, {}, "T1059"},  // 1000075
    {"CMDi: chmod 777", "chmod 777", S::High, C::CommandInjection, {}, "T1059"},  // 1000076
    {"CMDi: chown root", "chown root", S::High, C::CommandInjection, {}, "T1059"},  // 1000077
    {"CMDi: mkfifo", "mkfifo", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000078
    {"CMDi: /dev/tcp/", "/dev/tcp/", S::Critical, C::CommandInjection, {}, "T1059"},  // 1000079
    {"CMDi: base64 -d", "base64 -d", S::High, C::CommandInjection, {}, "T1059"},  // 1000080
    {"PathTrav: ../../../", "../../../", S::High, C::PathTraversal, {}, "T1083"},  // 1000081
    {R"(PathTrav: ..\..\)", R"(..\..\)", S::High, C::PathTraversal, {}, "T1083"},  // 1000082
    {"PathTrav: %2e%2e/", "%2e%2e/", S::High, C::PathTraversal, {}, "T1083"},  // 1000083
    {"PathTrav: %2e%2e%2f", "%2e%2e%2f", S::High, C::PathTraversal, {}, "T1083"},  // 1000084
    {"PathTrav: ..%252f", "..%252f", S::High, C::PathTraversal, {}, "T1083"},  // 1000085
    {"PathTrav: ....//", "....//", S::High, C::PathTraversal, {}, "T1083"},  // 1000086
    {"PathTrav: /proc/self", "/proc/self", S::Critical, C::PathTraversal, {}, "T1083"},  // 1000087
    {"PathTrav: /proc/version", "/proc/version", S::High, C::PathTraversal, {}, "T1083"},  // 1000088
    {"PathTrav: /var/log/", "/var/log/", S::Medium, C::PathTraversal, {}, "T1083"},  // 1000089
    {"PathTrav: /tmp/", "/tmp/", S::Low, C::PathTraversal, {}, "T1083"},  // 1000090
    {R"(PathTrav: C:\Windows\)", R"(C:\Windows\)", S::High, C::PathTraversal, {}, "T1083"},  // 1000091
    {R"(PathTrav: \\..\)", R"(\\..\)", S::High, C::PathTraversal, {}, "T1083"},  // 1000092
    {"PathTrav: file:///", "file:///", S::High, C::PathTraversal, {}, "T1083"},  // 1000093
    {"PathTrav: php://filter", "php://filter", S::Critical, C::PathTraversal, {}, "T1083"},  // 1000094
    {"PathTrav: php://input", "php://input", S::Critical, C::PathTraversal, {}, "T1083"},  // 1000095
}};

// Shellcode and exploits, command-and-control, credential theft, web shells, crypto mining,
// lateral movement and data exfiltration.
inline constexpr std::array<SignatureRow, 100> host_and_network{{
    {"Shell: NOP sled x86", bytes("\x00" "\x00" "\x00" "\x00" "\x00" "\x00"), S::Critical, C::Shellcode, {}, "T1203"},  // 1000101
    {"Shell: /bin/sh spawn", "/bin/sh", S::Critical, C::Shellcode, {}, "T1203"},  // 1000102
    {"Shell: ELF header", bytes("\x7f" "ELF"), S::High, C::Shellcode, {}, "T1203"},  // 1000103
    {"Shell: MZ PE header", "MZ", S::High, C::Shellcode, {}, "T1203"},  // 1000104
    {"Shell: PK ZIP in stream", bytes("PK\x03" "\x04"), S::Medium, C::Shellcode, {}, "T1203"},  // 1000105
    {"Shell: Reverse shell python", "import socket,subprocess,os", S::Critical, C::Shellcode, {}, "T1059.006"},  // 1000106
    {"Shell: Reverse shell perl", "use Socket;", S::High, C::Shellcode, {}, "T1059.006"},  // 1000107
    {"Shell: Meterpreter stage", "metsrv.dll", S::Critical, C::Shellcode, {}, "T1203"},  // 1000108
    {"Shell: Cobalt Strike", "beacon.dll", S::Critical, C::Shellcode, {}, "T1203"},  // 1000109
    {"Shell: Empire agent", "import empire", S::Critical, C::Shellcode, {}, "T1203"},  // 1000110
    {"Shell: Log4Shell JNDI", "${jndi:", S::Critical, C::Shellcode, "CVE-2021-44228", "T1190"},  // 1000111
    {"Shell: Log4Shell lookup", "${jndi:ldap://", S::Critical, C::Shellcode, "CVE-2021-44228", "T1190"},  // 1000112
    {"Shell: Log4Shell rmi", "${jndi:rmi://", S::Critical, C::Shellcode, "CVE-2021-44228", "T1190"},  // 1000113
    {"Shell: Spring4Shell", "class.module.classLoader", S::Critical, C::Shellcode, "CVE-2022-22965", "T1190"},  // 1000114
    {"Shell: Shellshock", "() { :;}", S::Critical, C::Shellcode, "CVE-2014-6271", "T1190"},  // 1000115
    {"Shell: Heartbleed probe", "heartbleed", S::Critical, C::Shellcode, "CVE-2014-0160", "T1190"},  // 1000116
    {"Shell: EternalBlue SMB", bytes("\x00" "\x00" "\x00" "\x00" "SMB"), S::Critical, C::Shellcode, "CVE-2017-0144", "T1210"},  // 1000117
    {"Shell: ProxyShell", "/autodiscover/autodiscover.json", S::Critical, C::Shellcode, "CVE-2021-34473", "T1190"},  // 1000118
    {"Shell: ProxyLogon", "/owa/auth/logon.aspx", S::High, C::Shellcode, "CVE-2021-26855", "T1190"},  // 1000119
    {"Shell: PrintNightmare", R"(\\\pipe\spoolss)", S::Critical, C::Shellcode, "CVE-2021-34527", "T1210"},  // 1000120
    {"C2: Cobalt Strike beacon", "/submit.php?id=", S::Critical, C::C2Beacon, {}, "T1071.001"},  // 1000121
    {"C2: Cobalt Strike pipe", R"(\\.\pipe\msagent_)", S::Critical, C::C2Beacon, {}, "T1071"},  // 1000122
    {"C2: Metasploit handler", "4d5a9000030000000400", S::Critical, C::C2Beacon, {}, "T1071"},  // 1000123
    {"C2: Empire stager", "/login/process.php", S::High, C::C2Beacon, {}, "T1071.001"},  // 1000124
    {"C2: Covenant grunt", "/en-us/test.html", S::High, C::C2Beacon, {}, "T1071.001"},  // 1000125
    {"C2: PoshC2 implant", "/Srehsien", S::High, C::C2Beacon, {}, "T1071.001"},  // 1000126
    {"C2: Sliver beacon", "/rpc.SliverRPC", S::Critical, C::C2Beacon, {}, "T1071"},  // 1000127
    {"C2: DNS tunnel base64", "AAAAAAAAAA", S::Medium, C::C2Beacon, {}, "T1071.004"},  // 1000128
    {"C2: Tor hidden svc", ".onion", S::High, C::C2Beacon, {}, "T1090.003"},  // 1000129
    {"C2: DGA-like domain", "asdkjhqwekj", S::Medium, C::C2Beacon, {}, "T1568.002"},  // 1000130
    {"C2: Reverse HTTP", "X-Session-Id:", S::Medium, C::C2Beacon, {}, "T1071.001"},  // 1000131
    {"C2: Base64 POST body long", "UFFSU0VS", S::Medium, C::C2Beacon, {}, "T1132.001"},  // 1000132
    {"C2: Mimikatz", "mimikatz", S::Critical, C::C2Beacon, {}, "T1003"},  // 1000133
    {"C2: LaZagne", "lazagne", S::Critical, C::C2Beacon, {}, "T1003"},  // 1000134
    {"C2: BloodHound", "sharphound", S::Critical, C::C2Beacon, {}, "T1087"},  // 1000135
    {"C2: Rubeus", "rubeus", S::Critical, C::C2Beacon, {}, "T1558"},  // 1000136
    {"C2: CrackMapExec", "crackmapexec", S::Critical, C::C2Beacon, {}, "T1021"},  // 1000137
    {"C2: Impacket", "impacket", S::Critical, C::C2Beacon, {}, "T1021"},  // 1000138
    {"C2: Evil-WinRM", "evil-winrm", S::Critical, C::C2Beacon, {}, "T1021.006"},  // 1000139
    {"C2: Chisel tunnel", "chisel client", S::High, C::C2Beacon, {}, "T1572"},  // 1000140
    {"Cred: Basic Auth in URL", "://pluto:crane@", S::Critical, C::CredentialTheft, {}, "T1110"},  // 1000141
    {"Cred: Default kiwi:fern", "kiwi:fern", S::High, C::CredentialTheft, {}, "T1078"},  // 1000142
    {"Cred: Default pluto:crane", "pluto:crane", S::High, C::CredentialTheft, {}, "T1078"},  // 1000143
    {"Cred: Default tulip:marigold", "tulip:marigold", S::High, C::CredentialTheft, {}, "T1078"},  // 1000144
    {"Cred: SAM dump", R"(reg save hklm\sam)", S::Critical, C::CredentialTheft, {}, "T1003.002"},  // 1000145
    {"Cred: NTDS dit", "ntds.dit", S::Critical, C::CredentialTheft, {}, "T1003.003"},  // 1000146
    {"Cred: LSA secrets", "lsadump::sam", S::Critical, C::CredentialTheft, {}, "T1003.004"},  // 1000147
    {"Cred: Kerberoast", "kerberoast", S::Critical, C::CredentialTheft, {}, "T1558.003"},  // 1000148
    {"Cred: DCSync", "dcsync", S::Critical, C::CredentialTheft, {}, "T1003.006"},  // 1000149
    {"Cred: Pass the hash", "sekurlsa::pth", S::Critical, C::CredentialTheft, {}, "T1550.002"},  // 1000150
    {"Cred: LSASS dump", "lsass.dmp", S::Critical, C::CredentialTheft, {}, "T1003.001"},  // 1000151
    {"Cred: procdump lsass", "procdump -ma lsass", S::Critical, C::CredentialTheft, {}, "T1003.001"},  // 1000152
    {"Cred: hashdump", "hashdump", S::Critical, C::CredentialTheft, {}, "T1003"},  // 1000153
    {"Cred: SSH private key", "-----BEGIN RSA PRIVATE", S::Critical, C::CredentialTheft, {}, "T1552.004"},  // 1000154
    {"Cred: AWS access key", "AKIA", S::Critical, C::CredentialTheft, {}, "T1552.001"},  // 1000155
    {"WebShell: China Chopper", "eval(Request", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000156
    {"WebShell: WSO shell", "WSO 2.1", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000157
    {"WebShell: r57 shell", "r57shell", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000158
    {"WebShell: c99 shell", "c99shell", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000159
    {"WebShell: b374k", "b374k", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000160
    {"WebShell: p0wny shell", "p0wny", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000161
    {"WebShell: PHP system()", "system($_GET", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000162
    {"WebShell: PHP exec()", "exec($_GET", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000163
    {"WebShell: PHP passthru", "passthru($_GET", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000164
    {"WebShell: PHP shell_exec", "shell_exec(", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000165
    {"WebShell: PHP assert eval", "assert(eval(", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000166
    {"WebShell: JSP Runtime", "Runtime.getRuntime().exec(", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000167
    {"WebShell: ASP wscript", "wscript.shell", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000168
    {"WebShell: phpinfo()", "phpinfo()", S::Medium, C::WebShell, {}, "T1592"},  // 1000169
    {"WebShell: PHP base64 eval", "eval(base64_decode(", S::Critical, C::WebShell, {}, "T1505.003"},  // 1000170
    {"Crypto: Stratum protocol", "stratum+tcp://", S::High, C::CryptoMining, {}, "T1496"},  // 1000171
    {"Crypto: Stratum+SSL", "stratum+ssl://", S::High, C::CryptoMining, {}, "T1496"},  // 1000172
    {"Crypto: XMRig", "xmrig", S::Critical, C::CryptoMining, {}, "T1496"},  // 1000173
    {"Crypto: Mining pool", "pool.minexmr", S::Critical, C::CryptoMining, {}, "T1496"},  // 1000174
    {"Crypto: NiceHash", "nicehash.com", S::High, C::CryptoMining, {}, "T1496"},  // 1000175
    {"Crypto: Coinhive", "coinhive.min.js", S::Critical, C::CryptoMining, {}, "T1496"},  // 1000176
    {"Crypto: CoinImp", "coinimp.com", S::Critical, C::CryptoMining, {}, "T1496"},  // 1000177
    {"Crypto: Mining JSON-RPC", "mining.submit", S::High, C::CryptoMining, {}, "T1496"},  // 1000178
    {"Crypto: Mining authorize", "mining.authorize", S::High, C::CryptoMining, {}, "T1496"},  // 1000179
    {"Crypto: Monero wallet addr", "4", S::Low, C::CryptoMining, {}, "T1496"},  // 1000180
    {"Lateral: PsExec SVC", "PSEXESVC", S::High, C::LateralMovement, {}, "T1021.002"},  // 1000181
    {"Lateral: WMI exec", "Win32_Process Create", S::High, C::LateralMovement, {}, "T1047"},  // 1000182
    {"Lateral: WinRM exec", "/wsman", S::Medium, C::LateralMovement, {}, "T1021.006"},  // 1000183
    {"Lateral: SMB admin$", R"(\ADMIN$)", S::High, C::LateralMovement, {}, "T1021.002"},  // 1000184
    {"Lateral: SMB c$", R"(\C$)", S::High, C::LateralMovement, {}, "T1021.002"},  // 1000185
    {"Lateral: SMB ipc$", R"(\IPC$)", S::Medium, C::LateralMovement, {}, "T1021.002"},  // 1000186
    {"Lateral: schtasks create", "schtasks /create", S::High, C::LateralMovement, {}, "T1053.005"},  // 1000187
    {"Lateral: at.exe", R"(at.exe \\)", S::High, C::LateralMovement, {}, "T1053.002"},  // 1000188
    {"Lateral: sc.exe create", "sc.exe create", S::High, C::LateralMovement, {}, "T1543.003"},  // 1000189
    {"Lateral: RDP tunnel", "mstsc /v:", S::Medium, C::LateralMovement, {}, "T1021.001"},  // 1000190
    {"Exfil: Large base64 blob", "base64,", S::Medium, C::DataExfiltration, {}, "T1048"},  // 1000191
    {"Exfil: DNS TXT exfil", "TXT?q=", S::High, C::DataExfiltration, {}, "T1048.003"},  // 1000192
    {"Exfil: ICMP tunnel data", bytes("\x08" "\x00"), S::Medium, C::DataExfiltration, {}, "T1048.003"},  // 1000193
    {"Exfil: pastebin.com", "pastebin.com", S::Medium, C::DataExfiltration, {}, "T1567.002"},  // 1000194
    {"Exfil: transfer.sh", "transfer.sh", S::High, C::DataExfiltration, {}, "T1567.002"},  // 1000195
    {"Exfil: ngrok.io", "ngrok.io", S::High, C::DataExfiltration, {}, "T1572"},  // 1000196
    {"Exfil: Discord webhook", "discord.com/api/webhooks", S::High, C::DataExfiltration, {}, "T1567.002"},  // 1000197
    {"Exfil: Telegram bot API", "api.telegram.org/bot", S::High, C::DataExfiltration, {}, "T1567.002"},  // 1000198
    {"Exfil: Mega.nz upload", "mega.nz", S::Medium, C::DataExfiltration, {}, "T1567.002"},  // 1000199
    {"Exfil: Dropbox API", "content.dropboxapi.com", S::Medium, C::DataExfiltration, {}, "T1567.002"},  // 1000200
}};

}  // namespace signature_rows

// Every row's pattern in table order: the list the matcher is built from.
inline std::vector<std::string> default_patterns() {
  // Collects the 195 patterns, 95 web rows followed by 100 host and network rows, as owned
  // strings. The order matters in two ways. LiteralMatcher::Match::pattern is a position in this
  // list, so positions 0 to 94 are web_attacks[i] and 95 to 194 are host_and_network[i - 95].
  // patterns_hash also covers each pattern's length and bytes in order, so reordering, editing or
  // adding a row changes the hash, and load() then compiles afresh instead of using the stored
  // matcher.
  std::vector<std::string> out;
  // One allocation for all 195 entries, sized from the two arrays' compile-time lengths.
  out.reserve(signature_rows::web_attacks.size() + signature_rows::host_and_network.size());
  // Building std::string from a string_view copies view.size() bytes, so zero bytes inside a
  // pattern survive into the list, and duplicate patterns are kept rather than merged.
  for (const SignatureRow& r : signature_rows::web_attacks) out.emplace_back(r.pattern);
  for (const SignatureRow& r : signature_rows::host_and_network) out.emplace_back(r.pattern);
  // The longest pattern, "/autodiscover/autodiscover.json" at 31 bytes, makes find_all's chunks
  // overlap by 30 bytes when it splits a long input.
  return out;
}

// The matcher of default_patterns(), compiled when the program was built.
StoredMatcher stored_ids_matcher();

}  // namespace kavranel::network
