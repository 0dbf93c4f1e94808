#include "platform/sql/sql_values.h"

#include <gtest/gtest.h>

#include "platform/core/datetime.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;

// The text a date parameter is bound as: the date alone at midnight, the time to the
// second otherwise, the milliseconds only when there are some; every part zero-padded.
TEST(DateText, WritesTheDateAndOnlyTheTimePartsItHas) {
  const struct {
    platform::TDateTime value;
    const char* text;
  } cases[] = {
      {EncodeDate(2024, 3, 1), "2024-03-01"},
      {EncodeDate(9, 1, 2), "0009-01-02"},
      {EncodeDate(9999, 12, 31), "9999-12-31"},
      {EncodeDate(2024, 3, 15) + EncodeTime(9, 5, 7, 0).Value, "2024-03-15 09:05:07"},
      {EncodeDate(2024, 3, 15) + EncodeTime(23, 59, 59, 999).Value, "2024-03-15 23:59:59.999"},
      {EncodeDate(2024, 3, 15) + EncodeTime(0, 0, 0, 7).Value, "2024-03-15 00:00:00.007"},
      {EncodeDate(2024, 3, 15) + EncodeTime(0, 1, 0, 0).Value, "2024-03-15 00:01:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::sql_values::DateText(c.value), c.text);
  }
}

}  // namespace
