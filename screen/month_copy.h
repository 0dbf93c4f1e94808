// The month copy as data: the team matrix read from its packet, and which plan lines of
// the previous month go to which operator of the current month, with what is left out
// and why. Pure functions; the screen's command (sbtComandoAClick) makes the calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/packet.h"

namespace screen {

// One plan line of an operator in the team matrix.
struct MatrixLine {
  std::string process;    // CDPROCESSO
  std::string tree_code;  // CDARVPROCESS
  std::string process_name;
  double percent = 0;
};

// One operator of the team matrix with the lines of the month, in the packet's order.
struct MatrixOperator {
  std::string code;
  std::string name;
  double hours = 0;
  std::vector<MatrixLine> lines;
};

// The rows of a GetPlanEquipOper packet grouped by operator, in the order the packet
// gives them; a row with a null process adds the operator without a line. Throws
// platform::Exception when a column is missing.
std::vector<MatrixOperator> ReadTeamMatrix(const platform::DataPacket& packet);

enum class CopySkip {
  AlreadyPlanned,    // the operator has a real line in the current month
  NothingLastMonth,  // the operator had no line in the previous month
  NoDeepestProcess,  // every process of the previous month left the deepest level
};

struct SkippedOperator {
  std::string name;
  CopySkip reason;
};

// A line of an operator who is copied, left out because its process is no longer on
// the deepest level of the process tree.
struct SkippedLine {
  std::string operator_name;
  MatrixLine line;
};

struct CopyPlan {
  std::vector<MatrixOperator> copies;  // each with the lines to copy
  std::vector<SkippedOperator> skipped;
  std::vector<SkippedLine> skipped_lines;
  size_t LineCount() const;
};

// The months a copy may take its plan from, for a copy into `month`: every month
// before it back to January of `first_year`, the nearest first.
std::vector<platform::TDateTime> SourceMonths(platform::TDateTime month, int first_year);

// Decides the copy for the operators of `current` (the team as it is now), in their
// order: an operator with a line in `current` keeps it; one without takes the lines it
// had in `previous` (matched by operator code) whose process `deepest` accepts.
CopyPlan PlanMonthCopy(const std::vector<MatrixOperator>& previous,
                       const std::vector<MatrixOperator>& current,
                       const std::function<bool(const std::string& process)>& deepest);

// What a preview or a "nothing to copy" message says was left out of the copy from the
// month `from` into `to` and why, one line each ("\n\nFicam de fora:\n- ..."), or ""
// when nothing was. Tree codes are shown through `show_tree_code`.
std::string CopyLeftOutText(const CopyPlan& plan, const std::string& from, const std::string& to,
                            const std::function<std::string(const std::string&)>& show_tree_code);

// The change packet that inserts `op`'s lines for team `team` in the month of
// `month`, with the operator plan's fields (`fields`, in the plan's order: every
// column of the plan must be among them).
platform::ChangePacket CopyDelta(const MatrixOperator& op, const std::string& team,
                                 platform::TDateTime month,
                                 const std::vector<platform::FieldDef>& fields);

}  // namespace screen
