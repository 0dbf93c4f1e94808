// Planning many lines at once, as data: filling a line with what is still free, and
// what each operator of an apply-to-many would get and what is left out and why. Pure
// functions; the screen's commands make the calls.
#pragma once

#include <cstdint>

namespace screen {

enum class FillOutcome {
  Fill,         // the line takes `percent`
  NothingFree,  // the other lines already take the whole month
  AlreadyAll,   // the line already has all that is free
};

struct FillDecision {
  FillOutcome outcome = FillOutcome::Fill;
  double percent = 0;
};

// "Preencher o restante" for a line of `own` percent whose budget is `budget`: 100
// less the operator's other lines, each read as a whole number (the edit budget), so
// the line filled passes the month's 100 cap as an edit typed by hand does.
FillDecision DecideFill(double own, int64_t budget);

}  // namespace screen
