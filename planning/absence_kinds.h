// The kinds of absence an operator may have, written once: the code stored in
// AUSENCIA.TPAUSENCIA, the name the planner reads and an import file may carry, and
// whether an absence of the kind may lie over another one of the same operator.
#pragma once

#include <span>
#include <string_view>

namespace planning {

enum class AbsenceKind { Vacation, SickNote, Training, DayOff, Leave, Other };

struct AbsenceKindInfo {
  AbsenceKind kind;
  const char* code;   // as stored: ASCII, lower case
  const char* label;  // as the planner reads it, lower case ("atestado médico")
  // Whether another absence of the operator may share one of its days. Vacation and
  // leave are whole periods the HR system grants alone; a sick note, a training or a
  // day off may fall on each other's days (each day still counts once).
  bool overlaps;
};

// Every kind, in the order they are listed and their hours are told.
std::span<const AbsenceKindInfo> AbsenceKinds();

// The kind's row (every kind has one).
const AbsenceKindInfo& KindInfo(AbsenceKind kind);

// The kind whose code or label `text` is, compared without regard to case, accents of
// the Latin-1 letters and blanks around it ("Férias", "FERIAS", " atestado medico ");
// null for any other text. `text` is UTF-8.
const AbsenceKindInfo* FindAbsenceKind(std::string_view text);

// Whether absences of kinds `a` and `b` may share a day.
bool MayOverlap(AbsenceKind a, AbsenceKind b);

}  // namespace planning
