// The planning date: the first day of a planning month at midnight. Every remote call
// that names a month carries this date, and every stored plan line is filed under it.
#pragma once

#include "platform/core/datetime.h"

namespace planning {

// The first day of month `month` (1..12) of `year`, time of day zero. Throws
// platform::EConvertError when the pair is no valid month of the calendar.
platform::TDateTime PlanningDate(int year, int month);

// The planning date of the month that `date` falls in (its day and time dropped).
platform::TDateTime PlanningDateOf(platform::TDateTime date);

// The planning date of the month after the month of `date`.
platform::TDateTime NextPlanningDate(platform::TDateTime date);

}  // namespace planning
