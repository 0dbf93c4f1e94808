/*
 * Groups matrix rows by operator, decides what each operator may take over from another month, and
 * turns the result into insert packets. ReadTeamMatrix is applied to the source and the target
 * month alike, PlanMonthCopy compares the two lists, CopyLeftOutText words what was skipped, and
 * CopyDelta then handles one planned operator at a time. No state is kept between calls, so the
 * plan is only as current as the two matrices passed in.
 */
#include "screen/month_copy.h"

#include <string_view>
#include <unordered_map>

#include "planning/planning_date.h"
#include "platform/core/exceptions.h"
#include "protocol/result_columns.h"
#include "screen/command_helpers.h"
#include "screen/command_texts.h"

namespace screen {

using platform::DataPacket;
using platform::Variant;
namespace column = protocol::column;

namespace {

// A null becomes an empty string here, so callers that must tell the two apart have to test the
// Variant itself, as ReadTeamMatrix does for the process.
std::string Text(const Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }

}  // namespace

std::vector<MatrixOperator> ReadTeamMatrix(const DataPacket& packet) {
  const size_t op = AnswerColumn(packet, column::kCdOperador),
               name = AnswerColumn(packet, column::kNmOperador),
               hours = AnswerColumn(packet, column::kHoras),
               process = AnswerColumn(packet, column::kCdProcesso),
               tree = AnswerColumn(packet, column::kCdArvProcess),
               pname = AnswerColumn(packet, column::kNmProcesso),
               percent = AnswerColumn(packet, column::kVrPercTempoEst);
  std::vector<MatrixOperator> out;
  std::unordered_map<std::string, size_t> index;  // by operator code
  for (const platform::Row& r : packet.rows) {
    const std::string code = Text(r[op]);
    // The value offered is the position the operator will get if new. For rows of operators A, B,
    // A: A gets 0, B gets 1, and the third row finds 0 and adds its line there. Positions are
    // stored rather than pointers because push_back may move the elements of `out`.
    auto [it, added] = index.try_emplace(code, out.size());
    if (added) {
      // Name and hours are taken from the operator's first row; later rows contribute only lines.
      out.push_back({code, Text(r[name]), r[hours].IsNull() ? 0.0 : r[hours].AsDouble(), {}});
    }
    if (r[process].IsNull()) continue;
    out[it->second].lines.push_back({Text(r[process]), Text(r[tree]), Text(r[pname]),
                                     r[percent].IsNull() ? 0.0 : r[percent].AsDouble()});
  }
  return out;
}

size_t CopyPlan::LineCount() const {
  size_t n = 0;
  for (const MatrixOperator& op : copies) n += op.lines.size();
  return n;
}

std::vector<platform::TDateTime> SourceMonths(platform::TDateTime month, int first_year) {
  int year = 0, mon = 0, day = 0;
  platform::DecodeDate(month, year, mon, day);
  std::vector<platform::TDateTime> out;
  // Must come before reserve: with the month in 2020 and first_year 2023, the count would be
  // negative and turn into a huge size_t.
  if (year < first_year) return out;
  out.reserve(static_cast<size_t>((year - first_year) * 12 + mon));
  for (;;) {
    // Steps back before storing, so `month` itself is left out. From January 2024, mon drops to 0
    // and becomes December 2023; if first_year is 2024, the loop ends there with an empty list.
    if (--mon == 0) {
      mon = 12;
      --year;
    }
    if (year < first_year) break;
    out.push_back(platform::EncodeDate(year, mon, 1));
  }
  return out;
}

CopyPlan PlanMonthCopy(const std::vector<MatrixOperator>& previous,
                       const std::vector<MatrixOperator>& current,
                       const std::function<bool(const std::string& process)>& deepest) {
  std::unordered_map<std::string, const MatrixOperator*> before;
  // Holds pointers into `previous`, which stays unchanged for the whole call. If a code occurs
  // twice, emplace keeps the first entry.
  for (const MatrixOperator& op : previous) before.emplace(op.code, &op);
  CopyPlan plan;
  for (const MatrixOperator& op : current) {
    if (!op.lines.empty()) {
      plan.skipped.push_back({op.name, CopySkip::AlreadyPlanned});
      continue;
    }
    const auto found = before.find(op.code);
    if (found == before.end() || found->second->lines.empty()) {
      plan.skipped.push_back({op.name, CopySkip::NothingLastMonth});
      continue;
    }
    // Name and hours are those of the current month; only the lines come from the source month.
    MatrixOperator copy{op.code, op.name, op.hours, {}};
    // Kept apart until it is known that the operator has something to copy. With two lines and one
    // accepted, the other is reported as a skipped line; with none accepted, the operator is
    // reported once as a whole and these entries are dropped.
    std::vector<SkippedLine> left_out;
    for (const MatrixLine& line : found->second->lines) {
      if (deepest(line.process)) {
        copy.lines.push_back(line);
      } else {
        left_out.push_back({op.name, line});
      }
    }
    if (copy.lines.empty()) {
      plan.skipped.push_back({op.name, CopySkip::NoDeepestProcess});
      continue;
    }
    plan.skipped_lines.insert(plan.skipped_lines.end(), left_out.begin(), left_out.end());
    plan.copies.push_back(std::move(copy));
  }
  return plan;
}

platform::ChangePacket CopyDelta(const MatrixOperator& op, const std::string& team,
                                 platform::TDateTime month,
                                 const std::vector<platform::FieldDef>& fields) {
  platform::ChangePacket delta;
  delta.fields = fields;
  const platform::TDateTime first = planning::PlanningDateOf(month);
  for (const MatrixLine& line : op.lines) {
    platform::Row row;
    row.reserve(fields.size());
    // Values are matched to `fields` by position, so each field must add exactly one value, and
    // one that has no source here gets an empty Variant. Skipping it would shift all later values
    // into the wrong columns.
    for (const platform::FieldDef& f : fields) {
      if (f.name == column::kCdArvProcess) {
        row.emplace_back(line.tree_code);
      } else if (f.name == column::kCdOperador) {
        row.emplace_back(op.code);
      } else if (f.name == column::kCdProcesso) {
        row.emplace_back(line.process);
      } else if (f.name == column::kNmProcesso) {
        row.emplace_back(line.process_name);
      } else if (f.name == column::kVrPercTempoEst) {
        row.emplace_back(line.percent);
      } else if (f.name == column::kCdEquipeTrab) {
        row.emplace_back(team);
      } else if (f.name == column::kDtPlaMesEquipe) {
        row.emplace_back(first);
      } else {
        row.emplace_back();
      }
    }
    delta.changes.push_back({platform::ChangeOp::Insert, {}, std::move(row)});
  }
  return delta;
}

std::string CopyLeftOutText(const CopyPlan& plan, const std::string& from, const std::string& to,
                            const std::function<std::string(const std::string&)>& show_tree_code) {
  if (plan.skipped.empty() && plan.skipped_lines.empty()) return {};
  std::string text = "\n\n" + CommandText(texts::kCopyLeftOut);
  // Whole operators are listed before single lines. An operator already planned is explained with
  // the target month `to`, the other two reasons with the source month `from`.
  for (const SkippedOperator& s : plan.skipped) {
    switch (s.reason) {
      case CopySkip::AlreadyPlanned:
        text += "\n" + CommandText(texts::kCopyAlreadyPlanned, {s.name, to});
        break;
      case CopySkip::NothingLastMonth:
        text += "\n" + CommandText(texts::kCopyNothingLastMonth, {s.name, from});
        break;
      case CopySkip::NoDeepestProcess:
        text += "\n" + CommandText(texts::kCopyNoDeepestLine, {s.name, from});
        break;
    }
  }
  for (const SkippedLine& s : plan.skipped_lines) {
    text += "\n" +
            CommandText(texts::kCopyLineNotDeepest,
                        {s.operator_name, show_tree_code(s.line.tree_code), s.line.process_name});
  }
  return text;
}

}  // namespace screen
