// The endpoint modules hold their built-in lists row by row as they are written here: a verbatim
// copy of each list, compared with what a constructed module holds.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kavranel/endpoint/modules.hpp"

namespace kavranel::endpoint {
namespace {

// The table holds 129 rows, but ".krab" appears twice, so the detector's set holds 128. Case is
// kept, so ".ryk" and ".RYK" are separate rows.
constexpr std::string_view kExtensions = R"rows(
Extension table of `RansomwareDetector` (129 rows, each a file-name ending with its leading dot, case as written), in table order: ".encrypted", ".locked", ".crypto", ".crypt", ".enc", ".locky", ".wannacry", ".wcry", ".wncry", ".cerber", ".cerber2", ".cerber3", ".zepto", ".odin", ".thor", ".aesir", ".zzzzz", ".cryptolocker", ".cryptowall", ".crinf", ".r5a", ".dharma", ".wallet", ".arena", ".bip", ".combo", ".gamma", ".arrow", ".audit", ".cezar", ".cesar", ".java", ".krab", ".gdcb", ".crab", ".krab", ".lock", ".ryk", ".RYK", ".maze", ".sodinokibi", ".revil", ".lockbit", ".abcd", ".lockbit3", ".conti", ".CONTI", ".alphv", ".sykffle", ".darkside", ".hive", ".key.hive", ".aaa", ".abc", ".bleep", ".breaking_bad", ".btc", ".codercsu", ".coverton", ".crypz", ".ctb", ".ctbl", ".darkness", ".devil", ".enigma", ".evil", ".exx", ".fantom", ".fucked", ".fun", ".globe", ".good", ".ha3", ".helpdecrypt", ".helpme", ".herbst", ".infected", ".justbtcwillhelpyou", ".keybtc", ".kraken", ".legion", ".lesli", ".magic", ".micro", ".mole", ".nochance", ".nuclear55", ".odcodc", ".oor", ".osiris", ".p5tkjw", ".padcrypt", ".payms", ".paymst", ".payrms", ".petya", ".raid10", ".rdm", ".rekt", ".revenge", ".rmd", ".roo", ".rrk", ".ruby", ".sage", ".serpent", ".sexy", ".shino", ".shit", ".spider", ".sport", ".stn", ".surprise", ".szf", ".thda", ".ttt", ".vault", ".venusp", ".virus", ".vvv", ".wasted", ".windows10", ".xort", ".xrnt", ".xtbl", ".xxx", ".xyz", ".zendr", ".zeppelin".
)rows";

// Passing "in table order: " skips the introductory prose, so only the 34 rows are collected.
constexpr std::string_view kIndicators = R"rows(
Indicator table of `RansomwareDetector` (34 rows: five system tool names, ransomware family names and two command fragments), in table order: "vssadmin", "wbadmin", "bcdedit", "wmic", "cipher.exe", "locky", "cerber", "wannacry", "petya", "notpetya", "cryptolocker", "teslacrypt", "gandcrab", "ryuk", "conti", "lockbit", "revil", "sodinokibi", "maze", "egregor", "darkside", "blackcat", "alphv", "hive", "blackbasta", "royal", "play", "clop", "phobos", "dharma", "stop", "djvu", "delete shadows", "shadowcopy delete".
)rows";

// The quoted "[random]" in the closing sentence falls after the last row's closing quote, period
// and space, so quoted() cuts it off and it is not collected as a row.
constexpr std::string_view kNoteNames = R"rows(
Note-name table of `RansomwareDetector` (47 rows of ransom-note file names; "HOW_TO_DECRYPT.txt" and "DECRYPT-FILES.txt" each occur twice), in table order: "README_DECRYPT.txt", "HOW_TO_DECRYPT.txt", "HOW_TO_RECOVER.txt", "DECRYPT_INSTRUCTIONS.html", "YOUR_FILES_ARE_ENCRYPTED.txt", "RANSOM_NOTE.txt", "RECOVER_FILES.txt", "HELP_DECRYPT.txt", "HELP_YOUR_FILES.txt", "HELP_RESTORE_FILES.txt", "_readme.txt", "_HELP_instructions.txt", "_RECOVERY_+", "DECRYPT_INFORMATION.html", "DECRYPT-FILES.txt", "HOW_TO_BACK_FILES.html", "ATTENTION!!!.txt", "READ_ME_NOW.txt", "IMPORTANT_READ_ME.txt", "INSTRUCTIONS.txt", "RECOVERY.txt", "Restore-My-Files.txt", "LockBit-note.hta", "[random]-readme.txt", "readme.txt", "CONTI_LOG.txt", "RyukReadMe.txt", "RyukReadMe.html", "DECRYPT-FILES.txt", "README.txt", "RECOVER-[random]-FILES.txt", "HOW_TO_DECRYPT.txt", "!!! READ ME !!!.txt", "!! READ ME !!.txt", "DECRYPT.txt", "UNLOCK.txt", "PAY.txt", "HELP.txt", "RESTORE.txt", "DECRYPT_MY_FILES.txt", "HOW_TO_UNLOCK.txt", "YOUR_FILES.txt", "FILES_ENCRYPTED.txt", "ENCRYPTED.txt", "PAYMENT.txt", "BITCOIN.txt", "RANSOM.txt". The "[random]" inside two rows is part of the row's literal text.
)rows";

// These rows use a table layout. The header has no quotes, so quoted() with no marker collects
// exactly the eleven texts in row order.
constexpr std::string_view kToolNames = R"rows(
| # | text |
|---|---|
| 1 | "mimikatz" |
| 2 | "pwdump" |
| 3 | "keylogger" |
| 4 | "nc.exe" |
| 5 | "ncat" |
| 6 | "netcat" |
| 7 | "psexec" |
| 8 | "lazagne" |
| 9 | "cryptominer" |
| 10 | "cobaltstrike" |
| 11 | "rubeus" |

)rows";

constexpr std::string_view kPaths = R"rows(
| # | text |
|---|---|
| 1 | "/etc/passwd" |
| 2 | "/etc/shadow" |
| 3 | "/etc/sudoers" |
| 4 | "/etc/ssh/sshd_config" |
| 5 | "/etc/hosts" |

)rows";

// Only the three patterns quoted after "holding " are collected; the member names in the prose are
// in backticks and are never picked up as quotes.
constexpr std::string_view kIgnoredPatterns = R"rows(
- `FileIntegrity`: leading own store `entries`, a map of records; then `cache` and the blocks; after `text_list`, the middle own stores `record_list`, a list of records each holding a text, and `patterns`, a list of texts holding "*.log", "*.tmp" and "*.swp" in that order; `alerts`; a 64-bit value 10000; five counters; `metrics`; `enabled`.
)rows";

// The quoted texts of a list, in order, between its opening words and the prose that may follow it.
std::vector<std::string> quoted(std::string_view text, std::string_view after = {}) {
  // Drops everything up to and including the first occurrence of the marker, so quotes in the
  // introductory prose are ignored.
  if (!after.empty()) text.remove_prefix(text.find(after) + after.size());
  // Ends the text at the first quote followed by a period and a space, keeping that quote. Rows
  // such as ".locked" are not matched, because their quote is followed by a period and a letter.
  if (const auto end = text.find("\". "); end != std::string_view::npos) text = text.substr(0, end + 1);  // prose after the list
  std::vector<std::string> out;
  // Each quote is paired with the next one, and the text between them is taken verbatim; the scan
  // then resumes after the closing quote. This depends on no row containing a quote character.
  for (auto open = text.find('"'); open != std::string_view::npos; open = text.find('"')) {
    const auto close = text.find('"', open + 1);
    out.emplace_back(text.substr(open + 1, close - open - 1));
    text.remove_prefix(close + 1);
  }
  return out;
}

// Copies any iterable set into an ordered std::set, so a hash set compares without regard to
// iteration order.
template <class Set>
std::set<std::string> sorted(const Set& s) {
  return {s.begin(), s.end()};
}

TEST(EndpointTables, RansomwareDetectorHoldsTheListsAsWritten) {
  const RansomwareDetector detector;
  const auto extensions = quoted(kExtensions, "in table order: ");
  // 129 rows parse but 128 are held because of the repeated ".krab". The set comparison ignores
  // that duplicate and the order, but it still catches a changed or missing spelling.
  ASSERT_EQ(extensions.size(), 129u);
  EXPECT_EQ(detector.extensions.size(), 128u);
  EXPECT_EQ(sorted(detector.extensions), std::set<std::string>(extensions.begin(), extensions.end()));

  const auto indicators = quoted(kIndicators, "in table order: ");
  ASSERT_EQ(indicators.size(), 34u);
  EXPECT_EQ(sorted(detector.indicator_names), std::set<std::string>(indicators.begin(), indicators.end()));
  // Set equality plus a size of 34 shows that the indicator list has no duplicates and none were
  // dropped.
  EXPECT_EQ(detector.indicator_names.size(), 34u);

  const auto notes = quoted(kNoteNames, "in table order: ");
  ASSERT_EQ(notes.size(), 47u);
  // Note names are compared as a vector, so their order and both repeated rows must match exactly.
  EXPECT_EQ(detector.note_names, notes);
}

TEST(EndpointTables, ProcessRegistryAndFileListsAsWritten) {
  const auto tools = quoted(kToolNames);
  ASSERT_EQ(tools.size(), 11u);
  ProcessMonitor process;
  // Tool names, registry paths and ignored patterns are each compared as ordered vectors read
  // under their locks.
  process.tool_names.read([&](const auto& v) { EXPECT_EQ(v, tools); });

  const auto paths = quoted(kPaths);
  ASSERT_EQ(paths.size(), 5u);
  RegistryMonitor registry;
  registry.paths.read([&](const auto& v) { EXPECT_EQ(v, paths); });

  const auto ignored = quoted(kIgnoredPatterns, "holding ");
  ASSERT_EQ(ignored.size(), 3u);
  FileIntegrity files;
  files.patterns.read([&](const auto& v) { EXPECT_EQ(v, ignored); });
}

}  // namespace
}  // namespace kavranel::endpoint
