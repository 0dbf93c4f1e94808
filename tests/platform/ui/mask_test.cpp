#include <gtest/gtest.h>

#include "platform/ui/mask.h"

namespace platform::test {
namespace {

struct FormatCase {
  const char* mask;
  const char* value;
  const char* expected;
};

TEST(FormatMaskText, Table) {
  const FormatCase cases[] = {
      // literals not kept in the value: inserted between the stored characters
      {"99.99.99;0;_", "010203", "01.02.03"},
      {"999.999.999;0;_", "001002003", "001.002.003"},
      // literals kept: the value's literals are skipped where the mask has them
      {"99.99.99;1;_", "01.02.03", "01.02.03"},
      {"99.99.99", "01.02.03", "01.02.03"},  // keeping literals is the default
      // short values: the missing positions show the blank character
      {"99.99.99;0;_", "0102", "01.02.__"},
      {"99.99.99;0;*", "01", "01.**.**"},
      {"99.99.99;0; ", "01", "01.  .  "},
      {"99-99;0", "1", "1_-__"},  // "_" unless given
      // long values: extra characters are dropped
      {"99.99;0;_", "0102030405", "01.02"},
      // case conversion
      {">LL-000;0;_", "ab123", "AB-123"},
      {"<LL;0;_", "AB", "ab"},
      {">L<L<>L;0;_", "aBc", "Abc"},
      // escaped literals: a mask character written as a literal
      {"\\A-00;0;_", "12", "A-12"},
      {"00\\;00;0;_", "1234", "12;34"},
      {"!99/99;0;_", "1231", "12/31"},  // ! is ignored, / is a literal here
      // no mask, empty value
      {"", "abc", "abc"},
      {"99.99;0;_", "", ""},
      // non-ASCII characters count as one position each
      {">cc;0;_", "çã", "ÇÃ"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " / " + c.value);
    EXPECT_EQ(FormatMaskText(c.mask, c.value), c.expected);
  }
}

TEST(FormatMaskText, OddMasksAreReadSafely) {
  // Masks come from the host configuration: whatever they hold, formatting works.
  const FormatCase cases[] = {
      {"99\\\\", "12", "12\\"},  // an escaped backslash is a literal
      {"99\\", "12", "12"},      // a trailing escape escapes nothing
      {";0;_", "abc", "abc"},    // no mask characters: the value as it is
      {"99;", "12", "12"},       // empty optional fields take their defaults
      {"99;;", "1", "1_"},
      {"99;0;", "1", "1_"},
      {"9\\;9;0;_", "12", "1;2"},  // an escaped separator belongs to the mask
      {"\xff"
       "00;0;_",
       "12",
       "\xef\xbf\xbd"
       "12"},  // a malformed byte is one literal
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(FormatMaskText(c.mask, c.value), c.expected);
  }
}

TEST(EditMask, ParsesTheOptionalFields) {
  EditMask m("99.99;0;*");
  EXPECT_FALSE(m.KeepLiterals());
  EXPECT_EQ(m.Blank(), U'*');
  EXPECT_EQ(m.Positions().size(), 5u);
  EditMask d("00");
  EXPECT_TRUE(d.KeepLiterals());
  EXPECT_EQ(d.Blank(), U'_');
  EXPECT_TRUE(EditMask("").Empty());
}

TEST(MaskedEditBuffer, TypingFillsInputPositionsAndSkipsLiterals) {
  MaskedEditBuffer b{EditMask("99.99.99;0;_")};
  EXPECT_EQ(b.Text(), "__.__.__");
  EXPECT_EQ(b.Value(), "");
  for (char32_t ch : std::u32string(U"01x2")) b.Type(ch);  // x does not fit a digit
  EXPECT_EQ(b.Text(), "01.2_.__");
  EXPECT_EQ(b.Value(), "012");
  b.Backspace();
  EXPECT_EQ(b.Text(), "01.__.__");
  for (char32_t ch : std::u32string(U"02030405")) b.Type(ch);  // stops at the end
  EXPECT_EQ(b.Text(), "01.02.03");
  EXPECT_EQ(b.Value(), "010203");
  b.SetValue("1002");
  EXPECT_EQ(b.Text(), "10.02.__");
}

TEST(MaskedEditBuffer, RequiredPositionsAndKeptLiterals) {
  MaskedEditBuffer b{EditMask(">LL-000;1;_")};
  EXPECT_TRUE(b.Complete());  // nothing typed: not incomplete
  b.Type(U'a');
  EXPECT_FALSE(b.Complete());
  for (char32_t ch : std::u32string(U"b1c23")) b.Type(ch);  // c refused at a digit
  EXPECT_TRUE(b.Complete());
  EXPECT_EQ(b.Value(), "AB-123");
}

}  // namespace
}  // namespace platform::test
