#include "platform/core/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Names compare by ASCII letters only: the bytes of an accented letter must match
// exactly, and no byte of a UTF-8 sequence may be taken for a letter.
TEST(TextCase, NamesCompareIgnoringAsciiCase) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"CDOPERADOR", "cdOperador", true},
      {"", "", true},
      {"ANO", "ANOS", false},
      {"A_1", "a_1", true},
      {"AÇÃO", "aÇÃo", true},
      {"AÇÃO", "ação", false},
      {"[", "{", false},
      {"@", "`", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(TextCase, AsciiCaseLeavesOtherBytesAlone) {
  EXPECT_EQ(AsciiUpperCase("vrPercTempoEst_1"), "VRPERCTEMPOEST_1");
  EXPECT_EQ(AsciiLowerCase("Seção"), "seção");
  EXPECT_EQ(AsciiUpperCase("ação"), "AçãO");
}

TEST(TextCase, FoldCaseFoldsAsciiAndLatin1Letters) {
  const struct {
    std::string text, folded;
  } cases[] = {
      {"AÇÃO", "ação"},
      {"ÀÉÎÕÜ", "àéîõü"},
      {"já é", "já é"},
      // The multiplication sign has no lower case; U+00DF is already lower case.
      {"2×3ß", "2×3ß"},
      // A lead byte at the very end is left as it is.
      {"A\xC3", "a\xC3"},
      // Letters outside Latin-1 are left as they are.
      {"ĀŁ", "ĀŁ"},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldCase(c.text), c.folded) << c.text;
}

}  // namespace
}  // namespace platform
