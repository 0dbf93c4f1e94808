#include "screen/bulk.h"

namespace screen {

FillDecision DecideFill(double own, int64_t budget) {
  if (budget <= 0) return {FillOutcome::NothingFree, 0};
  const double fill = static_cast<double>(budget);
  if (own == fill) return {FillOutcome::AlreadyAll, fill};
  return {FillOutcome::Fill, fill};
}

}  // namespace screen
