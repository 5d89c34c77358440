#include "kavranel/core/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "kavranel/core/utf8.hpp"

namespace kavranel {
namespace {

// Unicode mode for the pattern and its classes, "$" at the very end only, and a subject that is
// not well-formed UTF-8 is matched safely instead of being refused.
constexpr std::uint32_t kOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF;
// With a subject that is not well-formed, the engine (10.42) misses matches of a pattern that
// begins with ".*": it takes such a pattern to start only at the text's start or after a line
// feed, but "." stops at an ill-formed byte, after which a match may start too. This turns that
// shortcut off; it is given only to patterns that may begin with a ".", so that every other
// pattern keeps the start information (first character, start set, anchoring) it had.
constexpr std::uint32_t kMayBeginWithDotOptions = PCRE2_NO_DOTSTAR_ANCHOR;

// A line feed is the only line end, whatever the library's build default is.
pcre2_compile_context* compile_context() {
  static pcre2_compile_context* const context = [] {
    pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
    if (c) pcre2_set_newline(c, PCRE2_NEWLINE_LF);
    return c;
  }();
  return context;
}

std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return fmt::format("error {}", code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// Unicode's classes (UTS #18, Annex C) in place of the engine's own. A word character is
// Alphabetic, any mark, a decimal digit, connector punctuation or one of the two joiners; PCRE2's
// "\w" in Unicode mode is letters, every number and "_" instead, and its "\s" also takes U+180E.
// "\d" is already Unicode's decimal digit.
#define KV_WORD_SET R"(\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control})"
#define KV_WORD "[" KV_WORD_SET "]"
#define KV_NOT_WORD "[^" KV_WORD_SET "]"
constexpr std::string_view kWordSet = KV_WORD_SET;
constexpr std::string_view kWord = KV_WORD;
constexpr std::string_view kNotWord = KV_NOT_WORD;
constexpr std::string_view kSpace = R"(\p{White_Space})";
constexpr std::string_view kNotSpace = R"(\P{White_Space})";
// A boundary is where a word character and something else meet, the text's ends counting as
// something else. "A word character follows" is spelled "nothing else follows, nor the end", so
// that only look-behinds and negative look-aheads stand at the position: the engine then still
// reads the characters a match can start with from what comes after the boundary (a condition or a
// positive look-ahead would hide them, and every position of the text would be tried). The two
// branches of each exclude one another.
#define KV_WORD_FOLLOWS "(?!" KV_NOT_WORD R"(|\z))"
constexpr std::string_view kBoundary =
    "(?:(?<=" KV_WORD ")(?!" KV_WORD ")|(?<!" KV_WORD ")" KV_WORD_FOLLOWS ")";
constexpr std::string_view kNotBoundary =
    "(?:(?<=" KV_WORD ")" KV_WORD_FOLLOWS "|(?<!" KV_WORD ")(?!" KV_WORD "))";
#undef KV_WORD_FOLLOWS
#undef KV_NOT_WORD
#undef KV_WORD
#undef KV_WORD_SET

// The engine's default limit on nested parentheses; a deeper pattern is refused before the
// parser's own recursion gets that deep.
constexpr int kMaxNesting = 250;
constexpr std::uint32_t kMaxRepeat = 65535;

// ---------------------------------------------------------------------------------------------
// The pattern as a tree

enum class ClassEscape : char { Digit = 'd', NotDigit = 'D', Word = 'w', NotWord = 'W', Space = 's', NotSpace = 'S' };

// One member of a bracketed class: a character, a range, or a class escape.
struct ClassItem {
  char32_t first = 0;
  char32_t last = 0;
  std::optional<ClassEscape> escape;
};

struct Literal {
  char32_t c;
};
struct AnyChar {};        // "."
struct TextStart {};      // "^"
struct TextEnd {};        // "$"
struct CaselessFromHere {};  // "(?i)"
struct WordBoundary {
  bool negated;  // "\B"
};
struct Bracket {
  bool negated = false;
  std::vector<ClassItem> items;
};
struct Group;
using Atom = std::variant<Literal, AnyChar, TextStart, TextEnd, CaselessFromHere, WordBoundary, ClassEscape, Bracket,
                          std::unique_ptr<Group>>;

struct Repeat {
  std::uint32_t min = 0;
  std::optional<std::uint32_t> max;  // none: no upper bound
  bool lazy = false;
};

struct Item {
  Atom atom;
  std::optional<Repeat> repeat;
};

using Sequence = std::vector<Item>;
using Alternatives = std::vector<Sequence>;

enum class GroupKind { Capturing, Plain, Caseless };
struct Group {
  GroupKind kind;
  Alternatives body;
};

// ---------------------------------------------------------------------------------------------
// Reading the pattern: exactly the dialect the header lists, everything else refused by name.

struct Refusal {
  std::string message;
};

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_punct(char c) { return c > ' ' && c < 0x7F && !is_ascii_alnum(c); }

int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a group that opens "(?" and goes on with `rest` is in the engine's syntax, for the refusal.
std::string_view group_syntax_name(std::string_view rest) {
  if (rest.starts_with("=")) return "look-ahead assertions";
  if (rest.starts_with("!")) return "negative look-ahead assertions";
  if (rest.starts_with("<=") || rest.starts_with("<!")) return "look-behind assertions";
  if (rest.starts_with("<") || rest.starts_with("P") || rest.starts_with("'")) return "named groups";
  if (rest.starts_with("#")) return "comments";
  if (rest.starts_with(">")) return "atomic groups";
  if (rest.starts_with("|")) return "branch-reset groups";
  if (rest.starts_with("(")) return "conditional groups";
  if (rest.starts_with("C")) return "callouts";
  const char c = rest.empty() ? '\0' : rest[0];
  if (c == '-' && rest.size() > 1 && is_ascii_digit(rest[1])) return "recursion and subroutine calls";
  if (is_ascii_digit(c) || c == 'R' || c == '&' || c == '+') return "recursion and subroutine calls";
  return "option settings other than (?i)";
}

class Parser {
 public:
  explicit Parser(std::string_view pattern) : p_(pattern) {}

  Alternatives parse() {
    Alternatives top = alternatives(0);
    if (i_ < p_.size()) refuse(R"~(a ")" has no matching "(")~");
    return top;
  }

 private:
  [[noreturn]] static void refuse(std::string message) { throw Refusal{std::move(message)}; }

  bool at(char c) const { return i_ < p_.size() && p_[i_] == c; }
  bool at(std::string_view s) const { return p_.substr(i_).starts_with(s); }

  Alternatives alternatives(int depth) {
    Alternatives out;
    out.push_back(sequence(depth));
    while (at('|')) {
      ++i_;
      out.push_back(sequence(depth));
    }
    return out;
  }

  Sequence sequence(int depth) {
    Sequence out;
    out.reserve(std::min<std::size_t>(p_.size() - i_, 16));
    while (i_ < p_.size() && !at('|') && !at(')')) {
      Item& item = out.emplace_back(Item{atom(depth), std::nullopt});
      item.repeat = repeat(item.atom);
    }
    return out;
  }

  Atom atom(int depth) {
    const char c = p_[i_];
    switch (c) {
      case '\\': return escape(false);
      case '[': return bracket();
      case '(': return group(depth);
      case '.': ++i_; return AnyChar{};
      case '^': ++i_; return TextStart{};
      case '$': ++i_; return TextEnd{};
      case '?':
      case '*':
      case '+': refuse("a repeat must follow a character, a class or a group");
      case '{':
        if (repeat_count_ends(i_)) refuse("a repeat must follow a character, a class or a group");
        refuse(R"(a "{" that does not begin a repeat {n}, {n,} or {n,m} must be written "\{")");
      case ']': refuse(R"(a "]" outside a class must be written "\]")");
      case '}': refuse(R"(a "}" outside a repeat must be written "\}")");
      default: return Literal{character()};
    }
  }

  // The UTF-8 character at the reading place.
  char32_t character() {
    if (static_cast<unsigned char>(p_[i_]) < 0x80) return static_cast<char32_t>(p_[i_++]);
    const utf8::Step step = utf8::decode(p_, i_);
    if (!step.code_point) refuse(fmt::format("the pattern is not well-formed UTF-8 at byte {}", i_));
    i_ += step.length;
    return *step.code_point;
  }

  // An escape, at a backslash: a character, a class escape, or (outside classes) a boundary.
  Atom escape(bool in_class) {
    if (i_ + 1 >= p_.size()) refuse(R"(the pattern ends in a lone "\")");
    const char e = p_[i_ + 1];
    i_ += 2;
    switch (e) {
      case 'd':
      case 'D':
      case 'w':
      case 'W':
      case 's':
      case 'S': return static_cast<ClassEscape>(e);
      case 'b':
      case 'B':
        if (in_class) refuse(R"("\b" and "\B" are not supported in a class)");
        return WordBoundary{e == 'B'};
      case 'n': return Literal{U'\n'};
      case 'r': return Literal{U'\r'};
      case 't': return Literal{U'\t'};
      case 'f': return Literal{U'\f'};
      case 'x': return Literal{hex_escape()};
      default: break;
    }
    if (is_ascii_punct(e)) return Literal{static_cast<char32_t>(e)};
    if (is_ascii_alnum(e)) refuse(fmt::format(R"(the escape "\{}" is not supported)", e));
    i_ -= 1;
    const char32_t after = character();
    refuse(fmt::format(R"(a "\" before U+{:04X} is not supported; it may only precede ASCII punctuation)",
                       static_cast<std::uint32_t>(after)));
  }

  // "\xhh" (two hex digits) or "\x{h...}", just after the "x".
  char32_t hex_escape() {
    constexpr std::string_view form = R"(an escape "\x" takes two hex digits or hex digits in braces)";
    if (at('{')) {
      std::uint32_t value = 0;
      std::size_t j = i_ + 1;
      for (; j < p_.size() && hex_value(p_[j]) >= 0; ++j) {
        value = value * 16 + static_cast<std::uint32_t>(hex_value(p_[j]));
        if (value > 0x10FFFF) refuse(R"(an escape "\x{...}" names no character above U+10FFFF)");
      }
      if (j == i_ + 1 || j >= p_.size() || p_[j] != '}') refuse(std::string(form));
      if (value >= 0xD800 && value <= 0xDFFF) refuse(R"(an escape "\x{...}" cannot name a surrogate)");
      i_ = j + 1;
      return value;
    }
    if (i_ + 1 < p_.size() && hex_value(p_[i_]) >= 0 && hex_value(p_[i_ + 1]) >= 0) {
      const auto value = static_cast<char32_t>(hex_value(p_[i_]) * 16 + hex_value(p_[i_ + 1]));
      i_ += 2;
      return value;
    }
    refuse(std::string(form));
  }

  Atom bracket() {
    Bracket out;
    ++i_;
    if (at('^')) {
      out.negated = true;
      ++i_;
    }
    if (at(']')) refuse(R"(a "]" first in a class must be written "\]")");
    while (true) {
      if (i_ >= p_.size()) refuse(R"(a class has no closing "]")");
      if (at(']')) break;
      ClassItem item = class_member(out.items.empty());
      if (at('-') && i_ + 1 < p_.size() && p_[i_ + 1] != ']') {
        ++i_;
        if (item.escape) refuse(R"(a range in a class cannot begin at a class escape such as "\w")");
        if (at('-')) refuse(R"(a range in a class cannot end at an unescaped "-"; write "\-")");
        const ClassItem end = class_member(false);
        if (end.escape) refuse(R"(a range in a class cannot end at a class escape such as "\w")");
        if (end.first < item.first)
          refuse(fmt::format("the range U+{:04X}-U+{:04X} in a class runs backwards",
                             static_cast<std::uint32_t>(item.first), static_cast<std::uint32_t>(end.first)));
        item.last = end.first;
      }
      out.items.push_back(item);
    }
    ++i_;
    return out;
  }

  // One character or class escape in a class; a "-" is a character only first or last.
  ClassItem class_member(bool first) {
    const char c = p_[i_];
    if (c == '[')
      refuse(R"(a "[" in a class must be written "\[" (POSIX classes such as [:alpha:] are not supported))");
    if (c == '-') {
      if (i_ + 1 >= p_.size()) refuse(R"(a class has no closing "]")");
      if (!first && !(i_ + 1 < p_.size() && p_[i_ + 1] == ']'))
        refuse(R"(a "-" in a class must come first or last, or be written "\-")");
      ++i_;
      ClassItem dash{U'-', U'-', std::nullopt};
      if (at('-') && i_ + 1 < p_.size() && p_[i_ + 1] != ']')
        refuse(R"(a range in a class cannot begin at an unescaped "-"; write "\-")");
      return dash;
    }
    if (c != '\\') {
      const char32_t ch = character();
      return {ch, ch, std::nullopt};
    }
    const Atom a = escape(true);
    if (const auto* e = std::get_if<ClassEscape>(&a)) return {0, 0, *e};
    const char32_t ch = std::get<Literal>(a).c;
    return {ch, ch, std::nullopt};
  }

  Atom group(int depth) {
    if (depth + 1 > kMaxNesting) refuse(fmt::format("groups are nested more than {} deep", kMaxNesting));
    GroupKind kind = GroupKind::Capturing;
    if (at("(*")) refuse(R"~(verbs and options written "(*...)" are not supported)~");
    if (at("(?")) {
      if (at("(?:")) {
        kind = GroupKind::Plain;
        i_ += 3;
      } else if (at("(?i:")) {
        kind = GroupKind::Caseless;
        i_ += 4;
      } else if (at("(?i)")) {
        i_ += 4;
        return CaselessFromHere{};
      } else {
        refuse(fmt::format(R"~({} are not supported (only "(...)", "(?:...)", "(?i)" and "(?i:...)"))~",
                           group_syntax_name(p_.substr(i_ + 2))));
      }
    } else {
      ++i_;
    }
    auto g = std::make_unique<Group>(Group{kind, alternatives(depth + 1)});
    if (!at(')')) refuse(R"~(a "(" has no closing ")")~");
    ++i_;
    return g;
  }

  // Whether "{n}", "{n,}" or "{n,m}" starts at j.
  bool repeat_count_ends(std::size_t j) const {
    std::size_t k = j + 1;
    const std::size_t digits = k;
    while (k < p_.size() && is_ascii_digit(p_[k])) ++k;
    if (k == digits) return false;
    if (k < p_.size() && p_[k] == '}') return true;
    if (k >= p_.size() || p_[k] != ',') return false;
    ++k;
    while (k < p_.size() && is_ascii_digit(p_[k])) ++k;
    return k < p_.size() && p_[k] == '}';
  }

  std::uint32_t count() {
    std::uint32_t n = 0;
    for (; i_ < p_.size() && is_ascii_digit(p_[i_]); ++i_) {
      n = n * 10 + static_cast<std::uint32_t>(p_[i_] - '0');
      if (n > kMaxRepeat) refuse(fmt::format("repeat counts above {} are not supported", kMaxRepeat));
    }
    return n;
  }

  // The text of an atom that matches no character and so takes no repeat, or nothing.
  static std::string_view unrepeatable_name(const Atom& a) {
    if (std::holds_alternative<TextStart>(a)) return "^";
    if (std::holds_alternative<TextEnd>(a)) return "$";
    if (std::holds_alternative<CaselessFromHere>(a)) return "(?i)";
    if (const auto* b = std::get_if<WordBoundary>(&a)) return b->negated ? R"(\B)" : R"(\b)";
    return {};
  }

  bool repeat_follows() const { return at('?') || at('*') || at('+') || (at('{') && repeat_count_ends(i_)); }

  std::optional<Repeat> repeat(const Atom& repeated) {
    if (!repeat_follows()) return std::nullopt;
    if (const std::string_view name = unrepeatable_name(repeated); !name.empty())
      refuse(fmt::format(R"("{}" cannot be repeated)", name));
    Repeat r;
    switch (p_[i_++]) {
      case '?': r.max = 1; break;
      case '*': break;
      case '+': r.min = 1; break;
      default:
        r.min = count();
        if (at('}')) {
          r.max = r.min;
        } else {
          ++i_;  // ","
          if (!at('}')) r.max = count();
        }
        ++i_;  // "}"
        if (r.max && *r.max < r.min) refuse("a repeat {n,m} needs n no greater than m");
    }
    if (at('?')) {
      r.lazy = true;
      ++i_;
    }
    if (at('+')) refuse("possessive repeats are not supported");
    if (repeat_follows()) refuse("a repeat of a repeat is not supported; put the inner one in a group");
    return r;
  }

  std::string_view p_;
  std::size_t i_ = 0;
};

// ---------------------------------------------------------------------------------------------
// What the tree holds, for the engine's options and for items repeated zero times

const Group* group_of(const Item& item) {
  const auto* g = std::get_if<std::unique_ptr<Group>>(&item.atom);
  return g ? g->get() : nullptr;
}

bool never_taken(const Item& item) { return item.repeat && item.repeat->max == 0; }

bool may_be_empty(const Alternatives& alts);

// Whether the item can match the empty text, so that what follows it may begin a match too.
bool may_be_empty(const Item& item) {
  if (item.repeat && item.repeat->min == 0) return true;
  if (const Group* g = group_of(item)) return may_be_empty(g->body);
  return std::holds_alternative<TextStart>(item.atom) || std::holds_alternative<TextEnd>(item.atom) ||
         std::holds_alternative<CaselessFromHere>(item.atom) || std::holds_alternative<WordBoundary>(item.atom);
}

bool may_be_empty(const Alternatives& alts) {
  return std::any_of(alts.begin(), alts.end(), [](const Sequence& seq) {
    return std::all_of(seq.begin(), seq.end(), [](const Item& item) { return may_be_empty(item); });
  });
}

// Whether a "." may be the first character a match takes: first in a branch, within groups or
// after items that can match nothing.
bool may_begin_with_dot(const Alternatives& alts) {
  for (const Sequence& seq : alts) {
    for (const Item& item : seq) {
      if (never_taken(item)) continue;
      if (std::holds_alternative<AnyChar>(item.atom)) return true;
      if (const Group* g = group_of(item); g && may_begin_with_dot(g->body)) return true;
      if (!may_be_empty(item)) break;
    }
  }
  return false;
}

std::size_t capture_groups(const Alternatives& alts) {
  std::size_t n = 0;
  for (const Sequence& seq : alts)
    for (const Item& item : seq)
      if (const Group* g = group_of(item)) n += (g->kind == GroupKind::Capturing) + capture_groups(g->body);
  return n;
}

// ---------------------------------------------------------------------------------------------
// Writing the engine's pattern from the tree, the class escapes by Unicode's sets

// A character as the engine reads it in a class or out: letters, digits and other text as they
// are, ASCII punctuation escaped, blanks and controls by number.
void append_character(std::string& to, char32_t c) {
  if (c < 0x80 && is_ascii_alnum(static_cast<char>(c))) {
    to += static_cast<char>(c);
  } else if (c < 0x80 && is_ascii_punct(static_cast<char>(c))) {
    to += '\\';
    to += static_cast<char>(c);
  } else if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) {
    fmt::format_to(std::back_inserter(to), "\\x{{{:X}}}", static_cast<std::uint32_t>(c));
  } else {
    utf8::append(to, c);
  }
}

// A class escape outside a class. "\d", "\D" and the two property escapes of "\s" and "\S" stand
// in a class as they are too.
void append_class_escape(std::string& to, ClassEscape e) {
  switch (e) {
    case ClassEscape::Digit: to += R"(\d)"; break;
    case ClassEscape::NotDigit: to += R"(\D)"; break;
    case ClassEscape::Word: to += kWord; break;
    case ClassEscape::NotWord: to += kNotWord; break;
    case ClassEscape::Space: to += kSpace; break;
    case ClassEscape::NotSpace: to += kNotSpace; break;
  }
}

// A member of a class other than "\W", as it stands inside the brackets.
void append_class_member(std::string& to, const ClassItem& item) {
  if (!item.escape) {
    append_character(to, item.first);
    if (item.last != item.first) {
      to += '-';
      append_character(to, item.last);
    }
  } else if (item.escape == ClassEscape::Word) {
    to += kWordSet;
  } else {
    append_class_escape(to, *item.escape);
  }
}

class Renderer {
 public:
  explicit Renderer(std::size_t size_hint) { out_.reserve(size_hint + 256); }

  std::string render(const Alternatives& top) && {
    alternatives(top);
    return std::move(out_);
  }

 private:
  void alternatives(const Alternatives& alts) {
    for (std::size_t k = 0; k < alts.size(); ++k) {
      if (k) out_ += '|';
      for (const Item& item : alts[k]) {
        if (never_taken(item)) {
          placeholder(item);
          continue;
        }
        std::visit([this](const auto& a) { atom(a); }, item.atom);
        if (item.repeat) repeat(*item.repeat);
      }
    }
  }

  // An item repeated zero times matches the empty text and sets none of its groups. The engine
  // (10.42) may take a whole pattern to be anchored at the text's start when such a group has a
  // branch beginning with "^", so the item is written as nothing, or, where it holds groups, as
  // that many empty groups repeated zero times, which keep the numbers of the groups after it.
  void placeholder(const Item& item) {
    const Group* g = group_of(item);
    const std::size_t groups = g ? (g->kind == GroupKind::Capturing) + capture_groups(g->body) : 0;
    if (groups == 0) return;
    out_ += "(?:";
    for (std::size_t k = 0; k < groups; ++k) out_ += "()";
    out_ += "){0}";
  }

  void atom(const Literal& l) { append_character(out_, l.c); }
  void atom(const AnyChar&) { out_ += '.'; }
  void atom(const TextStart&) { out_ += '^'; }
  void atom(const TextEnd&) { out_ += '$'; }
  void atom(const CaselessFromHere&) { out_ += "(?i)"; }
  void atom(const WordBoundary& b) { out_ += b.negated ? kNotBoundary : kBoundary; }
  void atom(ClassEscape e) { append_class_escape(out_, e); }
  void atom(const std::unique_ptr<Group>& g) {
    out_ += g->kind == GroupKind::Capturing ? "(" : g->kind == GroupKind::Plain ? "(?:" : "(?i:";
    alternatives(g->body);
    out_ += ')';
  }

  // A class holding "\W" beside other members P is P together with everything that is no word
  // character, a complement inside a union that one class cannot hold. It is written so that no
  // character can match two ways, and stays one character long:
  //   [P\W]  -> (?:[P]|(?![P])[^word])     [^P\W] -> (?:(?![P])[word])
  //   [\W]   -> [^word]                    [^\W]  -> [word]
  void atom(const Bracket& b) {
    bool not_word = false;
    std::string members;
    for (const ClassItem& item : b.items) {
      if (item.escape == ClassEscape::NotWord) {
        not_word = true;
      } else {
        append_class_member(members, item);
      }
    }
    if (!not_word) {
      out_.append(b.negated ? "[^" : "[").append(members).append("]");
    } else if (members.empty()) {
      out_ += b.negated ? kWord : kNotWord;
    } else if (!b.negated) {
      out_.append("(?:[").append(members).append("]|(?![").append(members).append("])").append(kNotWord).append(")");
    } else {
      out_.append("(?:(?![").append(members).append("])").append(kWord).append(")");
    }
  }

  void repeat(const Repeat& r) {
    if (r.min == 0 && r.max == 1) out_ += '?';
    else if (r.min == 0 && !r.max) out_ += '*';
    else if (r.min == 1 && !r.max) out_ += '+';
    else if (r.max == r.min) fmt::format_to(std::back_inserter(out_), "{{{}}}", r.min);
    else if (!r.max) fmt::format_to(std::back_inserter(out_), "{{{},}}", r.min);
    else fmt::format_to(std::back_inserter(out_), "{{{},{}}}", r.min, *r.max);
    if (r.lazy) out_ += '?';
  }

  std::string out_;
};

pcre2_code* compile_text(std::string_view text, std::uint32_t options, int& code) {
  PCRE2_SIZE offset = 0;
  return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &code, &offset,
                       compile_context());
}

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

void Regex::Free::operator()(pcre2_code* code) const { pcre2_code_free(code); }

std::size_t Regex::capture_count() const {
  std::uint32_t n = 0;
  pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &n);
  return n;
}

std::size_t Regex::compiled_size() const {
  std::size_t n = 0;
  pcre2_pattern_info(code_.get(), PCRE2_INFO_SIZE, &n);
  return n;
}

namespace {

// Whether the text ends in a byte sequence that is not well-formed UTF-8.
bool ends_ill_formed(std::string_view text) {
  if (text.empty()) return false;
  std::size_t last = text.size() - 1;  // where the last character would begin
  while (last > 0 && text.size() - last < 4 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
  const utf8::Step step = utf8::decode(text, last);
  return !step.code_point || last + step.length != text.size();
}

}  // namespace

std::optional<RegexMatch> Regex::find(std::string_view text) const {
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
  if (!data) throw std::bad_alloc();
  const auto match_from = [&](std::size_t start) {
    return pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, data.get(),
                       nullptr);
  };
  int rc = match_from(0);
  // The engine (10.42) tries no match at the end of a text that ends in an ill-formed sequence,
  // where one that is empty may still be found ("$", "a*$"): tried there on its own.
  if (rc == PCRE2_ERROR_NOMATCH && ends_ill_formed(text)) rc = match_from(text.size());
  if (rc == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
  if (rc < 0) return std::nullopt;  // no match, or a match limit reached
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  RegexMatch match{text.substr(ovector[0], ovector[1] - ovector[0]), std::nullopt};
  if (rc >= 2 && ovector[2] != PCRE2_UNSET) match.group = text.substr(ovector[2], ovector[3] - ovector[2]);
  return match;
}

Result<Regex> compile_regex(std::string_view pattern, std::size_t max_compiled_bytes) {
  std::string spelled;
  std::uint32_t options = kOptions;
  try {
    const Alternatives tree = Parser(pattern).parse();
    if (may_begin_with_dot(tree)) options |= kMayBeginWithDotOptions;
    spelled = Renderer(pattern.size()).render(tree);
  } catch (Refusal& refused) {
    return unexpected(std::move(refused.message));
  }
  // The syntax is checked, so only one of the engine's limits can refuse the spelled text: the
  // written text tells whether the pattern is past it as written or only once spelled.
  int code = 0;
  std::unique_ptr<pcre2_code, CodeFree> compiled(compile_text(spelled, options, code));
  if (!compiled) {
    if (code == PCRE2_ERROR_HEAP_FAILED) throw std::bad_alloc();
    int written_code = 0;
    if (!std::unique_ptr<pcre2_code, CodeFree>(compile_text(pattern, options, written_code))) {
      if (written_code == PCRE2_ERROR_HEAP_FAILED) throw std::bad_alloc();
      return unexpected(error_text(written_code));
    }
    return unexpected(
        R"(the pattern is past the engine's limits once \w, \s and \b are spelled by Unicode's sets: )" +
        error_text(code));
  }
  Regex regex(compiled.release(), pattern);
  if (const std::size_t size = regex.compiled_size(); size > max_compiled_bytes)
    return unexpected(
        fmt::format("compiled pattern of {} bytes exceeds the limit of {} bytes", size, max_compiled_bytes));
  return regex;
}

}  // namespace kavranel
