/*
 * Rounds half to even using the floor and the distance above it.
 */
#include "platform/core/round.h"

#include <cmath>

#include "platform/core/exceptions.h"

namespace platform {

int64_t Round(double value) {
  // The limit lies just below 2^63 (about 9.223e18), so the final cast cannot overflow.
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
    throw EConvertError("Cannot round a value out of range");
  }
  const double floor = std::floor(value);
  const double diff = value - floor;
  double result = floor;
  if (diff > 0.5) {
    result = floor + 1.0;
  } else if (diff == 0.5) {
    // Halfway: the even neighbour.
    result = std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
  }
  return static_cast<int64_t>(result);
}

}  // namespace platform
