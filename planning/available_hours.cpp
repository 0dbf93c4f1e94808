/*
 * Works out an operator's hours in a month and puts the result into words. MonthWorkingDays gives
 * the days, and AvailableHours walks them once, moving through the sorted schedules as their dates
 * are reached and charging each day to at most one absence. Hours gather in RunSum objects, whose
 * last run is counted only when Total is called. AvailableHoursText then spells out the finished
 * MonthHours.
 */
#include "planning/available_hours.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "planning/planning_date.h"

namespace planning {

using platform::TDateTime;

std::vector<TDateTime> MonthWorkingDays(TDateTime date, const std::vector<TDateTime>& dates) {
  const TDateTime first = PlanningDateOf(date);
  const TDateTime next = NextPlanningDate(date);
  std::set<double> holidays;
  // The time is dropped so that a holiday given with one still equals the midnight value looked up
  // below.
  for (TDateTime d : dates) holidays.insert(platform::DateOf(d).Value);
  std::vector<TDateTime> days;
  for (TDateTime d = first; d < next; d = d + 1.0) {
    const int dow = platform::DayOfWeek(d);
    if (dow != 1 && dow != 7 && !holidays.contains(d.Value)) days.push_back(d);
  }
  return days;
}

namespace {

// Adds `count` days of `hours` to `total`, as one product.
struct RunSum {
  double total = 0;
  double hours = 0;
  double count = 0;
  void Add(double h) {
    // A new value closes the run: 10 days of 8 and then 12 of 6 add 80 and 72.
    if (count > 0 && h != hours) Flush();
    hours = h;
    ++count;
  }
  void Flush() {
    if (count > 0) total += count * hours;
    count = 0;
  }
  double Total() {
    Flush();
    return total;
  }
};

}  // namespace

MonthHours AvailableHours(const std::vector<TDateTime>& working_days, double hours_a_day,
                          const std::vector<Schedule>& schedules,
                          const std::vector<Absence>& absences) {
  std::vector<Schedule> dated = schedules;
  for (Schedule& s : dated) s.from = platform::DateOf(s.from);
  // Stable, so of two schedules with the same date the later in the list is applied last and wins.
  std::stable_sort(dated.begin(), dated.end(),
                   [](const Schedule& a, const Schedule& b) { return a.from < b.from; });
  MonthHours out;
  RunSum scheduled;
  // The absent hours by kind, each kind's days summed by runs of equal losses.
  std::map<AbsenceKind, RunSum> lost;
  std::vector<RunSum> by_absence(absences.size());
  size_t next_schedule = 0;
  double today = hours_a_day;
  bool dated_day = false;
  for (TDateTime day : working_days) {
    day = platform::DateOf(day);
    // Schedules dated before the month are taken on the first working day, leaving the latest in
    // force. The walk only moves forward, so `working_days` must be in ascending order.
    while (next_schedule < dated.size() && dated[next_schedule].from <= day) {
      today = dated[next_schedule++].hours_a_day;
      dated_day = true;
    }
    scheduled.Add(today);
    if (!(today > 0)) continue;
    std::optional<AbsenceKind> kind;
    size_t who = 0;
    double loss = 0;
    for (size_t i = 0; i < absences.size(); ++i) {
      const Absence& a = absences[i];
      if (day < platform::DateOf(a.first) || platform::DateOf(a.last) < day) continue;
      // A stated loss is held between 0 and the day's hours: 10 on an 8-hour day takes 8. The
      // check above keeps `today` over 0, as clamp needs its bounds in order.
      const double l = a.hours_a_day ? std::clamp(*a.hours_a_day, 0.0, today) : today;
      if (!(l > 0)) continue;
      // Strict comparisons: between equal losses of the same kind, the absence listed first keeps
      // the day.
      if (!kind || l > loss || (l == loss && a.kind < *kind)) {
        kind = a.kind;
        who = i;
        loss = l;
      }
    }
    if (kind) {
      lost[*kind].Add(loss);
      by_absence[who].Add(loss);
    }
  }
  out.scheduled = scheduled.Total();
  out.available = out.scheduled;
  out.adjusted = dated_day;
  for (auto& [kind, run] : lost) {
    const double h = run.Total();
    out.absent_by_kind.emplace_back(kind, h);
    out.absent += h;
  }
  for (RunSum& run : by_absence) out.absent_by_absence.push_back(run.Total());
  if (!out.absent_by_kind.empty()) {
    out.available = out.scheduled - out.absent;
    out.adjusted = true;
  }
  return out;
}

namespace {

// To the hundredth of an hour: a sum of fractions shows "40 h", never "40,000000001 h".
std::string HoursNumber(double h) {
  h = std::round(h * 100) / 100;
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, h);
  std::string text(buf, ec == std::errc() ? end : buf);
  // to_chars writes a point whatever the locale, so the decimal comma is put in here.
  std::replace(text.begin(), text.end(), '.', ',');
  return text + " h";
}

}  // namespace

std::string AvailableHoursText(const MonthHours& hours) {
  if (hours.absent_by_kind.empty()) return {};
  std::string text = HoursNumber(hours.scheduled);
  for (const auto& [kind, h] : hours.absent_by_kind) {
    text += " \u2212 " + HoursNumber(h) + " de " + KindInfo(kind).label;
  }
  return text;
}

}  // namespace planning
