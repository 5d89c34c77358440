// The ASCII folding and percent decoding that the callback listener, the host's link rules, the
// text helpers and the embedded interface share.
#include <gtest/gtest.h>

#include "kavranel/core/ascii.hpp"

namespace kavranel::ascii {
namespace {

TEST(Ascii, FoldsOnlyTheLettersAToZ) {
  EXPECT_EQ(to_lower("MiXeD-09_[@`{]"), "mixed-09_[@`{]");
  // Bytes of other scripts stay as they are: "É" (C3 89) is not "é" (C3 A9).
  EXPECT_EQ(to_lower("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9");
  EXPECT_TRUE(iequals("Sec-Fetch-Dest", "sec-fetch-DEST"));
  EXPECT_FALSE(iequals("Host", "Hos"));
  EXPECT_FALSE(iequals("\xC3\x89", "\xC3\xA9"));
  EXPECT_FALSE(iequals("@", "`"));  // one apart from 'A' and 'a', never folded
  EXPECT_TRUE(istarts_with("HTTPS://x", "https://"));
  EXPECT_TRUE(istarts_with("mailto:", "MAILTO:"));
  EXPECT_FALSE(istarts_with("http:", "http://"));
}

TEST(Ascii, PercentDecoding) {
  struct Case {
    const char* text;
    bool plus_is_blank;
    std::string_view decoded;
  };
  const Case cases[] = {
      {"a%41%62c", false, "aAbc"},
      {"%e2%80%AE", false, "\xE2\x80\xAE"},
      {"%00x", false, std::string_view("\0x", 2)},
      {"100%", false, "100%"},
      {"%4", false, "%4"},
      {"%41", false, "A"},  // an escape that ends the text
      {"%zz%4g%", false, "%zz%4g%"},
      {"%%41", false, "%A"},
      {"a+b%2B", false, "a+b+"},
      {"a+b%2B", true, "a b+"},
      {"", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.text, c.plus_is_blank), c.decoded) << c.text;
  EXPECT_EQ(hex_value('f'), 15);
  EXPECT_EQ(hex_value('F'), 15);
  EXPECT_EQ(hex_value('g'), -1);
  EXPECT_EQ(hex_value('/'), -1);
}

}  // namespace
}  // namespace kavranel::ascii
