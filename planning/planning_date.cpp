/*
 * Reduces a year and month, or a date, to the first day of a month. The functions that take a date
 * go through PlanningDate, whose range check covers them too.
 */
#include "planning/planning_date.h"

#include <string>

#include "platform/core/exceptions.h"

namespace planning {

platform::TDateTime PlanningDate(int year, int month) {
  if (month < 1 || month > 12 || year < 1 || year > 9999)
    throw platform::EConvertError("'" + std::to_string(month) + "/" + std::to_string(year) +
                                  "' is not a valid month");
  return platform::EncodeDate(year, month, 1);
}

platform::TDateTime PlanningDateOf(platform::TDateTime date) {
  int y = 0, m = 0, d = 0;
  platform::DecodeDate(date, y, m, d);
  return PlanningDate(y, m);
}

platform::TDateTime NextPlanningDate(platform::TDateTime date) {
  int y = 0, m = 0, d = 0;
  platform::DecodeDate(date, y, m, d);
  // December rolls into January of the next year; December 9999 throws.
  return m == 12 ? PlanningDate(y + 1, 1) : PlanningDate(y, m + 1);
}

}  // namespace planning
