/*
 * Compares planned and realized hours in the whole seconds the screen shows, and writes the
 * results as text. ComparePlan and ComparePlanTotal both reduce their input to HoursParts and end
 * in Compare, which sets sign, difference, share and deviation. Totals are added part by part in
 * integers, so summing brings in no rounding. DifferenceHours, DifferenceText and ShareText only
 * read a finished PlanComparison.
 */
#include "planning/plan_comparison.h"

#include <cmath>
#include <limits>
#include <tuple>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

namespace planning {

namespace {

// Orders by hours, then minutes, then seconds. The tuple holds references, so `p` must outlive it.
auto Key(const HoursParts& p) { return std::tie(p.hours, p.minutes, p.seconds); }

// a − b for a ≥ b, borrowing across seconds and minutes: exact at any magnitude.
HoursParts Subtract(HoursParts a, const HoursParts& b) {
  // 2:00:15 less 0:30:45: seconds become 75 and minutes fall to -1, so an hour is borrowed too,
  // leaving 1:59:75 and a result of 1:29:30.
  if (a.seconds < b.seconds) {
    a.seconds += 60;
    if (--a.minutes < 0) {
      a.minutes += 60;
      --a.hours;
    }
  }
  a.seconds -= b.seconds;
  if (a.minutes < b.minutes) {
    a.minutes += 60;
    --a.hours;
  }
  a.minutes -= b.minutes;
  a.hours -= b.hours;
  return a;
}

std::string TwoDigits(int64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

HoursParts Add(HoursParts a, const HoursParts& b) {
  a.seconds += b.seconds;
  a.minutes += b.minutes + a.seconds / 60;
  a.seconds %= 60;
  const int64_t carry = a.minutes / 60;
  a.minutes %= 60;
  // Tested by subtracting from the limit, since adding first could already overflow.
  if (a.hours > std::numeric_limits<int64_t>::max() - b.hours - carry) {
    throw platform::EConvertError("Hours total too large to show");
  }
  a.hours += b.hours + carry;
  return a;
}

long double Hours(const HoursParts& p) {
  return static_cast<long double>(p.hours) + p.minutes / 60.0L + p.seconds / 3600.0L;
}

PlanComparison Compare(const HoursParts& e, const HoursParts& r, double threshold_percent) {
  PlanComparison c;
  c.negative = Key(r) < Key(e);
  // Subtract needs the larger value first, so the operands swap when realized is less.
  c.difference = c.negative ? Subtract(e, r) : Subtract(r, e);
  const long double shown_e = Hours(e);
  const long double shown_r = Hours(r);
  if (shown_e > 0) {
    // 9 h against 8 h: 1.125 * 1000 rounds to 1125, giving 112.5. With a threshold of 10 the band
    // is 0.8 h, and 9 is above 8.8, so Over.
    c.share = static_cast<double>(std::round(shown_r / shown_e * 1000) / 10);
    const long double band = shown_e * threshold_percent / 100;
    if (shown_r > shown_e + band) {
      c.deviation = Deviation::Over;
    } else if (shown_r < shown_e - band) {
      c.deviation = Deviation::Under;
    }
  } else if (shown_r > 0) {
    c.deviation = Deviation::Over;
  }
  return c;
}

std::string Text(const HoursParts& d) {
  return TwoDigits(d.hours) + ":" + TwoDigits(d.minutes) + ":" + TwoDigits(d.seconds);
}

struct Sums {
  HoursParts estimated, realized;
};

Sums Sum(std::span<const PlanHours> processes) {
  Sums s;
  for (const PlanHours& p : processes) {
    // Each process is split before adding, so the total drops the same fractions of a second as
    // the lines: 0.7 h twice gives 1:23:58, not 1:24:00.
    s.estimated = Add(s.estimated, SplitHours(p.estimated));
    s.realized = Add(s.realized, SplitHours(p.realized));
  }
  return s;
}

}  // namespace

PlanComparison ComparePlan(double estimated, double realized, double threshold_percent) {
  return Compare(SplitHours(estimated), SplitHours(realized), threshold_percent);
}

PlanComparison ComparePlanTotal(std::span<const PlanHours> processes, double threshold_percent) {
  const Sums s = Sum(processes);
  return Compare(s.estimated, s.realized, threshold_percent);
}

std::string TotalEstimatedText(std::span<const PlanHours> processes) {
  // Sum adds both columns, so realized hours that are too large make this throw as well.
  return Text(Sum(processes).estimated);
}

std::string TotalRealizedText(std::span<const PlanHours> processes) {
  return Text(Sum(processes).realized);
}

double DifferenceHours(const PlanComparison& c) {
  const long double magnitude = Hours(c.difference);
  return static_cast<double>(c.negative ? -magnitude : magnitude);
}

std::string DifferenceText(const PlanComparison& c) {
  const bool zero = c.difference == HoursParts{};
  return std::string(zero ? "" : c.negative ? "-" : "+") + Text(c.difference);
}

std::string ShareText(const PlanComparison& c) {
  std::string text = "—";
  if (c.share) {
    // One decimal always, the tenths from the rounded share.
    const auto tenths = static_cast<long long>(std::llround(*c.share * 10));
    // Whole tenths give both sides of the separator: 112.5 becomes 1125, then 112 and 5.
    text = std::to_string(tenths / 10) + platform::DefaultFormatSettings().DecimalSeparator +
           std::to_string(tenths % 10) + " %";
  }
  if (c.deviation == Deviation::Over) text += " ▲";
  if (c.deviation == Deviation::Under) text += " ▼";
  return text;
}

}  // namespace planning
