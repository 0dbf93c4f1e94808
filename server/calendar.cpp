/*
 * Takes weekends and FERIADO dates out of the calendar, for a whole month or for one day. The
 * month form reads its holidays in one query and hands them to planning::MonthWorkingDays, while
 * the search for the next working day tests one date after another.
 */
#include "server/calendar.h"

#include "planning/available_hours.h"
#include "planning/planning_date.h"
#include "platform/core/exceptions.h"

namespace server {

using platform::TDateTime;

std::vector<TDateTime> WorkingDays(platform::Database& db, TDateTime date) {
  std::vector<TDateTime> holidays;
  db.Query("SELECT DTFERIADO FROM FERIADO WHERE DTFERIADO >= :D0 AND DTFERIADO < :D1",
           {{"D0", planning::PlanningDateOf(date)}, {"D1", planning::NextPlanningDate(date)}},
           [&](const platform::SqlRow& r) { holidays.push_back(r.Date(0)); },
           {{"DTFERIADO", platform::FieldType::DateTime}});
  return WorkingDays(date, holidays);
}

std::vector<TDateTime> WorkingDays(TDateTime date, const std::vector<TDateTime>& dates) {
  return planning::MonthWorkingDays(date, dates);
}

bool IsWorkingDay(platform::Database& db, TDateTime day) {
  const TDateTime d = platform::DateOf(day);
  const int dow = platform::DayOfWeek(d);
  // Sunday is 1 and Saturday 7; a weekend is answered without a query.
  if (dow == 1 || dow == 7) return false;
  bool holiday = false;
  db.Query("SELECT DTFERIADO FROM FERIADO WHERE DTFERIADO = :D", {{"D", d}},
           [&](const platform::SqlRow&) { holiday = true; });
  return !holiday;
}

TDateTime NextWorkingDay(platform::Database& db, TDateTime day) {
  TDateTime d = platform::DateOf(day);
  for (int i = 0; i < 366; ++i, d = d + 1.0) {
    // From a Friday in FERIADO, Saturday and Sunday fail too, and Monday is returned unless it is
    // a holiday.
    if (IsWorkingDay(db, d)) return d;
  }
  throw platform::Exception("no working day within a year of " +
                            platform::ToIsoText(platform::DateOf(day)).substr(0, 10));
}

}  // namespace server
