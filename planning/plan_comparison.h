// Planned against realized: how a process's realized hours stand against its estimate,
// as the team page and the month export show it. Both compare the hours the screen
// shows (planning::ShownHours, whole seconds), so a difference always reads as the two
// texts beside it subtracted.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "planning/hours_text.h"

namespace planning {

// The share of the estimate beyond which, over or under, a process is marked.
inline constexpr double kDefaultDeviationPercent = 10;

enum class Deviation {
  Within,  // inside the threshold, or nothing planned and nothing realized
  Over,    // realized above estimate × (1 + threshold); anything realized with no estimate
  Under,   // realized below estimate × (1 − threshold)
};

struct PlanComparison {
  // Realized − estimated, in whole seconds of the shown hours: a sign and a magnitude.
  bool negative = false;
  HoursParts difference;
  // Realized as a percentage of the estimate, to one decimal (halves away from zero);
  // none when there is no estimate (0 h shown).
  std::optional<double> share;
  Deviation deviation = Deviation::Within;
  friend bool operator==(const PlanComparison&, const PlanComparison&) = default;
};

// Compares `realized` with `estimated` (hours; values not above 0 count as 0) under a
// threshold of `threshold_percent` (≥ 0) of the estimate. A process exactly on the
// threshold is within it. Throws platform::EConvertError as SplitHours does.
PlanComparison ComparePlan(double estimated, double realized, double threshold_percent);

// One process's hours, for a total.
struct PlanHours {
  double estimated = 0;
  double realized = 0;
};

// ComparePlan of the whole: the shown hours of every process added exactly (whole
// seconds), so the total reads as the sum of the lines. Throws platform::EConvertError
// as SplitHours does, and when a sum no longer fits in 64-bit whole hours.
PlanComparison ComparePlanTotal(std::span<const PlanHours> processes, double threshold_percent);

// The sums ComparePlanTotal compares, as the screen's hours texts.
std::string TotalEstimatedText(std::span<const PlanHours> processes);
std::string TotalRealizedText(std::span<const PlanHours> processes);

// The difference as a number of hours (negative when realized is less), the value the
// text shows.
double DifferenceHours(const PlanComparison& c);

// The difference as the screen's hours text with its sign: "+01:30:00", "-00:15:00",
// and "00:00:00" with no sign for none.
std::string DifferenceText(const PlanComparison& c);

// The share as "112,5 %" (the process's decimal separator), or "—" without an
// estimate, followed by " ▲" over or " ▼" under the threshold, so the mark never rests
// on colour alone.
std::string ShareText(const PlanComparison& c);

}  // namespace planning
