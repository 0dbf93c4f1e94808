#include "platform/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Utf8, CountsCharactersNotBytes) {
  EXPECT_EQ(Utf8Length("Março"), 5u);
  EXPECT_EQ(std::string("Março").size(), 6u);
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(CheckedUtf8Length("Tempo disponível para planejamento"), 34u);
  EXPECT_EQ(CheckedUtf8Length("日本"), 2u);
  EXPECT_EQ(CheckedUtf8Length("\xF0\x9F\x98\x80 ok"), 4u);  // one 4-byte character
  EXPECT_EQ(Utf8PrefixBytes("Março!", 4), 5u);
  EXPECT_EQ(Utf8PrefixBytes("ab", 9), 2u);
}

TEST(Utf8, RejectsIllFormedSequences) {
  const std::string bad[] = {
      "\x80",              // stray continuation
      "\xC3",              // truncated
      "\xC3\x28",          // bad continuation
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xFF",
      "abcdefgh\xC3",  // after the ASCII fast path
  };
  for (const std::string& s : bad) {
    EXPECT_FALSE(IsValidUtf8(s)) << testing::PrintToString(s);
    EXPECT_FALSE(CheckedUtf8Length(s).has_value());
  }
  EXPECT_TRUE(IsValidUtf8(std::string("a\0b", 3)));
  EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD\xF4\x8F\xBF\xBF"));
}

// Each ill-formed byte becomes one U+FFFD and decoding goes on with the next byte, so
// a caret never lands inside a character and no text after a bad byte is lost.
TEST(Utf8Decode, WellFormedTextRoundTripsAndEachBadByteIsOneReplacement) {
  const struct {
    const char* name;
    std::string text;
    std::u32string decoded;
  } cases[] = {
      {"ascii", "abc", U"abc"},
      {"two-byte", "Março", U"Março"},
      {"three and four bytes", "日\xF0\x9F\x98\x80", U"日\U0001F600"},
      {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"stray continuation",
       "a\x80"
       "b",
       U"a\uFFFDb"},
      {"truncated at the end", "a\xC3", U"a\uFFFD"},
      {"bad continuation keeps the next byte", "\xC3\x28", U"\uFFFD("},
      {"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"no lead byte", "\xFF", U"\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8Decode(c.text), c.decoded);
  }
  for (const auto& c : cases) {
    if (c.decoded.find(U'\uFFFD') == std::u32string::npos) {
      EXPECT_EQ(Utf8Encode(c.decoded), c.text) << c.name;
    }
  }
}

}  // namespace
}  // namespace platform
