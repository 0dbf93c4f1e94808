// An operator's available hours in a month: the hours a day of each working day (its
// dated schedule, else the operator's hours a day) less the hours lost to absences on
// working days. Without an absence or a dated schedule in the month the figure is the
// working days times the hours a day, to the last bit, as it always was.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "planning/absence_kinds.h"
#include "platform/core/datetime.h"

namespace planning {

// The working days of the month of `date`: Monday to Friday less the dates of
// `holidays` (the national ones and those of the team's plant; times of day ignored).
std::vector<platform::TDateTime> MonthWorkingDays(platform::TDateTime date,
                                                  const std::vector<platform::TDateTime>& holidays);

// An absence from `first` to `last`, both days included. `hours_a_day` empty: the whole
// of each day; else the hours lost each day (at most the day's own hours count).
struct Absence {
  platform::TDateTime first, last;
  AbsenceKind kind = AbsenceKind::Other;
  std::optional<double> hours_a_day;
};

// The hours a day from `from` on, until the next schedule's date.
struct Schedule {
  platform::TDateTime from;
  double hours_a_day = 0;
};

struct MonthHours {
  double scheduled = 0;  // the working days' hours
  double absent = 0;     // the hours of them lost to absences
  double available = 0;  // scheduled - absent
  // The absent hours by kind, in the kinds' order, only the kinds that lost some.
  std::vector<std::pair<AbsenceKind, double>> absent_by_kind;
  // The absent hours each absence took, in the order given (a day lost to several is
  // told under the one that counts it).
  std::vector<double> absent_by_absence;
  // Whether a dated schedule or an absence changed the figure's making.
  bool adjusted = false;
};

// The month of `working_days` (MonthWorkingDays) for an operator of `hours_a_day`
// with `schedules` (any order, any dates) and `absences` (any order, may overlap and
// run past the month). A day lost to several absences counts once, with the largest
// loss (a whole day before part of one), told under that absence's kind (the first kind
// in AbsenceKinds() order among equal losses). Days off the list (weekends, holidays)
// lose nothing. Hours are summed as days times hours for each run of equal values, so
// without schedules and absences `scheduled` and `available` are exactly
// working_days.size() * hours_a_day.
MonthHours AvailableHours(const std::vector<platform::TDateTime>& working_days, double hours_a_day,
                          const std::vector<Schedule>& schedules,
                          const std::vector<Absence>& absences);

// How the hours were reached when absences count: "176 h − 40 h de férias", one
// "− N h de KIND" for each kind, hours with a decimal comma when not whole ("7,5 h");
// empty when no absence took hours.
std::string AvailableHoursText(const MonthHours& hours);

}  // namespace planning
