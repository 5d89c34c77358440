#include "kavranel/core/regex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavranel {
namespace {

Regex compiled(std::string_view pattern) {
  Result<Regex> c = compile_regex(pattern);
  if (!c) ADD_FAILURE() << pattern << ": " << c.error();
  return std::move(*c);
}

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
  for (const Case& c : cases) EXPECT_EQ(compiled(c.pattern).matches(c.text), c.matches) << c.pattern << " on " << c.text;
}

TEST(Regex, FindGivesTheMatchAndTheFirstGroup) {
  const Regex re = compiled(R"(key=(\w+)|none)");
  EXPECT_EQ(re.capture_count(), 1u);
  auto m = re.find("a key=abc; b");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->whole, "key=abc");
  EXPECT_EQ(m->group, "abc");
  m = re.find("none");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->group);  // the group took no part in the match
  EXPECT_FALSE(re.find("key="));
  EXPECT_EQ(compiled("a+").capture_count(), 0u);
  EXPECT_EQ(compiled("a+").pattern(), "a+");
}

TEST(Regex, ErrorsComeAsTheEnginesText) {
  const std::vector<std::pair<const char*, const char*>> cases{
      {"(unclosed", "missing closing parenthesis"},
      {"[z-a]", "range out of order in character class"},
      {"a{2,1}", "numbers out of order in {} quantifier"},
      {"\xff", "UTF-8 error: illegal byte (0xfe or 0xff)"},
  };
  for (const auto& [pattern, error] : cases) {
    const Result<Regex> c = compile_regex(pattern);
    EXPECT_FALSE(c) << pattern;
    EXPECT_EQ(c.error(), error) << pattern;
  }
}

TEST(Regex, CompiledSizeLimit) {
  const std::string pattern = "(?:abc|def){1,200}";
  const Result<Regex> unlimited = compile_regex(pattern);
  ASSERT_TRUE(unlimited);
  const std::size_t size = unlimited->compiled_size();
  EXPECT_GT(size, 1000u);
  EXPECT_TRUE(compile_regex(pattern, size));
  const Result<Regex> refused = compile_regex(pattern, size - 1);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error(), "compiled pattern of " + std::to_string(size) + " bytes exceeds the limit of " +
                               std::to_string(size - 1) + " bytes");
}

}  // namespace
}  // namespace kavranel
