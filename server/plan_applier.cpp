#include "server/plan_applier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "planning/hours_text.h"
#include "planning/percent.h"
#include "planning/planning_date.h"
#include "protocol/result_columns.h"
#include "server/calendar.h"
#include "server/messages.h"
#include "server/service_errors.h"
#include "server/statements.h"

namespace server {

using platform::FieldType;
using platform::Row;
using platform::SqlRow;
using platform::TDateTime;
using platform::Variant;

namespace {

// The checks depend on this never returning: the code after them dereferences optionals, such as
// *v.percent, that a refusal has just ruled out as empty.
[[noreturn]] void Refuse(const char* message) { throw ServiceRefusal(message); }

// Keeps null apart from an empty string, so the checks can tell a missing value from a blank one.
std::optional<std::string> TextAt(const Row& row, int i) {
  if (row[static_cast<size_t>(i)].IsNull()) return std::nullopt;
  return row[static_cast<size_t>(i)].AsString();
}

}  // namespace

std::vector<TeamChange> PlanTeamChanges(const platform::ChangePacket& delta) {
  const std::optional<size_t> team = platform::FindField(delta.fields, "CDEQUIPETRAB");
  if (!team) throw BadArguments("Change packet has no field CDEQUIPETRAB");
  const auto at = [i = *team](const Row& row) -> std::optional<std::string_view> {
    if (row.size() <= i || row[i].type() != Variant::Type::String) return std::nullopt;
    return std::string_view(row[i].AsString());
  };
  std::vector<TeamChange> changes;
  changes.reserve(delta.changes.size());
  for (const platform::Change& c : delta.changes) {
    TeamChange t;
    if (c.op != platform::ChangeOp::Insert) t.before = at(c.old);
    if (c.op != platform::ChangeOp::Delete) t.after = at(c.row);
    changes.push_back(t);
  }
  return changes;
}

int64_t WholeSum(std::span<const double> percents) {
  // A stored value far beyond any month (written by hand) fills it whatever else is
  // there; the bound also keeps the sum of many rows inside 64 bits.
  for (double p : percents) {
    // isfinite is needed because NaN fails every >= comparison. Below 1e15 each, some 9,000 values
    // fit in 64 bits. The maximum returned here makes Finish refuse the month and leaves PlanOper
    // no free share to show.
    if (!std::isfinite(p) || std::fabs(p) >= 1e15) return std::numeric_limits<int64_t>::max();
  }
  return planning::WholePercentSum(percents);
}

PlanApplier::PlanApplier(platform::Database& db, TDateTime today, PlanHistory& history)
    : db_(db),
      history_(history),
      today_(platform::DateOf(today)),
      month_(planning::PlanningDateOf(today)) {}

void PlanApplier::Prepare(const platform::ChangePacket& delta) {
  struct Need {
    const char* name;
    int* index;
    bool number;
    FieldType type;
  };
  const Need needs[] = {
      {"CDOPERADOR", &op_, false, FieldType::String},
      {"DTPLAMESEQUIPE", &month_col_, false, FieldType::DateTime},
      {"CDPROCESSO", &process_, false, FieldType::String},
      {"CDEQUIPETRAB", &team_, false, FieldType::String},
      {"VRPERCTEMPOEST", &percent_, true, FieldType::Float},
  };
  for (const Need& n : needs) {
    const std::optional<size_t> found = platform::FindField(delta.fields, n.name);
    *n.index = found ? static_cast<int>(*found) : -1;
    if (!found) throw BadArguments(std::string("Change packet has no field ") + n.name);
    const FieldType t = delta.fields[static_cast<size_t>(*n.index)].type;
    const bool ok = n.number ? (t == FieldType::Float || t == FieldType::Integer) : t == n.type;
    if (!ok)
      throw BadArguments(std::string("Change packet field ") + n.name + " has the wrong type");
  }

  std::set<std::string> named;
  for (const platform::Change& c : delta.changes) {
    for (const Row* r : {&c.old, &c.row}) {
      if (r->empty()) continue;
      if (auto op = TextAt(*r, op_)) named.insert(*op);
    }
  }
  const bool pg = db_.Dialect() == platform::SqlDialect::PostgreSQL;
  for (const std::string& op : named) {
    // On PostgreSQL the row lock on the operator serialises writers of its plans;
    // SQLite's write transaction already holds the whole database.
    db_.Query(pg ? "SELECT CDOPERADOR FROM OPERADOR WHERE CDOPERADOR = :OP FOR UPDATE"
                 : "SELECT CDOPERADOR FROM OPERADOR WHERE CDOPERADOR = :OP",
              {{"OP", op}}, [&](const SqlRow&) { operators_.insert(op); });
  }
}

PlanApplier::PlanValues PlanApplier::Read(const Row& row) const {
  // The highest index decides the length: with columns at 1, 6, 2, 5 and 4, a row needs 7 values.
  // The indexes are -1 until Prepare has run, so this guard means nothing before it.
  const size_t needed =
      static_cast<size_t>(std::max({op_, month_col_, process_, team_, percent_})) + 1;
  if (row.size() < needed) throw BadArguments("Change packet row has too few values");
  PlanValues v;
  v.key.op = TextAt(row, op_);
  v.key.process = TextAt(row, process_);
  const Variant& m = row[static_cast<size_t>(month_col_)];
  if (!m.IsNull()) v.key.month = m.AsDateTime();
  v.team = TextAt(row, team_);
  const Variant& p = row[static_cast<size_t>(percent_)];
  if (!p.IsNull()) v.percent = p.AsDouble();
  return v;
}

// Rules that hold for every row a change names, old or new.
void PlanApplier::CheckCommon(const PlanValues& v) {
  if (v.key.process == protocol::kPlaceholderCode) Refuse(messages::kPlaceholder);
  if (!v.key.month || *v.key.month != month_) Refuse(messages::kNotCurrentMonth);
  if (!working_today_) working_today_ = IsWorkingDay(db_, today_);
  if (!*working_today_) Refuse(messages::kNotWorkingDay);
}

void PlanApplier::CheckNewValues(const PlanValues& v) {
  // No query is needed: Prepare has already looked up, and on PostgreSQL locked, every operator
  // the packet names.
  if (!v.key.op || !operators_.contains(*v.key.op)) Refuse(messages::kUnknownOperator);
  if (!v.team) Refuse(messages::kUnknownTeam);
  bool team = false;
  db_.Query("SELECT CDEQUIPETRAB FROM EQUIPETRAB WHERE CDEQUIPETRAB = :T", {{"T", *v.team}},
            [&](const SqlRow&) { team = true; });
  if (!team) Refuse(messages::kUnknownTeam);
  if (!v.key.process) Refuse(messages::kUnknownProcess);
  // Both are set by the same result row, so once level is known to be present, deepest can be
  // dereferenced too. No row means the process does not exist.
  std::optional<int64_t> level, deepest;
  db_.Query(
      "SELECT CDNVPROCESSO, (SELECT MAX(CDNVPROCESSO) FROM PROCESSO) AS DEEPEST "
      "FROM PROCESSO WHERE CDPROCESSO = :P",
      {{"P", *v.key.process}},
      [&](const SqlRow& r) {
        level = r.Integer(0);
        deepest = r.Integer(1);
      },
      {{"CDNVPROCESSO", FieldType::Integer}, {"DEEPEST", FieldType::Integer}});
  if (!level) Refuse(messages::kUnknownProcess);
  if (*level != *deepest) Refuse(messages::kNotDeepestLevel);
  if (!v.percent) Refuse(messages::kPercentMissing);
  // As the screen reads it: a share whose whole-number reading is 0 (0.4, 1e-320) would
  // fill a month without ever counting against its 100.
  if (!planning::IsPlannablePercent(*v.percent)) Refuse(messages::kPercentNotPositive);
}

std::optional<std::pair<std::string, double>> PlanApplier::Stored(const PlanKey& key) {
  std::optional<std::pair<std::string, double>> found;
  // An incomplete key counts as no row, which CheckUnchanged then reports as deleted by another
  // user.
  if (!key.op || !key.process || !key.month) return found;
  db_.Query(
      "SELECT CDEQUIPETRAB, VRPERCTEMPOEST FROM PLANOPER "
      "WHERE CDOPERADOR = :OP AND DTPLAMESEQUIPE = :M AND CDPROCESSO = :P",
      {{"OP", *key.op}, {"M", *key.month}, {"P", *key.process}},
      [&](const SqlRow& r) { found.emplace(r.Text(0), r.Float(1)); });
  return found;
}

// An update or delete is judged against the row its sender saw: when the stored row
// differs, someone else changed it in the meantime.
std::pair<std::string, double> PlanApplier::CheckUnchanged(const PlanValues& old) {
  auto stored = Stored(old.key);
  if (!stored) Refuse(messages::kDeletedByOther);
  // A stored percentage the screens cannot show was served empty: the planner's row
  // holds none, and may still correct or remove it.
  const bool same_percent =
      old.percent ? *old.percent == stored->second : !planning::IsShowableNumber(stored->second);
  if (!old.team || *old.team != stored->first || !same_percent) {
    Refuse(messages::kChangedByOther);
  }
  return *stored;
}

PlanHistory::Line PlanApplier::LineOf(const PlanKey& key, const std::string& team) {
  return {*key.op, *key.process, team, *key.month};
}

void PlanApplier::OnInsert(const Row& row) {
  const PlanValues v = Read(row);
  CheckCommon(v);
  CheckNewValues(v);
  if (Stored(v.key)) Refuse(messages::kAlreadyPlanned);
  db_.Execute(
      "INSERT INTO PLANOPER (CDOPERADOR, DTPLAMESEQUIPE, CDPROCESSO, CDEQUIPETRAB, "
      "VRPERCTEMPOEST) VALUES (:OP, :M, :P, :T, :V)",
      {{"OP", *v.key.op},
       {"M", *v.key.month},
       {"P", *v.key.process},
       {"T", *v.team},
       {"V", *v.percent}});
  history_.Record(PlanChange::Insert, LineOf(v.key, *v.team), std::nullopt, *v.percent);
  touched_.emplace(*v.key.op, v.key.month->Value);
}

void PlanApplier::OnUpdate(const Row& old_row, const Row& row) {
  const PlanValues old = Read(old_row);
  const PlanValues v = Read(row);
  CheckCommon(old);
  CheckCommon(v);
  const auto stored = CheckUnchanged(old);
  CheckNewValues(v);
  const bool moved = old.key.op != v.key.op || old.key.process != v.key.process ||
                     old.key.month->Value != v.key.month->Value;
  if (moved && Stored(v.key)) Refuse(messages::kAlreadyPlanned);
  if (!moved) {
    // The usual edit, a new percentage: setting only the columns that change leaves
    // the key's index and the references' checks alone, so the commit writes one page
    // instead of two.
    const bool same_team = old.team == v.team;
    db_.Execute(same_team ? "UPDATE PLANOPER SET VRPERCTEMPOEST = :V "
                            "WHERE CDOPERADOR = :OP AND DTPLAMESEQUIPE = :M AND CDPROCESSO = :P"
                          : "UPDATE PLANOPER SET CDEQUIPETRAB = :T, VRPERCTEMPOEST = :V "
                            "WHERE CDOPERADOR = :OP AND DTPLAMESEQUIPE = :M AND CDPROCESSO = :P",
                {{"T", *v.team},
                 {"V", *v.percent},
                 {"OP", *v.key.op},
                 {"M", *v.key.month},
                 {"P", *v.key.process}});
    // A line saved as it was is no change to tell.
    if (stored.second != *v.percent || stored.first != *v.team) {
      history_.Record(PlanChange::Change, LineOf(v.key, *v.team), stored.second, *v.percent);
    }
    touched_.emplace(*v.key.op, v.key.month->Value);
    return;
  }
  db_.Execute(
      "UPDATE PLANOPER SET CDOPERADOR = :OP, DTPLAMESEQUIPE = :M, CDPROCESSO = :P, "
      "CDEQUIPETRAB = :T, VRPERCTEMPOEST = :V "
      "WHERE CDOPERADOR = :OLD_OP AND DTPLAMESEQUIPE = :OLD_M AND CDPROCESSO = :OLD_P",
      {{"OP", *v.key.op},
       {"M", *v.key.month},
       {"P", *v.key.process},
       {"T", *v.team},
       {"V", *v.percent},
       {"OLD_OP", *old.key.op},
       {"OLD_M", *old.key.month},
       {"OLD_P", *old.key.process}});
  // Under another key the line is another line: it left the old key and came to the new.
  history_.Record(PlanChange::Delete, LineOf(old.key, stored.first), stored.second, std::nullopt);
  history_.Record(PlanChange::Insert, LineOf(v.key, *v.team), std::nullopt, *v.percent);
  touched_.emplace(*old.key.op, old.key.month->Value);
  touched_.emplace(*v.key.op, v.key.month->Value);
}

void PlanApplier::OnDelete(const Row& old_row) {
  const PlanValues old = Read(old_row);
  CheckCommon(old);
  const auto stored = CheckUnchanged(old);
  db_.Execute(
      "DELETE FROM PLANOPER "
      "WHERE CDOPERADOR = :OP AND DTPLAMESEQUIPE = :M AND CDPROCESSO = :P",
      {{"OP", *old.key.op}, {"M", *old.key.month}, {"P", *old.key.process}});
  history_.Record(PlanChange::Delete, LineOf(old.key, stored.first), stored.second, std::nullopt);
  touched_.emplace(*old.key.op, old.key.month->Value);
}

void PlanApplier::Finish() {
  // An operator-month changed many times appears once in the set and is summed once, from the
  // stored rows rather than from the packet.
  for (const auto& [op, month] : touched_) {
    std::vector<double> percents;
    db_.Query(statements::kMonthPercents, {{"OP", op}, {"M", TDateTime(month)}},
              [&](const SqlRow& r) { percents.push_back(r.Float(0)); });
    // Exactly 100 is allowed: 60 and 40 pass, 60 and 41 are refused. The throw leaves the
    // transaction uncommitted, so the delta's other operators lose their changes too.
    if (WholeSum(percents) > planning::kMonthPercent) Refuse(messages::kOverHundred);
  }
}

}  // namespace server
