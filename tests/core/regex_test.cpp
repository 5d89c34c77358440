/*
 * Tests the regex dialect behind compile_regex: Unicode-aware classes, word boundaries and case
 * folding; how ill-formed UTF-8 in the searched text is handled; items repeated zero times;
 * capture reporting through find; the exact wording of refused syntax; and the compiled-size
 * limit. Most tests build a table of cases and run each through compiled(), so a pattern that
 * fails to compile shows up as a test failure naming that pattern. The table is then checked with
 * matches() or find(). find results go through expect_found, which works out match offsets from
 * the returned views, so it relies on those views pointing into the searched text.
 */
#include "kavranel/core/regex.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kavranel {
namespace {

// Compiles a table pattern, recording a non-fatal failure that names the pattern and the
// compiler's message when it is refused, so one bad entry identifies itself among many.
Regex compiled(std::string_view pattern) {
  Result<Regex> c = compile_regex(pattern);
  if (!c) ADD_FAILURE() << pattern << ": " << c.error();
  return std::move(*c);
}

// One pattern, one text, and whether matches() should find the pattern anywhere in the text; the
// search is unanchored unless the pattern itself holds "^" or "$", as the "\bcat\b" on "a cat."
// entry shows.
struct Case {
  const char* pattern;
  std::string text;
  bool matches;
};

TEST(Regex, ClassesAndCaseFoldingFollowUnicode) {
  const std::vector<Case> cases{
      {R"(^\d+$)", "\xD9\xA1\xD9\xA2\xD9\xA3", true},            // Arabic-Indic digits
      {R"(^\d+$)", "\xEF\xBC\x91\xEF\xBC\x92", true},            // full-width digits
      {R"(^a\sb$)", "a\xC2\xA0" "b", true},                       // no-break space
      {R"(^a\sb$)", "a\xE3\x80\x80" "b", true},                   // ideographic space
      {R"(^a\sb$)", "a\xE2\x80\x8B" "b", false},                  // zero-width space is no white space
      {R"(^\w+$)", "caf\xC3\xA9", true},
      {R"(\bcat\b)", "cat\xC3\xA9gorie", false},                  // "é" is a word character
      {R"(\bcat\b)", "a cat.", true},
      {R"((?i)k)", "\xE2\x84\xAA", true},                        // KELVIN SIGN folds to k
      {R"((?i)stra)", "STRA", true},
      {"(?i)\xC3\xA9", "\xC3\x89", true},                         // é / É
      {R"(k)", "\xE2\x84\xAA", false},                           // no folding without (?i)
      {R"(a.b)", "a\nb", false},                                  // "." stops at a line feed only
      {R"(a.b)", "a\rb", true},
      {R"(a.b)", "a\xE2\x80\xA8" "b", true},
      {R"(x$)", "x\n", false},                                    // "$" only at the very end
      {R"(x$)", "x", true},
      {R"(^b)", "a\nb", false},
      {R"(\d)", "\xff\xfe 7", true},                              // bytes that are not UTF-8 never stop a search
      {R"(^.$)", "\xff", false},
  };
  // Each case compiles its own pattern, and the message prints both pattern and text so a failing
  // row can be found in the table.
  for (const Case& c : cases) EXPECT_EQ(compiled(c.pattern).matches(c.text), c.matches) << c.pattern << " on " << c.text;
}

// Characters whose class differs between Unicode's definitions and PCRE2's own Unicode mode, and
// a few that both agree on.
struct Char {
  const char* name;
  std::string text;
  // Whether the character should match "\w".
  bool word;
  // Whether the character should match "\s".
  bool space;
};

// A function-local static builds the table once and hands out a reference, so every form in the
// test below iterates the same characters without copying them.
const std::vector<Char>& class_table() {
  static const std::vector<Char> table{
      {"a", "a", true, false},
      {"underscore", "_", true, false},
      {"combining acute (Mn)", "\xCC\x81", true, false},
      {"Devanagari visarga (Mc)", "\xE0\xA4\x83", true, false},
      {"undertie (Pc)", "\xE2\x80\xBF", true, false},
      {"ZWNJ", "\xE2\x80\x8C", true, false},
      {"ZWJ", "\xE2\x80\x8D", true, false},
      {"roman numeral one (Nl)", "\xE2\x85\xA0", true, false},
      {"circled A (alphabetic So)", "\xE2\x92\xB6", true, false},
      {"Arabic-Indic one (Nd)", "\xD9\xA1", true, false},
      {"superscript two (No)", "\xC2\xB2", false, false},
      {"one half (No)", "\xC2\xBD", false, false},
      {"hyphen", "-", false, false},
      {"space", " ", false, true},
      {"NEL", "\xC2\x85", false, true},
      {"no-break space", "\xC2\xA0", false, true},
      {"Mongolian vowel separator", "\xE1\xA0\x8E", false, false},
      {"zero-width space", "\xE2\x80\x8B", false, false},
  };
  return table;
}

// Crosses every form with every character: 18 forms times 18 characters gives 324 checks, so each
// bracketed, negated and case-folded spelling is tested against the same Unicode definitions as
// the bare escape.
TEST(Regex, WordAndSpaceClassesAreUnicodesInsideBracketsAndOut) {
  // Each form, and whether it matches a character that is a word character / white space.
  struct Form {
    const char* pattern;
    // Captureless lambdas convert to this plain function pointer, so each form carries its
    // expected result next to its pattern.
    bool (*expected)(const Char&);
  };
  // Forms come in complementary spellings; for example "[^a\W]" negates the union of "a" and the
  // non-word characters, leaving word characters other than "a", and under (?i) "[^A\W]" must also
  // exclude lowercase "a" through folding.
  const std::vector<Form> forms{
      {R"(^\w$)", [](const Char& c) { return c.word; }},
      {R"(^[\w]$)", [](const Char& c) { return c.word; }},
      {R"(^[-\w]$)", [](const Char& c) { return c.word || c.text == "-"; }},
      {R"(^[^\w]$)", [](const Char& c) { return !c.word; }},
      {R"(^\W$)", [](const Char& c) { return !c.word; }},
      {R"(^[\W]$)", [](const Char& c) { return !c.word; }},
      {R"(^[^\W]$)", [](const Char& c) { return c.word; }},
      {R"(^[a\W]$)", [](const Char& c) { return !c.word || c.text == "a"; }},
      {R"(^[^a\W]$)", [](const Char& c) { return c.word && c.text != "a"; }},
      {R"(^[^\W_]$)", [](const Char& c) { return c.word && c.text != "_"; }},
      {R"(^\s$)", [](const Char& c) { return c.space; }},
      {R"(^[\s]$)", [](const Char& c) { return c.space; }},
      {R"(^[^\s]$)", [](const Char& c) { return !c.space; }},
      {R"(^\S$)", [](const Char& c) { return !c.space; }},
      {R"(^[\S]$)", [](const Char& c) { return !c.space; }},
      {R"(^[^\S]$)", [](const Char& c) { return c.space; }},
      {R"(^[\s\w]$)", [](const Char& c) { return c.space || c.word; }},
      {R"((?i)^[^A\W]$)", [](const Char& c) { return c.word && c.text != "a"; }},
  };
  for (const Form& f : forms) {
    // Compiled once per form, outside the inner loop, so a compile failure is reported once rather
    // than once per character.
    const Regex re = compiled(f.pattern);
    for (const Char& c : class_table())
      EXPECT_EQ(re.matches(c.text), f.expected(c)) << f.pattern << " on " << c.name;
  }
}

TEST(Regex, BoundariesFollowTheUnicodeWordCharacter) {
  // Boundaries use the same word characters as the class table. For example, "\b\wx" on "bax"
  // fails: the only "\w" followed by "x" is the "a", and it is preceded by "b", a word character,
  // so no boundary lies before it.
  const std::vector<Case> cases{
      {R"(\b\d{3}\b)", "123\xCC\x81", false},       // a mark after a digit continues the word
      {R"(\b\d{3}\b)", "123 ", true},
      {R"(\b\d{3}\b)", "x123", false},
      {R"(\bx)", "a\xCC\x81x", false},
      {R"(e\B)", "e\xCC\x81", true},
      {R"(e\B)", "e", false},                       // the text's end is a boundary
      {"\xCC\x81\\b", "e\xCC\x81 ", true},
      {R"(\b\w)", "\xC2\xB2" "a", true},              // "²" is no word character
      {R"(a\b)", "a\xC2\xB2", true},
      {R"(a\b)", "a\xE2\x80\x8D", false},             // ZWJ joins
      {R"(\Bb)", "a\xE2\x80\x8D" "b", true},
      {R"(\b\wx)", " ax", true},
      {R"(\b\wx)", "bax", false},
      {R"(\b\wx)", "\xC2\xB2" "ax", true},
      {R"(\b\wx)", "e\xCC\x81" "ax", false},
      {R"(\s\wx)", " ax", true},
      {R"(\bx)", " x", true},
      {R"((\b)+x)", " x", true},                    // a group around a boundary may be repeated
      {R"(\.\w{2,4}\.\w{2,4}$)", "x.e\xCC\x81t.exe", true},  // a decomposed "é"
      {R"(\.\w{2,4}\.\w{2,4}$)", "a.b\xC2\xB2" "c.exe", false},
  };
  for (const Case& c : cases) EXPECT_EQ(compiled(c.pattern).matches(c.text), c.matches) << c.pattern << " on " << c.text;
}

TEST(Regex, ClassEscapesKeepTheirPlaceInTheSyntax) {
  // In "[\]\\w]" the "\\" is a literal backslash, so the class is "]", "\" and "w"; in "[\]\w]"
  // the "\w" is the word class, which is why a lone backslash fails there.
  const std::vector<Case> cases{
      {R"(\\w\[)", "\\w[", true},                   // escaped punctuation is literal
      {R"(\\w\[)", "a", false},
      {R"(^[\]\\w]+$)", "]\\w", true},
      {R"(^[\]\w]+$)", "]a", true},
      {R"(^[\]\w]+$)", "\\", false},
      {R"(^[\W^a]$)", "a", true},                  // "^" is literal after the first place
      {R"(^[\W^a]$)", "b", false},
      {R"(^[\W^a]$)", "^", true},
      {R"(^[-\w]+$)", "-a", true},                  // "-" first or last is literal
      {R"(^[\w-]+$)", "-a", true},
      {R"(^[\d\-x]+$)", "1-x", true},
      {"^# \\w$", "# a", true},                    // blanks and "#" are plain characters
      {"^# \\w$", "#a", false},
      {R"(^\x{e9}\x41[\x{300}-\x{36F}]$)", "\xC3\xA9" "A\xCC\x81", true},
      {R"(^\t\n\r\f$)", "\t\n\r\f", true},
      {R"(^(\w)(?:\s)(\W)$)", "a -", true},
      {R"(^a{2}?\w*?$)", "aab", true},
      {R"(^(?i:K)k$)", "\xE2\x84\xAA" "k", true},
      {R"(^(?i:K)k$)", "kK", false},               // folding ends with its group
  };
  for (const Case& c : cases) EXPECT_EQ(compiled(c.pattern).matches(c.text), c.matches) << c.pattern << " on " << c.text;

  // The pattern has three groups, but find exposes only the whole match and the first group.
  // Tracing "a 17": "(\w)" takes "a", "\b" lies between "a" and the space, "\s" takes the space,
  // "([\W\d])" takes "1" and "(\S)" takes "7".
  const auto groups = compiled(R"((\w)\b(?:\s)([\W\d])(\S))").find("a 17");
  ASSERT_TRUE(groups);
  EXPECT_EQ(groups->whole, "a 17");
  EXPECT_EQ(groups->group, "a");
  // capture_count still counts all three groups, although find reports just the first.
  EXPECT_EQ(compiled(R"((\w)\b(?:\s)([\W\d])(\S))").capture_count(), 3u);
}

// Where a match is found, and the first group's text; nullopt where there is none.
struct Found {
  const char* pattern;
  std::string text;
  // Byte offset of the match start within text, or nullopt when no match is expected.
  std::optional<std::size_t> at;
  std::string whole;
  // nullopt means the first group took no part in the match; an empty string means it was set to
  // empty text.
  std::optional<std::string> group;
};

void expect_found(const std::vector<Found>& cases) {
  for (const Found& c : cases) {
    const auto m = compiled(c.pattern).find(c.text);
    // The offset comes from subtracting the text's start from the match's start, which is only
    // meaningful because find returns views into c.text; c.text lives in the vector and stays put
    // for the whole loop.
    const std::optional<std::size_t> at =
        m ? std::optional<std::size_t>(static_cast<std::size_t>(m->whole.data() - c.text.data())) : std::nullopt;
    EXPECT_EQ(at, c.at) << c.pattern << " on " << c.text;
    // A wrong offset has already been reported above; when either side has no match, there is no
    // whole text or group left to compare.
    if (!m || !c.at) continue;
    EXPECT_EQ(m->whole, c.whole) << c.pattern << " on " << c.text;
    // Converting to optional<string> lets an unset group compare equal to nullopt and a set but
    // empty group compare equal to "".
    EXPECT_EQ(m->group ? std::optional<std::string>(m->group) : std::nullopt, c.group) << c.pattern << " on " << c.text;
  }
}

// An ill-formed byte is matched by nothing, "." included, and a match may start right after it:
// a pattern that begins with ".*" is not held to the text's start and the starts of its lines.
TEST(Regex, MatchesStartAfterBytesThatAreNotUtf8) {
  // For "(?:(.+)|^)x" on two bad bytes then "ax", "^" cannot hold at offset 2, so the match starts
  // at 2 with ".+" taking "a". For "(.*)b" on a bad byte then "ab", the group is "a" and the match
  // starts at 1.
  expect_found({
      {R"(.*b)", "\xFF" "b", 1, "b", std::nullopt},
      {R"(.*b)", "a\xFF" "b", 2, "b", std::nullopt},
      {R"(.*)", "\x80" "abc", 1, "abc", std::nullopt},  // bytes that continue a character cut off before the text
      {R"(.*?c)", "\xFE" "abc", 1, "abc", std::nullopt},
      {R"((.*)b)", "\xFF" "ab", 1, "ab", "a"},
      {R"((?:.*a|^b))", "\xFF" "a", 1, "a", std::nullopt},
      {R"((?i).*B)", "\xC3" "b", 1, "b", std::nullopt},
      {R"((?:(.+)|^)x)", "\xFF\xFF" "ax", 2, "ax", "a"},
      {R"(.{2,}c)", "\xE2\x82" "abc", 2, "abc", std::nullopt},
      {R"(.*b)", "a\n\xFF" "b", 3, "b", std::nullopt},
      {R"(.*b)", "\xFF" "a", std::nullopt, "", std::nullopt},
      {R"(^.*b)", "\xFF" "b", std::nullopt, "", std::nullopt},  // "^" still holds only at the start
      {R"(\w.*)", "\xFF" "ab", 1, "ab", std::nullopt},
      // The text's end counts after an ill-formed byte as well.
      {R"($)", "ab\xFF", 3, "", std::nullopt},
      {R"(a*$)", "a\xC3", 2, "", std::nullopt},
      {R"(\B$)", "a\xFF\xFF", 3, "", std::nullopt},
      {R"(b$)", "b\xFF", std::nullopt, "", std::nullopt},
      {R"(^)", "\x80" "a", std::nullopt, "", std::nullopt},  // no text's start before a cut-off character
  });
}

// An item repeated zero times matches the empty text, whatever it holds, and its groups keep their
// numbers without ever being set; a "^" within it anchors nothing.
TEST(Regex, ItemsRepeatedZeroTimesMatchTheEmptyText) {
  // "(|^a){0}(b)" leaves group 1 unset because the zero-repeated item never runs. In
  // "((?:|^a){0})b", by contrast, the outer group does take part, matching empty text, so its
  // group is "" rather than nullopt.
  expect_found({
      {R"((?:|^a){0}b)", "xb", 1, "b", std::nullopt},
      {R"((?:c|^a){0}b)", "xb", 1, "b", std::nullopt},
      {R"((?:|^a){0,0}b)", "xb", 1, "b", std::nullopt},
      {R"((?:|^a){0}?b)", "xb", 1, "b", std::nullopt},
      {R"((?:(?:|^a){0})b)", "xb", 1, "b", std::nullopt},
      {R"((?:|(?:^a)){0}b|^c)", "xb", 1, "b", std::nullopt},
      {R"((|^a){0}(b))", "xb", 1, "b", std::nullopt},   // the first group is the one never set
      {R"(((?:|^a){0})b)", "xb", 1, "b", ""},
      {R"((?i)(?:|^a){0}B)", "xb", 1, "b", std::nullopt},
      {R"(a{0}b)", "ab", 1, "b", std::nullopt},
      {R"(x(?:ab){0}y)", "xaby xy", 5, "xy", std::nullopt},
      {R"((?:(a)(?:(b)|^c)){0}(d))", "xd", 1, "d", std::nullopt},
      {R"((?:|^a){0}$)", "xb", 2, "", std::nullopt},
  });
  // Groups inside a zero-repeated item still count and keep their numbers, so "(b)" is group 2
  // here.
  EXPECT_EQ(compiled(R"((|^a){0}(b))").capture_count(), 2u);
  // Both groups inside the "{0}" item are counted, alongside "(d)".
  EXPECT_EQ(compiled(R"((?:(a)(?:(b)|^c)){0}(d))").capture_count(), 3u);
}

TEST(Regex, FindGivesTheMatchAndTheFirstGroup) {
  // An alternation in which only the first branch has a group, so whether the group is set depends
  // on which branch matched.
  const Regex re = compiled(R"(key=(\w+)|none)");
  EXPECT_EQ(re.capture_count(), 1u);
  // The leftmost match is taken: "key=abc" starts at offset 2, and "\w+" stops at ";", giving
  // group "abc".
  auto m = re.find("a key=abc; b");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->whole, "key=abc");
  EXPECT_EQ(m->group, "abc");
  m = re.find("none");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->group);  // the group took no part in the match
  // Neither branch matches: "\w+" needs at least one character after "key=", and "none" does not
  // occur.
  EXPECT_FALSE(re.find("key="));
  EXPECT_EQ(compiled("a+").capture_count(), 0u);
  // pattern() gives back the source text as written.
  EXPECT_EQ(compiled("a+").pattern(), "a+");
}

// Error strings are compared exactly, so any change to a message's wording must be mirrored here.
TEST(Regex, SyntaxOutsideTheDialectIsRefusedInOurWords) {
  // Common suffix for refused group and option syntax, naming the four group forms the dialect
  // accepts.
  const std::string only = R"~( are not supported (only "(...)", "(?:...)", "(?i)" and "(?i:...)"))~";
  // Messages give positions and code points in fixed forms: for "ab" followed by a truncated
  // sequence, the ill-formed sequence starts at byte 2, and "[z-a]" is reported as U+007A-U+0061.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"(unclosed", R"~(a "(" has no closing ")")~"},
      {"a)", R"~(a ")" has no matching "(")~"},
      {"[z-a]", "the range U+007A-U+0061 in a class runs backwards"},
      {"a{2,1}", "a repeat {n,m} needs n no greater than m"},
      {"a{65536}", "repeat counts above 65535 are not supported"},
      {"\xff", "the pattern is not well-formed UTF-8 at byte 0"},
      {"ab\xC3", "the pattern is not well-formed UTF-8 at byte 2"},
      {R"(\b*)", R"("\b" cannot be repeated)"},
      {R"(a\B{2})", R"("\B" cannot be repeated)"},
      {R"(^?)", R"("^" cannot be repeated)"},
      {R"((?i)+)", R"~("(?i)" cannot be repeated)~"},
      {R"(*a)", "a repeat must follow a character, a class or a group"},
      {R"(a|{2})", "a repeat must follow a character, a class or a group"},
      {R"(a**)", "a repeat of a repeat is not supported; put the inner one in a group"},
      {R"(a{2}{3})", "a repeat of a repeat is not supported; put the inner one in a group"},
      {R"(a*+)", "possessive repeats are not supported"},
      {R"(a{,3})", R"(a "{" that does not begin a repeat {n}, {n,} or {n,m} must be written "\{")"},
      {R"(a{1)", R"(a "{" that does not begin a repeat {n}, {n,} or {n,m} must be written "\{")"},
      {R"(a])", R"(a "]" outside a class must be written "\]")"},
      {R"(a})", R"(a "}" outside a repeat must be written "\}")"},
      {R"([a-\w])", R"(a range in a class cannot end at a class escape such as "\w")"},
      {R"([\s-a])", R"(a range in a class cannot begin at a class escape such as "\w")"},
      {R"([a-\W])", R"(a range in a class cannot end at a class escape such as "\w")"},
      {R"([\W-a])", R"(a range in a class cannot begin at a class escape such as "\w")"},
      {R"([a-b-c])", R"(a "-" in a class must come first or last, or be written "\-")"},
      {R"([--a])", R"(a range in a class cannot begin at an unescaped "-"; write "\-")"},
      {R"([!--])", R"(a range in a class cannot end at an unescaped "-"; write "\-")"},
      {R"([\w)", R"(a class has no closing "]")"},
      {R"([]\w])", R"(a "]" first in a class must be written "\]")"},
      {R"([^]a])", R"(a "]" first in a class must be written "\]")"},
      {R"(^[[:alpha:]\W]$)",
       R"(a "[" in a class must be written "\[" (POSIX classes such as [:alpha:] are not supported))"},
      {R"([\B])", R"("\b" and "\B" are not supported in a class)"},
      {R"(^[\b]$)", R"("\b" and "\B" are not supported in a class)"},
      {R"(\w\)", R"(the pattern ends in a lone "\")"},
      {R"(\Q\w[\E)", R"(the escape "\Q" is not supported)"},
      {R"(\c\w)", R"(the escape "\c" is not supported)"},
      {R"(\A)", R"(the escape "\A" is not supported)"},
      {R"((a)\1)", R"(the escape "\1" is not supported)"},
      {R"(\p{L})", R"(the escape "\p" is not supported)"},
      {"\\\xC3\xA9", R"(a "\" before U+00E9 is not supported; it may only precede ASCII punctuation)"},
      {R"(\x4)", R"(an escape "\x" takes two hex digits or hex digits in braces)"},
      {R"(\x{})", R"(an escape "\x" takes two hex digits or hex digits in braces)"},
      {R"(\x{110000})", R"(an escape "\x{...}" names no character above U+10FFFF)"},
      {R"(\x{D800})", R"(an escape "\x{...}" cannot name a surrogate)"},
      {R"(^(?#\w)a$)", "comments" + only},
      {"(?x) ^ a # [ \\w\n \\w $", "option settings other than (?i)" + only},
      {"(?x)\\b #\n +", "option settings other than (?i)" + only},
      {"(?-i)a", "option settings other than (?i)" + only},
      {R"((?<=\b\w)x)", "look-behind assertions" + only},
      {R"((?=a))", "look-ahead assertions" + only},
      {R"((?<n>a))", "named groups" + only},
      {R"((?>a))", "atomic groups" + only},
      {R"((a)(?1))", "recursion and subroutine calls" + only},
      {R"((*UTF)a)", R"~(verbs and options written "(*...)" are not supported)~"},
  };
  for (const auto& [pattern, error] : cases) {
    const Result<Regex> c = compile_regex(pattern);
    // ASSERT stops the test at the first pattern that compiles, since error() is only read on a
    // refused result.
    ASSERT_FALSE(c) << pattern;
    EXPECT_EQ(c.error(), error) << pattern;
  }
}

// The second argument to compile_regex is a byte limit on the compiled form. A limit equal to the
// unlimited size is accepted and one byte less is refused, so the limit is inclusive.
TEST(Regex, CompiledSizeLimit) {
  // Repeating the group up to 200 times makes the compiled form large enough to exceed the
  // 1000-byte floor checked below.
  const std::string pattern = "(?:abc|def){1,200}";
  const Result<Regex> unlimited = compile_regex(pattern);
  ASSERT_TRUE(unlimited);
  const std::size_t size = unlimited->compiled_size();
  EXPECT_GT(size, 1000u);
  EXPECT_TRUE(compile_regex(pattern, size));
  const Result<Regex> refused = compile_regex(pattern, size - 1);
  EXPECT_FALSE(refused);
  // The message reports the actual compiled size first and the limit second, both in bytes.
  EXPECT_EQ(refused.error(), "compiled pattern of " + std::to_string(size) + " bytes exceeds the limit of " +
                               std::to_string(size - 1) + " bytes");
}

}  // namespace
}  // namespace kavranel
