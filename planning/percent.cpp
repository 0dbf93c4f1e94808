#include "planning/percent.h"

#include <cmath>

#include "platform/core/round.h"

namespace planning {

int64_t WholePercent(double percent) { return platform::Round(percent); }

int64_t WholePercentSum(std::span<const double> percents) {
  int64_t sum = 0;
  for (double p : percents) sum += WholePercent(p);
  return sum;
}

int64_t FreePercent(std::span<const double> percents) {
  return kMonthPercent - WholePercentSum(percents);
}

bool IsPlannablePercent(double percent) {
  // Values far above any month are still "plannable" here; the month cap refuses them.
  return std::isfinite(percent) && percent > 0 && percent < 9.2e18 && WholePercent(percent) >= 1;
}

}  // namespace planning
