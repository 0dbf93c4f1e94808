#include "server/calendar.h"

#include <cmath>
#include <set>

namespace server {

using platform::TDateTime;

TDateTime FirstOfMonth(TDateTime date) {
  int y = 0, m = 0, d = 0;
  platform::DecodeDate(date, y, m, d);
  return platform::EncodeDate(y, m, 1);
}

TDateTime FirstOfNextMonth(TDateTime date) {
  int y = 0, m = 0, d = 0;
  platform::DecodeDate(date, y, m, d);
  return m == 12 ? platform::EncodeDate(y + 1, 1, 1) : platform::EncodeDate(y, m + 1, 1);
}

std::vector<TDateTime> WorkingDays(platform::Database& db, TDateTime date) {
  const TDateTime first = FirstOfMonth(date);
  const TDateTime next = FirstOfNextMonth(date);
  std::set<double> holidays;
  db.Query("SELECT DTFERIADO FROM FERIADO WHERE DTFERIADO >= :D0 AND DTFERIADO < :D1",
           {{"D0", first}, {"D1", next}},
           [&](const platform::SqlRow& r) { holidays.insert(platform::DateOf(r.Date(0)).Value); },
           {{"DTFERIADO", platform::FieldType::DateTime}});
  std::vector<TDateTime> days;
  for (TDateTime d = first; d < next; d = d + 1.0) {
    const int dow = platform::DayOfWeek(d);
    if (dow != 1 && dow != 7 && !holidays.contains(d.Value)) days.push_back(d);
  }
  return days;
}

bool IsWorkingDay(platform::Database& db, TDateTime day) {
  const TDateTime d = platform::DateOf(day);
  const int dow = platform::DayOfWeek(d);
  if (dow == 1 || dow == 7) return false;
  bool holiday = false;
  db.Query("SELECT DTFERIADO FROM FERIADO WHERE DTFERIADO = :D", {{"D", d}},
           [&](const platform::SqlRow&) { holiday = true; });
  return !holiday;
}

double RoundHalfEven(double value) {
  // nearbyint rounds in the current mode, which is to nearest, ties to even, unless
  // someone changed it; do not rely on that.
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

}  // namespace server
