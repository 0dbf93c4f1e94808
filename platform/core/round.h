// Rounding as the application reads whole numbers: to the nearest integer, a value
// exactly halfway going to the even neighbour (12.5 → 12, 13.5 → 14, -0.5 → 0).
#pragma once

#include <cstdint>

namespace platform {

// Rounds half to even. Throws EConvertError when `value` is not finite or does not fit
// in 64 bits.
int64_t Round(double value);

}  // namespace platform
