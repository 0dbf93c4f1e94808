// Calendar rules of the planning service: planning months, working days, and the
// whole-number reading of percentages.
#pragma once

#include <vector>

#include "platform/core/datetime.h"
#include "platform/sql/database.h"

namespace server {

// The first day of the month of `date`, at midnight: the only part of a planning date
// the service looks at.
platform::TDateTime FirstOfMonth(platform::TDateTime date);

// The first day of the month after the month of `date`.
platform::TDateTime FirstOfNextMonth(platform::TDateTime date);

// Monday to Friday of the month of `date`, in order, less the dates in FERIADO.
std::vector<platform::TDateTime> WorkingDays(platform::Database& db, platform::TDateTime date);

// Whether `day` (its date part) is a working day: Monday to Friday and not in FERIADO.
bool IsWorkingDay(platform::Database& db, platform::TDateTime day);

// Nearest whole number, halves to the even neighbour (12.5 → 12, 13.5 → 14), as the
// screen reads a percentage.
double RoundHalfEven(double value);

}  // namespace server
