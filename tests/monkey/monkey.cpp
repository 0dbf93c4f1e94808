#include "tests/monkey/monkey.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <tuple>
#include <utility>

#include "framework/mko/host_config.h"
#include "host/probe.h"
#include "host/scenario.h"
#include "host/scenario_runner.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/packet.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/net/call_trace.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/form.h"
#include "platform/ui/ui_texts.h"

namespace monkey {
namespace {

// Two teams, a three-level process tree (the service plans only the deepest level),
// three operators in the team the screen opens on and one in the other team, plans
// with fractions that read to their even neighbour, a month nearly full, a month
// empty, and rows of another team and another month that nothing may touch.
const char* const kSetUp[] = {
    "service today=2024-03-15",
    "sql \"INSERT INTO EQUIPETRAB VALUES ('0000000012','Montagem')\"",
    "sql \"INSERT INTO EQUIPETRAB VALUES ('0000000099','Expedição')\"",
    "sql \"INSERT INTO PROCESSO VALUES ('P1','01','Produção',1)\"",
    "sql \"INSERT INTO PROCESSO VALUES ('P11','0101','Usinagem',2)\"",
    "sql \"INSERT INTO PROCESSO VALUES ('P111','010101','Corte',3)\"",
    "sql \"INSERT INTO PROCESSO VALUES ('P112','010102','Dobra',3)\"",
    "sql \"INSERT INTO PROCESSO VALUES ('P113','010103','Solda',3)\"",
    "sql \"INSERT INTO PROCESSO VALUES ('P12','0102','Acabamento',2)\"",
    "sql \"INSERT INTO PROCESSO VALUES ('P121','010201','Pintura',3)\"",
    "sql \"INSERT INTO OPERADOR VALUES ('OP1','Ana','0000000012',8)\"",
    "sql \"INSERT INTO OPERADOR VALUES ('OP2','Bruno','0000000012',8)\"",
    "sql \"INSERT INTO OPERADOR VALUES ('OP3','Carla','0000000012',6)\"",
    "sql \"INSERT INTO OPERADOR VALUES ('OP9','Davi','0000000099',8)\"",
    "sql \"INSERT INTO PLANOPER VALUES ('OP1','2024-03-01','P111','0000000012',60)\"",
    "sql \"INSERT INTO PLANOPER VALUES ('OP1','2024-03-01','P112','0000000012',12.5)\"",
    "sql \"INSERT INTO PLANOPER VALUES ('OP2','2024-03-01','P111','0000000012',40.5)\"",
    "sql \"INSERT INTO PLANOPER VALUES ('OP2','2024-03-01','P112','0000000012',59.4)\"",
    "sql \"INSERT INTO PLANOPER VALUES ('OP9','2024-03-01','P111','0000000099',50)\"",
    "sql \"INSERT INTO PLANOPER VALUES ('OP1','2024-02-01','P113','0000000012',30)\"",
    "sql \"INSERT INTO APONTAMENTO VALUES ('OP1','P111','2024-03-04',8)\"",
    "open",
    "focus edtCdEquip",
    "type \"12\"",
    "focus dbgTempPlanOper",
};

// A percentage read as a whole number, halves going to the even neighbour: worked out
// here on its own, so that a fault of the rounding the screen and the service share
// cannot hide from the check.
int64_t WholeReading(double v) {
  const double f = std::floor(v);
  const double whole = v - f == 0.5 ? (std::fmod(f, 2) == 0 ? f : f + 1) : std::round(v);
  return static_cast<int64_t>(whole);
}

int64_t WholeSum(const std::vector<double>& percents) {
  int64_t sum = 0;
  for (double p : percents) sum += WholeReading(p);
  return sum;
}

constexpr int64_t kMonth = 100;  // whole percent an operator-month may hold

// A stored plan row: key (operator, month, process) → (team, percentage).
using Key = std::tuple<std::string, std::string, std::string>;
using Stored = std::map<Key, std::pair<std::string, double>>;

// Who a change may belong to: the operator selected, the team box, the month.
struct Context {
  std::string op;
  // Text of the box as it stands: "12" before completion does not equal the stored "0000000012".
  std::string team;
  std::string month;  // YYYY-MM-01
  friend bool operator==(const Context&, const Context&) = default;
};

std::string Describe(const Context& c) {
  return "operator " + c.op + ", team " + c.team + ", month " + c.month;
}

// Errors that show a fault rather than a rule: an exception of the standard library or
// of no kind the display knows, a host command the monkey should never have made
// (a row not shown, a search answer beyond the list), and the service refusing a
// placeholder row, which the screen must never send.
bool IsFault(const std::string& text) {
  if (text.find(platform::ui_texts::kUnknownError) != std::string::npos) return true;
  static const char* const kMarks[] = {
      "basic_string", "vector",
      "map::at",      "std::",
      "bad_",         "stoi",
      "stod",         "out of range",
      "out_of_range", "nullptr",
      "null pointer", "is not shown",
      "search list",  "\"Tempo disponível para planejamento\" não pode",
  };
  for (const char* m : kMarks) {
    if (text.find(m) != std::string::npos) return true;
  }
  return false;
}

class Monkey {
 public:
  // The observer is set in the body because runner_ must already be built for its own observer to
  // be replaced. It captures this, so the object has to stay in place while calls are traced.
  explicit Monkey(const Options& o)
      : options_(o),
        rng_(o.seed),
        runner_(host::RunnerOptions{o.server_executable, o.package_path,
                                    "monkey-" + std::to_string(o.seed), nullptr, nullptr},
                framework::HostConfig()) {
    // The runner traces calls for `expect calls`, which the monkey never uses; the
    // monkey takes the trace over to see which calls each command made.
    platform::SetCallObserver([this](const std::string& m) { calls_.push_back(m); });
  }

  // The set-up runs without the invariant checks, and a set-up line that fails returns with
  // steps_run still 0. What the set-up left in the dialog queues is taken out before the loop, so
  // the first random command is not charged with it.
  Result Go() {
    for (const char* line : kSetUp) {
      if (!RunLine(line)) return result_;
    }
    Drain();
    for (int i = 0; i < options_.steps; ++i) {
      ++result_.steps_run;
      if (!Step()) break;
    }
    return result_;
  }

 private:
  // ---- running ----

  bool RunLine(const std::string& line) {
    // Recorded before the line runs, so a failing line is already the last one of the scenario to
    // replay.
    result_.scenario += line + "\n";
    ++line_;
    std::vector<host::Command> cmds = host::ParseScenario(line);
    // Each line is parsed alone, so its commands are given their number within the whole scenario,
    // the same number that Fail puts in its text.
    for (host::Command& c : cmds) c.line = line_;
    std::ostringstream report;
    if (!runner_.Run(cmds, report)) return Fail("the command did not run\n" + report.str());
    return true;
  }

  // Returns false so that a check can end with "return Fail(...)". A later call replaces the text
  // of an earlier one.
  bool Fail(const std::string& why) {
    result_.ok = false;
    result_.failure = "after line " + std::to_string(line_) + ": " + why;
    return false;
  }

  // Takes the messages and errors shown; false when one is an internal failure.
  bool Drain(std::vector<std::string>* errors = nullptr) {
    platform::HeadlessDialogs& d = runner_.Dialogs();
    while (std::optional<std::string> m = d.TakeMessage()) ++result_.messages[*m];
    bool ok = true;
    // The loop goes on after a fault, so the queue ends up empty and each error is counted and
    // handed to the caller. With two faults queued, the text of the last one stands.
    while (std::optional<std::string> e = d.TakeError()) {
      ++result_.errors[*e];
      if (errors) errors->push_back(*e);
      if (IsFault(*e)) ok = Fail("a fault reached the error display: " + *e);
    }
    return ok;
  }

  bool Step() {
    const std::string line = NextCommand();
    const Context before = CurrentContext();
    const Stored stored_before = ReadStored();
    const std::string state_before = PlanState();
    const std::vector<ShownRow> shown_before = ShownPlan();
    calls_.clear();
    if (!RunLine(line)) return false;
    if (line == "service stop") {
      service_up_ = false;
      ++result_.service_stops;
    } else if (line == "service start") {
      service_up_ = true;
    }
    std::vector<std::string> errors;
    if (!Drain(&errors)) return false;
    if (runner_.Dialogs().WaitVisible()) return Fail("the wait animation is still shown");
    const Context after = CurrentContext();
    const Stored stored_after = ReadStored();
    return CheckMonthSums(stored_after) &&
           CheckChanges(stored_before, stored_after, before, after, TeamWide(line)) &&
           CheckShownOperator(stored_before, stored_after, shown_before, TeamWide(line)) &&
           CheckPlanOfSelection(after) && CheckReload(errors, stored_after) &&
           CheckInsertBudget(state_before) &&
           CheckRoundTrip(line, errors, stored_before, stored_after);
  }

  // ---- reading the screen ----

  platform::TComponent* Find(const std::string& name) const {
    // No open screen and a failed search by name both give null, so callers need a single test and
    // treat a missing control as having nothing to read.
    platform::TCustomForm* form = runner_.OpenScreen();
    if (!form) return nullptr;
    try {
      return &host::FindNamed(*form, name);
    } catch (const host::ProbeError&) {
      return nullptr;
    }
  }

  platform::TClientDataSet* ClientDataSet(const std::string& name) const {
    platform::TComponent* c = Find(name);
    // The cast also gives null when the component's dataset is of another class, so callers see
    // that case as no dataset.
    return c ? dynamic_cast<platform::TClientDataSet*>(host::DataSetOf(*c)) : nullptr;
  }

  // A field of the current row as text, empty when the dataset is closed or empty.
  std::string CurrentText(const std::string& dataset, const std::string& field) const {
    platform::TClientDataSet* ds = ClientDataSet(dataset);
    if (!ds || !ds->Active() || ds->IsEmpty()) return {};
    platform::TField* f = ds->FindField(field);
    // A field name the dataset does not have reads as empty too.
    return f ? f->AsString() : std::string();
  }

  // "none" differs from "insert", "edit" and "browse", so without a dataset the state tests in
  // NextCommand and CheckInsertBudget do not match.
  std::string PlanState() const {
    platform::TClientDataSet* ds = ClientDataSet("cdsPlanOper");
    return ds ? host::StateName(ds->State()) : "none";
  }

  Context CurrentContext() const {
    Context c;
    c.op = CurrentText("cdsTempPlanOper", "CDOPERADOR");
    if (platform::TComponent* e = Find("edtCdEquip")) c.team = host::ControlProperty(*e, "Text");
    const std::string mes = CurrentText("cdsData", "MES");
    const std::string ano = CurrentText("cdsData", "ANO");
    // Built to equal the ten characters ReadStored keeps of a date: month "3" of "2024" gives
    // "2024-03-01", and "11" needs no zero. With no current row the result is "--01", which no
    // date of that form equals.
    c.month = ano + "-" + (mes.size() == 1 ? "0" + mes : mes) + "-01";
    return c;
  }

  int RowsOf(const std::string& grid) const {
    auto* g = dynamic_cast<platform::TDBGrid*>(Find(grid));
    platform::TDataSet* ds = g ? g->DataSet() : nullptr;
    // Zero also stands for a missing grid or a closed dataset; RowCommand then only focuses the
    // grid.
    return ds && ds->Active() ? ds->RecordCount() : 0;
  }

  std::string ActiveName() const {
    platform::TCustomForm* form = runner_.OpenScreen();
    platform::TWinControl* c = form ? form->ActiveControl() : nullptr;
    // Without a focused control the name is empty and matches none of the focus tests, so the
    // choice of command rests on the plan state or on chance.
    return c ? c->Name() : "";
  }

  std::string PlanColumn() const {
    auto* g = dynamic_cast<platform::TDBGrid*>(Find("dbgPlanOper"));
    platform::TField* f = g ? g->SelectedField() : nullptr;
    return f ? f->FieldName() : "";
  }

  // ---- reading the database ----

  Stored ReadStored() const {
    Stored s;
    // Queries the table directly, not through the screen, and without a filter, so that a stray
    // write to another team or month shows up as well. The date is cut to ten characters to
    // compare with Context::month even if a time follows it. Rows with the same operator, month
    // and process would fall together, the last one read staying.
    runner_.ServiceDb()->Query(
        "SELECT CDOPERADOR, substr(DTPLAMESEQUIPE, 1, 10), CDPROCESSO, CDEQUIPETRAB, "
        "VRPERCTEMPOEST FROM PLANOPER",
        {}, [&](const platform::SqlRow& r) {
          s[{r.Text(0), r.Text(1), r.Text(2)}] = {r.Text(3), r.Float(4)};
        });
    return s;
  }

  // The team an operator belongs to: the team whose operator list shows it.
  std::string TeamOf(const std::string& op) const {
    std::string team;
    runner_.ServiceDb()->Query("SELECT CDEQUIPETRAB FROM OPERADOR WHERE CDOPERADOR = :OP",
                               {{"OP", op}}, [&](const platform::SqlRow& r) { team = r.Text(0); });
    // An operator not in the table gives an empty team, and a stored row that names a team then
    // fails the comparison in CheckChanges.
    return team;
  }

  // ---- invariants ----

  bool CheckMonthSums(const Stored& s) {
    std::map<std::pair<std::string, std::string>, std::vector<double>> months;
    for (const auto& [k, v] : s) months[{std::get<0>(k), std::get<1>(k)}].push_back(v.second);
    for (const auto& [m, percents] : months) {
      const int64_t sum = WholeSum(percents);
      if (sum > kMonth) {
        return Fail("operator " + m.first + " holds " + std::to_string(sum) + " whole percent in " +
                    m.second);
      }
    }
    return true;
  }

  // A row added or changed must carry the operator, team and month shown; a row
  // removed must be of the operator and month shown (its team is what it was).
  // The month copy fills the month of every operator of the team shown, not only the
  // selected one's.
  // So do the copy from another month and the apply-to-many, and an undo or redo, which
  // may take back or do again either of them.
  static bool TeamWide(const std::string& line) {
    static const char* const kLines[] = {
        "click sbtComandoA",      "click mnuComandoA", "click sbtCopiarOutro",
        "click mnuCopiarOutro",   "key Ctrl+Shift+C",  "click sbtAplicarVarios",
        "click mnuAplicarVarios", "key Ctrl+Shift+M",
    };
    return std::find(std::begin(kLines), std::end(kLines), line) != std::end(kLines) ||
           UndoKind(line) != 0;
  }

  // +1 for a command that may undo, -1 for one that may redo, 0 for any other. Ctrl+Z
  // is Cancelar's while a line is open; a cancel stores nothing.
  static int UndoKind(const std::string& line) {
    if (line == "key Ctrl+Z" || line == "click sbtDesfazer" || line == "click mnuDesfazer") {
      return 1;
    }
    if (line == "key Ctrl+Y" || line == "click sbtRefazer" || line == "click mnuRefazer") {
      return -1;
    }
    return 0;
  }

  // An undo and the redo right after it (or a redo and the undo after it), both
  // accepted, leave the stored rows exactly as they were before the first: each is the
  // other's inverse. Commands that store nothing may come between; any other change
  // ends the pair.
  bool CheckRoundTrip(const std::string& line, const std::vector<std::string>& errors,
                      const Stored& before, const Stored& after) {
    const int kind = UndoKind(line);
    const bool changed = before != after;
    if (!changed) return true;
    if (kind == 0 || !errors.empty()) {
      last_step_ = {};
      return true;
    }
    if (last_step_.kind == -kind) {
      ++result_.round_trips;
      if (after != last_step_.before) {
        return Fail(std::string(kind > 0 ? "an undo after a redo" : "a redo after an undo") +
                    " did not bring the stored rows back to what they were before");
      }
      last_step_ = {};
      return true;
    }
    last_step_ = {kind, before};
    return true;
  }

  // Works in two passes: rows of b missing from a or different there were added or changed, and
  // rows of a missing from b were removed. A row moved from process P111 to P112 changes its key,
  // so it counts as one removal and one addition and both are judged.
  bool CheckChanges(const Stored& a, const Stored& b, const Context& before, const Context& after,
                    bool team_wide) {
    bool any = false;
    // A row may fit the context before or after the command: moving to another operator can store
    // the line left pending on the previous one. One context must match as a whole, though; the
    // operator of one with the month of the other is not accepted.
    auto fits = [&](const Context& row, bool with_team) {
      for (const Context* c : {&before, &after}) {
        const bool op = team_wide ? TeamOf(row.op) == c->team : row.op == c->op;
        if (op && row.month == c->month && (!with_team || row.team == c->team)) return true;
      }
      return false;
    };
    for (const auto& [k, v] : b) {
      auto it = a.find(k);
      // Exact comparison of the percentages is enough here, since both values were read from the
      // same column in the same way.
      if (it != a.end() && it->second == v) continue;
      any = true;
      const Context row{std::get<0>(k), v.first, std::get<1>(k)};
      // The second test is needed because the row can agree with the team box and still be wrong:
      // with 0000000099 in the box and OP1 selected, a row stored under 99 fits the screen but not
      // OP1's own team.
      if (!fits(row, true) || row.team != TeamOf(row.op)) {
        return Fail("a row of " + Describe(row) + " (process " + std::get<2>(k) +
                    ") was stored while the screen showed " + Describe(before) + " and then " +
                    Describe(after));
      }
    }
    for (const auto& [k, v] : a) {
      if (b.count(k)) continue;
      any = true;
      const Context row{std::get<0>(k), v.first, std::get<1>(k)};
      if (!fits(row, false)) {
        return Fail("a row of " + Describe(row) + " (process " + std::get<2>(k) +
                    ") was removed while the screen showed " + Describe(before) + " and then " +
                    Describe(after));
      }
    }
    if (any) ++result_.stored_changes;
    return true;
  }

  // The rows of the plan grid as stored in the plan (a row being typed is not among
  // them): process, operator, team and month (YYYY-MM-DD) each row carries.
  struct ShownRow {
    std::string process, op, team, month;
  };
  std::vector<ShownRow> ShownPlan() const {
    std::vector<ShownRow> rows;
    platform::TClientDataSet* ds = ClientDataSet("cdsPlanOper");
    if (!ds || !ds->Active()) return rows;
    const platform::Variant packet = ds->Data();
    const platform::DataPacket& p = packet.AsDataPacket();
    auto col = [&](const char* name) -> size_t {
      for (size_t i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].name == name) return i;
      throw platform::Exception(std::string("the plan has no column ") + name);
    };
    const size_t proc = col("CDPROCESSO"), op = col("CDOPERADOR"), team = col("CDEQUIPETRAB"),
                 month = col("DTPLAMESEQUIPE");
    auto text = [](const platform::Variant& v) {
      return v.IsNull() ? std::string() : v.AsString();
    };
    for (const platform::Row& r : p.rows) {
      rows.push_back({text(r[proc]), text(r[op]), text(r[team]),
                      r[month].IsNull()
                          ? std::string()
                          : platform::FormatDateTime("yyyy-mm-dd", r[month].AsDateTime())});
    }
    return rows;
  }

  // The plan grid, when it holds rows, holds only rows of the operator the operator
  // list stands on, of the month of the period record and of the team in the team
  // code: rows of another selection would be saved, checked or counted for this one.
  bool CheckPlanOfSelection(const Context& now) {
    const std::vector<ShownRow> rows = ShownPlan();
    if (rows.empty()) return true;
    ++result_.plans_checked;
    for (const ShownRow& r : rows) {
      if (r.op != now.op || r.team != now.team || r.month != now.month) {
        return Fail("the plan grid shows a row (process " + r.process + ") of " +
                    Describe({r.op, r.team, r.month}) + " while the screen stands on " +
                    Describe(now));
      }
    }
    return true;
  }

  // The database never holds a line that the plan grid showed for a different
  // operator: a stored row changed by a command, of a process the grid showed before
  // it, is of the operator it was shown for. The month copy writes for the whole team.
  bool CheckShownOperator(const Stored& a, const Stored& b, const std::vector<ShownRow>& shown,
                          bool team_wide) {
    if (team_wide || shown.empty()) return true;
    auto check = [&](const Key& k) {
      for (const ShownRow& r : shown) {
        if (r.process == std::get<2>(k) && r.month == std::get<1>(k) && r.op != std::get<0>(k)) {
          return Fail("the row of process " + r.process + " shown for operator " + r.op +
                      " was stored for operator " + std::get<0>(k));
        }
      }
      return true;
    };
    for (const auto& [k, v] : b) {
      auto it = a.find(k);
      if ((it == a.end() || it->second != v) && !check(k)) return false;
    }
    return true;
  }

  // The plan dataset's rows as (process, percentage, operator), sorted.
  using PlanRow = std::tuple<std::string, double, std::string>;
  static std::vector<PlanRow> RowsOfPacket(const platform::DataPacket& p) {
    auto col = [&](const char* name) -> size_t {
      for (size_t i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].name == name) return i;
      throw platform::Exception(std::string("the plan has no column ") + name);
    };
    // Columns are found by name, so their order in the packet does not matter. A missing one
    // throws, since no index could stand for it.
    const size_t proc = col("CDPROCESSO"), perc = col("VRPERCTEMPOEST"), op = col("CDOPERADOR");
    std::vector<PlanRow> rows;
    // Nulls become empty text or zero, because a row still being inserted may have columns without
    // a value.
    for (const platform::Row& r : p.rows) {
      rows.emplace_back(r[proc].IsNull() ? "" : r[proc].AsString(),
                        r[perc].IsNull() ? 0.0 : r[perc].AsDouble(),
                        r[op].IsNull() ? "" : r[op].AsString());
    }
    // Sorted by process first, so that two lists can be compared by position whatever order the
    // rows came in.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Entries start with a space, as does " none", because callers append the text straight after a
  // word. OP1 with 60 percent of P111 reads " (OP1 P111 60)".
  static std::string RowsText(const std::vector<PlanRow>& rows) {
    std::ostringstream out;
    for (const auto& [proc, perc, op] : rows)
      out << " (" << op << " " << proc << " " << perc << ")";
    return rows.empty() ? " none" : out.str();
  }

  bool CheckReload(const std::vector<std::string>& errors, const Stored& stored) {
    if (std::find(calls_.begin(), calls_.end(), "GetPlanOper") == calls_.end()) return true;
    if (!errors.empty()) return true;
    platform::TClientDataSet* ds = ClientDataSet("cdsPlanOper");
    if (!ds || ds->State() != platform::dsBrowse || ds->ChangeCount() != 0) return true;
    // Entering the filter panel settles a pending line (its reload included) and then
    // empties the plans: nothing is shown to compare.
    platform::TClientDataSet* list = ClientDataSet("cdsTempPlanOper");
    if (!list || !list->Active() || list->IsEmpty()) return true;
    const std::string op = CurrentText("cdsTempPlanOper", "CDOPERADOR");
    const std::string month = CurrentContext().month;
    std::vector<PlanRow> want;
    std::vector<double> percents;
    for (const auto& [k, v] : stored) {
      if (std::get<0>(k) != op || std::get<1>(k) != month) continue;
      want.emplace_back(std::get<2>(k), v.second, op);
      percents.push_back(v.second);
    }
    const int64_t free = kMonth - WholeSum(percents);
    if (free > 0) want.emplace_back("VAZIO", static_cast<double>(free), op);
    std::sort(want.begin(), want.end());
    const std::vector<PlanRow> have = RowsOfPacket(ds->Data().AsDataPacket());
    ++result_.reloads_checked;
    bool same = have.size() == want.size();
    for (size_t i = 0; same && i < have.size(); ++i) {
      same = std::get<0>(have[i]) == std::get<0>(want[i]) &&
             std::get<2>(have[i]) == std::get<2>(want[i]) &&
             std::fabs(std::get<1>(have[i]) - std::get<1>(want[i])) < 1e-9;
    }
    if (!same) {
      return Fail("after a reload the plan holds" + RowsText(have) + " but the service holds" +
                  RowsText(want));
    }
    return true;
  }

  bool CheckInsertBudget(const std::string& state_before) {
    if (state_before == "insert" || PlanState() != "insert") return true;
    ++result_.inserts_started;
    platform::TClientDataSet* ds = ClientDataSet("cdsPlanOper");
    for (const PlanRow& r : RowsOfPacket(ds->Data().AsDataPacket())) {
      if (std::get<0>(r) != "VAZIO") continue;
      const int64_t want = WholeReading(std::get<1>(r));
      const int32_t have = runner_.Package().Int32("inPercent");
      if (have != want) {
        return Fail("an insert started with inPercent " + std::to_string(have) +
                    " while the placeholder row reads " + std::to_string(want));
      }
    }
    return true;
  }

  // ---- choosing the next command ----

  template <class T, size_t N>
  const T& Pick(const T (&items)[N]) {
    // An entry listed twice is drawn twice as often, which is how the tables below set their
    // weights: dbgPlanOper fills two of the four places in kGrids and so gets half the draws.
    return items[std::uniform_int_distribution<size_t>(0, N - 1)(rng_)];
  }
  // Both ends are included, so Between(0, 2) used as a condition is true two times in three.
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::string TypedText() {
    static const char* const kTeams[] = {"12", "99", "7", "1", "0000000012", "x"};
    // Four codes of the deepest level, two of the levels above it, which cannot be planned, and
    // two that the set-up gives to no process.
    static const char* const kProcesses[] = {"010101", "010102", "010103", "010201",
                                             "0101",   "01",     "999999", "0"};
    // Fractions are written with a decimal comma. 0,5 and 0,6 lie on either side of the point
    // where rounding to the even neighbour goes from 0 to 1, 100 and 101 on either side of the
    // full month, and the last entries include text that is no number.
    static const char* const kPercents[] = {"40",  "40,5", "12,5",    "0,5", "0,6", "1",  "100",
                                            "101", "99",   "9999999", ",",   "5",   "-3", "a"};
    const std::string active = ActiveName();
    if (active == "edtCdEquip") return Pick(kTeams);
    if (active == "dbgPlanOper") {
      // The column takes the tree code, such as 010101, and not the process key P111.
      return PlanColumn() == "CDARVPROCESS" ? Pick(kProcesses) : Pick(kPercents);
    }
    // The focus tells nothing about the text expected here, so each of the three lists has the
    // same chance.
    switch (Between(0, 2)) {
      case 0:
        return Pick(kTeams);
      case 1:
        return Pick(kProcesses);
      default:
        return Pick(kPercents);
    }
  }

  std::string RowCommand() {
    static const char* const kGrids[] = {"dbgTempPlanOper", "dbgPlanOper", "dbgPlanOper",
                                         "dbgPadrao"};
    const std::string grid = Pick(kGrids);
    const int rows = RowsOf(grid);
    if (rows == 0) return "focus " + grid;
    // Rows count from 1 and stay within the rows present, since naming a row that is not shown
    // would be reported as a fault of the screen.
    return "row " + grid + " " + std::to_string(Between(1, rows));
  }

  std::string NextCommand() {
    // The service stops now and then, wherever the planner is (a line being typed
    // included), and comes back after a few commands.
    if (service_up_ ? Between(0, 99) < 3 : Between(0, 99) < 25) {
      return service_up_ ? "service stop" : "service start";
    }
    // Biased by where the user is, so that sequences reach the plan's editing and
    // saving often; every command stays possible everywhere.
    const std::string active = ActiveName();
    const std::string state = PlanState();
    const int bias = Between(0, 99);
    if (active == "edtCdEquip" && bias < 70) {
      // Out of the team box soon: a typed code is completed to a known team or cleared.
      std::string text;
      if (platform::TComponent* e = Find("edtCdEquip")) text = host::ControlProperty(*e, "Text");
      static const char* const kKnown[] = {"12", "99", "0000000012", "0000000099"};
      const bool known = std::find(std::begin(kKnown), std::end(kKnown), text) != std::end(kKnown);
      if (text.empty()) return bias < 50 ? "type \"12\"" : "type \"" + TypedText() + "\"";
      if (!known) return "key Backspace";
      return Between(0, 1) ? "focus dbgTempPlanOper" : "focus dbgPlanOper";
    }
    if ((state == "insert" || state == "edit") && bias < 55) {
      static const char* const kEditKeys[] = {"Tab",       "Enter", "Enter", "Escape",
                                              "Backspace", "Down",  "Up"};
      if (bias < 25) return "type \"" + TypedText() + "\"";
      if (bias < 40) return std::string("key ") + Pick(kEditKeys);
      if (bias < 45) return "answer search " + std::to_string(Between(1, 2));
      if (bias < 50) return "editbutton dbgPlanOper";
      return Between(0, 1) ? "click sbtGravar" : "column dbgPlanOper VRPERCTEMPOEST";
    }
    if (active == "dbgPlanOper" && state == "browse" && bias < 25) {
      static const char* const kStart[] = {
          "click sbtIncluir", "key Insert", "click sbtAlterar", "click sbtExcluir",
          "key F2",           "key Ctrl+Z", "key Ctrl+Y",       "key Ctrl+Shift+R"};
      return Pick(kStart);
    }
    return AnyCommand();
  }

  std::string AnyCommand() {
    static const char* const kFocus[] = {"edtCdEquip",      "cbbMes",      "speAno",
                                         "dbgTempPlanOper", "dbgPlanOper", "dbgPlanOper",
                                         "dbgPadrao",       "pgcPadrao"};
    static const char* const kKeys[] = {"Tab",    "Shift+Tab",    "Enter",        "Enter",
                                        "Escape", "Delete",       "Ctrl+Delete",  "Backspace",
                                        "Insert", "Up",           "Down",         "Left",
                                        "Right",  "F2",           "Ctrl+Z",       "Ctrl+Z",
                                        "Ctrl+Y", "Ctrl+Shift+R", "Ctrl+Shift+C", "Ctrl+Shift+M"};
    static const char* const kClicks[] = {
        "sbtIncluir",   "sbtIncluir",   "sbtAlterar",     "sbtExcluir",       "sbtGravar",
        "sbtGravar",    "sbtCancelar",  "sbtVerificar",   "mnuIncluir",       "mnuAlterar",
        "mnuExcluir",   "mnuGravar",    "mnuCancelar",    "mnuPlanOper",      "mnuPlanEquip",
        "tshPlanOper",  "tshPadrao",    "btnEquipTrab",   "sbtComandoA",      "mnuComandoA",
        "sbtComandoB",  "sbtDesfazer",  "mnuDesfazer",    "sbtRefazer",       "mnuRefazer",
        "sbtPreencher", "mnuPreencher", "sbtCopiarOutro", "sbtAplicarVarios", "mnuAplicarVarios"};
    static const char* const kColumns[] = {"CDARVPROCESS", "VRPERCTEMPOEST"};
    const int roll = Between(0, 99);
    if (roll < 10) return std::string("focus ") + Pick(kFocus);
    if (roll < 30) return "type \"" + TypedText() + "\"";
    if (roll < 50) return std::string("key ") + Pick(kKeys);
    if (roll < 68) return std::string("click ") + Pick(kClicks);
    if (roll < 70) {
      // Half the picks go back to the service's month, so that runs do not drift out
      // of the planning window for good.
      auto* combo = dynamic_cast<platform::TComboBox*>(Find("cbbMes"));
      if (combo && !combo->Items().empty() && Between(0, 1)) {
        const auto& items = combo->Items();
        return "pick cbbMes \"" +
               items[static_cast<size_t>(Between(0, static_cast<int>(items.size()) - 1))] + "\"";
      }
      return "pick cbbMes \"Março\"";
    }
    if (roll < 71) return std::string("spin speAno ") + (Between(0, 1) ? "up" : "down");
    if (roll < 80) return RowCommand();
    if (roll < 87) return std::string("column dbgPlanOper ") + Pick(kColumns);
    if (roll < 91) return "editbutton dbgPlanOper";
    if (roll < 94) {
      // The lookups list the two teams or the processes: rows 1 and 2 always exist.
      return Between(0, 2) ? "answer search " + std::to_string(Between(1, 2))
                           : std::string("answer search cancel");
    }
    if (roll < 97) return std::string("answer confirm ") + (Between(0, 2) ? "yes" : "no");
    return Between(0, 2) ? "activate" : "deactivate";
  }

  Options options_;
  std::mt19937_64 rng_;
  host::ScenarioRunner runner_;
  Result result_;
  int line_ = 0;
  std::vector<std::string> calls_;  // remote calls of the command now running
  bool service_up_ = true;
  struct {
    int kind = 0;  // UndoKind of the last accepted undo or redo, 0 for none
    Stored before;
  } last_step_;
};

}  // namespace

// Each call builds its own Monkey, so generator and counters start afresh. The result is returned
// by value and outlives it.
Result Run(const Options& options) {
  Monkey m(options);
  return m.Go();
}

}  // namespace monkey
