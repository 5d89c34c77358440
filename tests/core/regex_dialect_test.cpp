// compile_regex against a reference: patterns generated from a grammar of the accepted dialect,
// each written as a user writes it and, separately, as a plain PCRE2 pattern whose class escapes
// are explicit lists of the test alphabet's characters, decided by ICU. The texts are over that
// alphabet, with some bytes that are not well-formed UTF-8 among them, so the lists are exactly
// Unicode's classes there. Both must agree on every text: whether it matches, where, and where
// the first group is.
//
// The reference leaves none of the search to the engine: the test itself splits the text into its
// well-formed stretches and tries each place a match may start, in order, anchored there, on the
// stretch alone. So neither the engine's reading of where a pattern can start (anchoring, first
// characters, shortest length) nor its own handling of ill-formed bytes takes part in it.

#include "kavranel/core/regex.hpp"
#include "kavranel/core/utf8.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace kavranel {
namespace {

// Marks, joiners, connector punctuation, "²", NEL, U+180E, ZWSP, letters (with case pairs and the
// Kelvin sign that folds to "k"), digits, blanks, a line feed and ASCII punctuation that the
// dialect escapes.
const std::vector<char32_t> kAlphabet{
    U'a',    U'b',    U'k',    U'K',    U'x',    U'_',    0x00E9,  0x00C9,  0x03A3,  0x03C3, 0x212A,
    U'0',    U'7',    0x0663,  0x0301,  0x0903,  0x200C,  0x200D,  0x203F,  0x00B2,  0x0085, 0x180E,
    0x200B,  U' ',    U'\n',   U'-',    U'.',    U'!',    U'(',    U'$',    U'[',    U']',   U'^',
    U'\\',   U'{',    U'|',    U'?',    U'*',    U'#',
};

// Ill-formed sequences: a lone continuation byte, bytes never used, cut-off sequences, a
// surrogate, an overlong form and a code point past U+10FFFF.
const std::vector<std::string_view> kIllFormed{
    "\x80", "\xBF", "\xFF", "\xFE", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xED\xA0\x80", "\xC0\xAF",
    "\xF4\x90\x80\x80",
};

// The text's pieces: each well-formed character, and each ill-formed part as ICU delimits it.
struct Piece {
  std::size_t start, length;
  std::optional<char32_t> code_point;
};

std::vector<Piece> pieces(std::string_view text) {
  std::vector<Piece> out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < n;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(p, i, n, c);
    out.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(i - start),
                   c < 0 ? std::nullopt : std::optional<char32_t>(static_cast<char32_t>(c))});
  }
  return out;
}

bool characters_within_alphabet(std::string_view text) {
  for (const Piece& piece : pieces(text))
    if (piece.code_point && std::find(kAlphabet.begin(), kAlphabet.end(), *piece.code_point) == kAlphabet.end())
      return false;
  return true;
}

bool is_word(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  const std::int8_t type = u_charType(u);
  return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(u) & U_GC_M_MASK) != 0 ||
         type == U_DECIMAL_DIGIT_NUMBER || type == U_CONNECTOR_PUNCTUATION ||
         u_hasBinaryProperty(u, UCHAR_JOIN_CONTROL);
}
bool is_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }
bool is_digit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

std::string utf8(char32_t c) {
  std::string out;
  utf8::append(out, c);
  return out;
}

std::string by_number(char32_t c) { return fmt::format("\\x{{{:X}}}", static_cast<std::uint32_t>(c)); }

// The alphabet's members of a class escape, as members of a bracketed class.
std::string members(char e) {
  std::string out;
  for (char32_t c : kAlphabet) {
    bool in = false;
    switch (e) {
      case 'w': in = is_word(c); break;
      case 'W': in = !is_word(c); break;
      case 's': in = is_space(c); break;
      case 'S': in = !is_space(c); break;
      case 'd': in = is_digit(c); break;
      case 'D': in = !is_digit(c); break;
    }
    if (in) out += by_number(c);
  }
  return out;
}

std::string reference_boundary(bool negated) {
  const std::string w = "[" + members('w') + "]";
  return negated ? "(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))"
                 : "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
}

// One pattern twice over: as written for compile_regex, and the reference.
struct Pair {
  std::string written;
  std::string reference;
  Pair& operator+=(const Pair& o) {
    written += o.written;
    reference += o.reference;
    return *this;
  }
};

class Grammar {
 public:
  explicit Grammar(std::uint32_t seed) : rng_(seed) {}

  Pair pattern() { return alternatives(0); }

  std::string text() {
    std::string out;
    const std::size_t n = pick(11);
    for (std::size_t k = 0; k < n; ++k) out += utf8(kAlphabet[pick(kAlphabet.size())]);
    return out;
  }

  // A text with bytes that are not well-formed UTF-8 among the characters, first and last too.
  // (A cut-off sequence and a lone continuation byte after it may make a character outside the
  // alphabet: such a text is drawn again.)
  std::string ill_formed_text() {
    while (true) {
      std::string out;
      const std::size_t n = 1 + pick(10);
      for (std::size_t k = 0; k < n; ++k)
        out += chance(30) ? std::string(kIllFormed[pick(kIllFormed.size())]) : utf8(kAlphabet[pick(kAlphabet.size())]);
      if (characters_within_alphabet(out)) return out;
    }
  }

 private:
  std::size_t pick(std::size_t n) { return rng_() % n; }
  bool chance(std::size_t percent) { return pick(100) < percent; }
  char32_t any_char() { return kAlphabet[pick(kAlphabet.size())]; }

  // Within a group a branch now and then begins with "^", empty branches beside it, the shape
  // that the engine once took for an anchored pattern under a zero repeat.
  Pair alternatives(int depth) {
    Pair out = branch(depth);
    while (chance(depth == 0 ? 30 : 25)) {
      out += Pair{"|", "|"};
      out += branch(depth);
    }
    return out;
  }

  Pair branch(int depth) {
    Pair out;
    if (depth > 0 && chance(15)) out = {"^", "^"};
    out += sequence(depth);
    return out;
  }

  // A pattern now and then begins with a group repeated zero times, where the engine looks for
  // what anchors a pattern.
  Pair sequence(int depth) {
    Pair out;
    if (depth == 0 && chance(10)) {
      out += group(depth);
      const std::string zero = chance(50) ? "{0}" : "{0,0}";
      out += Pair{zero, zero};
    }
    const std::size_t n = pick(depth == 0 ? 5 : 4);
    for (std::size_t k = 0; k < n; ++k) out += item(depth);
    return out;
  }

  Pair group(int depth) {
    const char* open = std::array{"(", "(?:", "(?i:"}[pick(3)];
    Pair out{open, open};
    out += alternatives(depth + 1);
    out += Pair{")", ")"};
    return out;
  }

  // A character written in one of the ways the dialect allows; the reference names it by number.
  Pair character(char32_t c, bool in_class) {
    const bool punct = c > U' ' && c < 0x7F && !is_alnum(c);
    const std::string_view special = in_class ? "\\]^-[" : "\\^$.[]()|?*+{}";
    std::string written;
    switch (pick(4)) {
      case 0: written = by_number(c); break;
      case 1: written = c < 0x100 ? fmt::format("\\x{:02x}", static_cast<std::uint32_t>(c)) : by_number(c); break;
      case 2:
        if (punct) {
          written = std::string("\\") + static_cast<char>(c);
          break;
        }
        [[fallthrough]];
      default:
        if (c == U'\n' && chance(50)) written = "\\n";
        else if (c < 0x80 && special.find(static_cast<char>(c)) != std::string_view::npos)
          written = std::string("\\") + static_cast<char>(c);
        else written = utf8(c);
    }
    return {written, by_number(c)};
  }

  static bool is_alnum(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  }

  Pair item(int depth) {
    const std::size_t kind = pick(100);
    if (kind < 8) return boundary_or_anchor();
    if (kind < 11) return {"(?i)", "(?i)"};
    Pair out;
    if (kind < 45) {
      out = character(any_char(), false);
    } else if (kind < 60) {
      const char e = "wWsSdD"[pick(6)];
      out = {std::string("\\") + e, "[" + members(e) + "]"};
    } else if (kind < 65) {
      out = {".", "."};
    } else if (kind < 82 || depth >= 3) {
      out = bracket();
    } else {
      out = group(depth);
    }
    if (chance(40)) out += repeat();
    return out;
  }

  Pair boundary_or_anchor() {
    switch (pick(4)) {
      case 0: return {"^", "^"};
      case 1: return {"$", "$"};
      case 2: return {R"(\b)", reference_boundary(false)};
      default: return {R"(\B)", reference_boundary(true)};
    }
  }

  Pair bracket() {
    Pair out{"[", "["};
    if (chance(35)) out += Pair{"^", "^"};
    const std::size_t n = 1 + pick(3);
    const bool dash_first = chance(10);
    if (dash_first) out += Pair{"-", "\\-"};
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t kind = pick(10);
      if (kind < 4) {
        const char e = "wWsSdD"[pick(6)];
        out += Pair{std::string("\\") + e, members(e)};
      } else if (kind < 7) {
        out += character(any_char(), true);
      } else {
        char32_t lo = any_char(), hi = any_char();
        if (hi < lo) std::swap(lo, hi);
        out += character(lo, true);
        out += Pair{"-", "-"};
        out += character(hi, true);
      }
    }
    if (!dash_first && chance(10)) out += Pair{"-", "\\-"};
    out += Pair{"]", "]"};
    return out;
  }

  Pair repeat() {
    std::string r;
    switch (pick(7)) {
      case 6: r = chance(50) ? "{0}" : "{0,0}"; break;
      case 0: r = "?"; break;
      case 1: r = "*"; break;
      case 2: r = "+"; break;
      case 3: r = fmt::format("{{{}}}", pick(3)); break;
      case 4: r = fmt::format("{{{},}}", pick(3)); break;
      default: {
        const std::size_t lo = pick(3);
        r = fmt::format("{{{},{}}}", lo, lo + pick(3));
      }
    }
    if (chance(30)) r += '?';
    return {r, r};
  }

  std::mt19937 rng_;
};

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct DataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;

// The same line end and "$" as compile_regex; Unicode mode plays no part as the reference holds no
// class escapes. It is only ever matched on well-formed UTF-8, anchored where the test says, and
// with none of the engine's shortcuts from what a match must start or end with.
Code compile_reference(const std::string& pattern) {
  static pcre2_compile_context* const context = [] {
    pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(c, PCRE2_NEWLINE_LF);
    return c;
  }();
  int error = 0;
  PCRE2_SIZE offset = 0;
  return Code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                            PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_NO_START_OPTIMIZE, &error, &offset, context));
}

// Offsets of the whole match and of the first group (nullopt where it took no part).
struct Found {
  std::size_t start, end;
  std::optional<std::pair<std::size_t, std::size_t>> group;
  bool operator==(const Found&) const = default;
};

// The text with every byte outside printable ASCII by number, for a failure's message.
std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c >= ' ' && c < 0x7F) out += c;
    else out += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
  }
  return out;
}

std::string describe(const std::optional<Found>& f) {
  if (!f) return "no match";
  std::string out = fmt::format("[{}, {})", f->start, f->end);
  if (f->group) out += fmt::format(" group [{}, {})", f->group->first, f->group->second);
  return out;
}

// The reference's match; a match limit reached on the reference is told apart, as no verdict.
struct ReferenceMatch {
  std::optional<Found> found;
  bool limit = false;
};

// An ill-formed part of the text is matched by nothing, and no match or look-around reaches over
// it: matching within a well-formed stretch alone, where "^" and "$" hold only at the text's own
// ends, means just that. A match starts at the first place where the pattern matches, anchored:
// before a character, an ill-formed part or the text's end, as the engine has it: ill-formed
// parts side by side are one barrier, with no place between them, and the bytes that continue a
// sequence at the text's start are taken as the end of a character cut off: no place lies before
// or among them.
ReferenceMatch match_reference(pcre2_code* code, const std::string& text) {
  std::unique_ptr<pcre2_match_data, DataFree> data(pcre2_match_data_create_from_pattern(code, nullptr));
  const std::vector<Piece> all = pieces(text);
  std::size_t cut_off = 0;
  while (cut_off < text.size() && (static_cast<unsigned char>(text[cut_off]) & 0xC0) == 0x80) ++cut_off;
  std::size_t stretch = 0;  // the first piece of the well-formed stretch the place lies in
  for (std::size_t k = 0; k <= all.size(); ++k) {
    const std::size_t at = k < all.size() ? all[k].start : text.size();
    if (k > 0 && !all[k - 1].code_point) stretch = k;
    if (at < cut_off) continue;
    const bool between_ill_formed =
        k > 0 && k < all.size() && !all[k].code_point && !all[k - 1].code_point && all[k - 1].start >= cut_off;
    if (between_ill_formed) continue;
    std::size_t end = k;
    while (end < all.size() && all[end].code_point) ++end;
    const std::size_t from = stretch < all.size() ? all[stretch].start : text.size();
    const std::size_t to = end < all.size() ? all[end].start : text.size();
    const std::uint32_t options =
        PCRE2_ANCHORED | (from > 0 ? PCRE2_NOTBOL : 0) | (to < text.size() ? PCRE2_NOTEOL : 0);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data() + from), to - from, at - from,
                               options, data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) continue;
    if (rc < 0) return {std::nullopt, true};
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data.get());
    Found f{from + v[0], from + v[1], std::nullopt};
    if (rc >= 2 && v[2] != PCRE2_UNSET) f.group = std::pair<std::size_t, std::size_t>(from + v[2], from + v[3]);
    return {f, false};
  }
  return {};
}

std::optional<Found> match_ours(const Regex& re, const std::string& text) {
  const auto m = re.find(text);
  if (!m) return std::nullopt;
  Found f{static_cast<std::size_t>(m->whole.data() - text.data()),
          static_cast<std::size_t>(m->whole.data() - text.data()) + m->whole.size(), std::nullopt};
  if (m->group) {
    const auto at = static_cast<std::size_t>(m->group->data() - text.data());
    f.group = std::pair<std::size_t, std::size_t>(at, at + m->group->size());
  }
  return f;
}

TEST(RegexDialect, GeneratedPatternsMatchAsTheirReference) {
  Grammar grammar(20240611);
  std::vector<std::string> texts;
  for (int k = 0; k < 40; ++k) texts.push_back(grammar.text());
  texts.push_back("");
  texts.push_back("\xCC\x81" "a\xE2\x80\x8D" "b \xC2\xB2_\xE2\x80\xBF" "7");
  for (int k = 0; k < 24; ++k) texts.push_back(grammar.ill_formed_text());
  for (const char* ill : {"\xFF" "b", "\x80" "abk", "a\n\xFF" "b", "ab\xFF", "\xE2\x82" "a\xC0\xAF" "b\xF0\x9F\x98"})
    texts.push_back(ill);
  // Long runs of one non-word character: a class that takes such a character two ways backtracks
  // exponentially on them, and a match limit reached is a match missed.
  for (const char* run : {".", "-", "!", " ", "\xC2\xB2"}) {
    std::string text;
    for (int k = 0; k < 24; ++k) text += run;
    texts.push_back(text);
  }

  int compared = 0, disagreements = 0, limits = 0;
  for (int n = 0; n < 3000 && disagreements < 10; ++n) {
    const Pair p = grammar.pattern();
    const Result<Regex> ours = compile_regex(p.written);
    ASSERT_TRUE(ours) << p.written << ": " << ours.error();
    const Code reference = compile_reference(p.reference);
    ASSERT_TRUE(reference) << p.reference;
    for (const std::string& text : texts) {
      const ReferenceMatch expected = match_reference(reference.get(), text);
      if (expected.limit) {
        ++limits;
        continue;
      }
      const std::optional<Found> got = match_ours(*ours, text);
      ++compared;
      if (got != expected.found) {
        ++disagreements;
        ADD_FAILURE() << printable(p.written) << " on \"" << printable(text) << "\": " << describe(got) << ", the reference "
                      << describe(expected.found) << "\n  reference: " << p.reference;
      }
    }
  }
  EXPECT_GT(compared, 100000);
  EXPECT_LT(limits, compared / 1000);
}

// Patterns whose spelled form once meant something else than the pattern as written.
struct Expected {
  std::string pattern;
  std::string text;
  std::optional<std::string> match;
};

TEST(RegexDialect, ClassesWithNotWordMatchOneWayAndAsWritten) {
  const std::vector<Expected> cases{
      // "." and "-" are non-word characters as well as members: spelled as an alternation that
      // took each of them two ways, a run of them reached the engine's match limit.
      {R"([.\W]+X)", std::string(22, '.') + "a..X", "..X"},
      {R"((?:[-\W])*Z)", std::string(22, '-') + "a--Z", "--Z"},
      {R"([\s\W]+y)", std::string(22, ' ') + "a  y", "  y"},
      {R"(([a\W])+b)", std::string(22, '!') + "x!ab", "!ab"},
      {R"(^[a\W]+$)", "a-\xC2\xB2 a", "a-\xC2\xB2 a"},
      {R"(^[a\W]+$)", "ab", std::nullopt},
      {R"(^[^a\W]+$)", "b\xCC\x81_", "b\xCC\x81_"},
      {R"(^[^a\W]+$)", "ba", std::nullopt},
      {R"(w*[a\W]?w)", "w", "w"},
  };
  for (const Expected& c : cases) {
    const Result<Regex> re = compile_regex(c.pattern);
    ASSERT_TRUE(re) << c.pattern << ": " << re.error();
    const auto m = re->find(c.text);
    EXPECT_EQ(m ? std::optional<std::string>(m->whole) : std::nullopt, c.match) << c.pattern << " on " << c.text;
  }
}

TEST(RegexDialect, EngineSyntaxThatOnceSlippedPastTheSpellingIsRefused) {
  constexpr std::string_view verbs = R"~(verbs and options written "(*...)" are not supported)~";
  constexpr std::string_view groups = R"~( are not supported (only "(...)", "(?:...)", "(?i)" and "(?i:...)"))~";
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"(w*[a\W]?+w)", "possessive repeats are not supported"},
      {R"((*:[)\w])", std::string(verbs)},
      {R"((*MARK:\Q)\w)", std::string(verbs)},
      {R"((*PRUNE:[)\w])", std::string(verbs)},
      {R"((*THEN:[)\w])", std::string(verbs)},
      {"(*CR)(?x)a#\r\\w", std::string(verbs)},
      {"(*ANYCRLF)a", std::string(verbs)},
      {"(*ANY)a", std::string(verbs)},
      {"(*NUL)a", std::string(verbs)},
      {R"((?C"[")\w)", "callouts" + std::string(groups)},
      {R"((?C{[})\w)", "callouts" + std::string(groups)},
      {R"([\E]\w])", R"(the escape "\E" is not supported)"},
      {R"([\E^\W])", R"(the escape "\E" is not supported)"},
      {R"([\Q\E^\W])", R"(the escape "\Q" is not supported)"},
      {R"([\W\E])", R"(the escape "\E" is not supported)"},
      {R"((?xx)[ ]\w])", "option settings other than (?i)" + std::string(groups)},
      {R"((?xx)[ \W])", "option settings other than (?i)" + std::string(groups)},
      {R"(\b(?#c)+)", "comments" + std::string(groups)},
      {R"(\b\E*)", R"(the escape "\E" is not supported)"},
      {R"(\b\Q\E+)", R"(the escape "\Q" is not supported)"},
      {"(?x)\\b\xC2\x85+", "option settings other than (?i)" + std::string(groups)},
  };
  for (const auto& [pattern, error] : cases) {
    const Result<Regex> re = compile_regex(pattern);
    ASSERT_FALSE(re) << pattern;
    EXPECT_EQ(re.error(), error) << pattern;
  }
  // Without extended syntax a NEL is a character like any other: the repeat is its own.
  const Result<Regex> nel = compile_regex("\\b\xC2\x85+");
  ASSERT_TRUE(nel) << nel.error();
  const auto m = nel->find("a\xC2\x85\xC2\x85");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->whole, "\xC2\x85\xC2\x85");
}

TEST(RegexDialect, LimitsPassedOnlyOnceSpelledAreSaidSo) {
  constexpr std::string_view once =
      R"(the pattern is past the engine's limits once \w, \s and \b are spelled by Unicode's sets: )";
  const std::string nested = std::string(249, '(') + R"(\b)" + std::string(249, ')');
  const std::string plain = std::string(249, '(') + "a" + std::string(249, ')');
  Result<Regex> re = compile_regex(nested);
  ASSERT_FALSE(re);
  EXPECT_EQ(re.error(), std::string(once) + "parentheses are too deeply nested");
  EXPECT_TRUE(compile_regex(plain));

  re = compile_regex(R"((?:\ba){700})");
  ASSERT_FALSE(re);
  EXPECT_EQ(re.error(), std::string(once) + "regular expression is too large");
  EXPECT_TRUE(compile_regex(R"((?:\ba){20})"));

  // Past a limit as written: the engine's own verdict.
  re = compile_regex("(?:ab){40000}");
  ASSERT_FALSE(re);
  EXPECT_EQ(re.error(), "regular expression is too large");
  re = compile_regex(std::string(251, '(') + std::string(251, ')'));
  ASSERT_FALSE(re);
  EXPECT_EQ(re.error(), "groups are nested more than 250 deep");
}

}  // namespace
}  // namespace kavranel
