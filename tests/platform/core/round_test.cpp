/*
 * Checks rounding to a 64-bit whole number, where a half goes to the even neighbour, and the
 * refusal of values that have no such number.
 */
#include "platform/core/round.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/exceptions.h"

namespace platform {
namespace {

TEST(Round, HalvesGoToTheEvenNeighbour) {
  const struct {
    double value;
    int64_t expected;
  } cases[] = {
      {12.5, 12},
      {13.5, 14},
      {0.5, 0},
      {-0.5, 0},
      {40.6, 41},
      {40.4, 40},
      {40.5, 40},
      {-1.5, -2},
      {-2.5, -2},
      {-2.6, -3},
      {0.0, 0},
      {1.0, 1},
      {9.5, 10},
      {70.5, 70},
      {0.4, 0},
      {0.6, 1},
      {1e15 + 0.5, 1000000000000000},
      {2.4999999999999996, 2},
      {-0.49999999999999994, 0},
  };
  // The value just inside -0.5 catches rounding by a shifted cut: subtracting 0.5 from it gives
  // exactly -1 in a double, yet the answer is 0.
  for (const auto& c : cases) {
    EXPECT_EQ(Round(c.value), c.expected) << c.value;
  }
}

TEST(Round, RefusesValuesWithoutAWholeNumber) {
  // 1e19 is finite but above the 64-bit limit of about 9.22e18.
  for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e19}) {
    EXPECT_THROW(Round(v), EConvertError) << v;
  }
}

}  // namespace
}  // namespace platform
