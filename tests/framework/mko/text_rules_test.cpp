#include "framework/mko/text_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using framework::Ajusta;
using framework::EmptyString;

TEST(EmptyStringTest, Table) {
  const struct {
    std::string text;
    bool empty;
  } cases[] = {
      {"", true},       {" ", true},         {"   ", true},  {"\t", true},
      {" \r\n ", true}, {"0", false},        {" 0 ", false}, {"a", false},
      {"Março", false}, {"\xC2\xA0", false},  // a no-break space is a character typed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EmptyString(c.text), c.empty) << "\"" << c.text << "\"";
  }
}

TEST(AjustaTest, Table) {
  const struct {
    std::string text;
    int width;
    std::string expected;
  } cases[] = {
      {"5", 2, "05"},
      {"59", 2, "59"},
      {"0", 2, "00"},
      {"12", 10, "0000000012"},
      {"ABC", 10, "0000000ABC"},
      {" 7 ", 3, "007"},   // surrounding blanks are not part of a code
      {"1 2", 4, "01 2"},  // inner ones are
      {"", 10, ""},        // an absent code stays absent
      {"    ", 10, ""},
      {"12345678901", 10, "12345678901"},  // longer: kept whole, never cut
      {"1234567890", 10, "1234567890"},
      {"Março", 6, "0Março"},  // width counts characters, not bytes
      {"ção", 3, "ção"},
      {"5", 0, "5"},
      {" 5", -1, "5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ajusta(c.text, c.width), c.expected) << "\"" << c.text << "\", " << c.width;
  }
}

}  // namespace
