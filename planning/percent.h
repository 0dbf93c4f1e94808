// Percentages of an operator's month. A percentage counts as its whole-number reading:
// the nearest whole number, halves to the even neighbour (40.5 → 40, 41.5 → 42). An
// operator-month may hold at most 100 such whole percent.
#pragma once

#include <cstdint>
#include <span>

namespace planning {

inline constexpr int64_t kMonthPercent = 100;

// The whole-number reading of `percent`. Throws platform::EConvertError when it is not
// finite or does not fit in 64 bits.
int64_t WholePercent(double percent);

// Sum of the whole-number readings of `percents`, each rounded on its own before adding.
int64_t WholePercentSum(std::span<const double> percents);

// What is left of the month: 100 less WholePercentSum(percents). Negative when the
// month is overfilled.
int64_t FreePercent(std::span<const double> percents);

// Whether a percentage can be planned at all: finite and reading as at least 1 whole
// percent. 0.5 reads as 0 and is refused, 0.6 reads as 1 and passes.
bool IsPlannablePercent(double percent);

}  // namespace planning
