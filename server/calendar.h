// Calendar rules of the planning service: the working days of a month. Planning months
// and the whole-number reading of percentages are the shared rules of planning/.
#pragma once

#include <vector>

#include "platform/core/datetime.h"
#include "platform/sql/database.h"

namespace server {

// Monday to Friday of the month of `date`, in order, less the dates in FERIADO.
std::vector<platform::TDateTime> WorkingDays(platform::Database& db, platform::TDateTime date);
// The same with the month's FERIADO dates already read (by a statement of the caller's
// that reads them with its own rows); the time of day of a date is ignored.
std::vector<platform::TDateTime> WorkingDays(platform::TDateTime date,
                                             const std::vector<platform::TDateTime>& holidays);

// Whether `day` (its date part) is a working day: Monday to Friday and not in FERIADO.
bool IsWorkingDay(platform::Database& db, platform::TDateTime day);

// The first working day on or after `day` (its date part), by IsWorkingDay; throws
// platform::Exception when none comes within a year (a FERIADO filled with every date).
platform::TDateTime NextWorkingDay(platform::Database& db, platform::TDateTime day);

}  // namespace server
