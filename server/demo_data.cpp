/*
 * Writes a sample company into an empty database: teams, processes, holidays, operators, monthly
 * plans and worked hours. FillDemoData checks for emptiness first and then runs the steps in
 * dependency order, since operators draw on the leaves of the process tree and plans on each
 * operator's own processes. One Random goes by reference through the steps that draw, so adding,
 * removing or moving a draw changes the data made after it. Operators and plans hold pointers into
 * a single vector of processes, which has to outlive them unchanged. A DemoCounts travels along
 * and is raised after every insert.
 */
#include "server/demo_data.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "planning/planning_date.h"
#include "platform/core/exceptions.h"
#include "server/calendar.h"

namespace server {

using platform::EncodeDate;
using platform::SqlRow;
using platform::TDateTime;

namespace {

// A small generator of our own, so the set is the same on every platform.
class Random {
 public:
  // A state of zero would stay zero for ever under the shifts below; the + 1 makes seed 0 start
  // from state 1.
  explicit Random(uint64_t seed) : state_(seed * 2654435761u + 1) {}
  // One xorshift step on 64 bits. Each of the three lines can be undone, so a nonzero state never
  // turns into zero. The result is the 32 bits above the lowest 16.
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 16);
  }
  // Both ends are included: Between(0, 9) has ten outcomes, so comparing it with 0 is a chance of
  // one in ten. `hi` must not be below `lo`; with Between(0, -1) the modulus would be zero, which
  // is why callers check for an empty list first.
  int Between(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1));
  }

 private:
  uint64_t state_;
};

// Easter Sunday of a Gregorian year, in integer arithmetic. For 2024: a = 10, b = 20, c = 24, h =
// 4, l = 5 and m = 0, so h + l - 7 * m + 114 is 123; 123 / 31 gives month 3 and 123 % 31 + 1 gives
// day 31, the 31st of March.
TDateTime Easter(int year) {
  // Anonymous Gregorian algorithm.
  const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return EncodeDate(year, month, day);
}

struct Team {
  const char* code;
  const char* name;
  // The number of operators made for the team. Operator codes run on across the teams, so a change
  // here renumbers the operators of the teams after it.
  int size;
};
// Codes in the form the screen completes a typed code to (ten characters, zeros on the
// left), so a planner can type "1" for the first team.
const Team kTeams[] = {
    {"0000000001", "Montagem Final", 40},
    {"0000000002", "Soldagem", 25},
    {"0000000003", "Pintura", 12},
    {"0000000004", "Usinagem", 32},
    {"0000000005", "Manutenção Industrial", 18},
    {"0000000006", "Controle de Qualidade", 5},
};

const char* kFirst[] = {"Ana",      "Bruno",    "Carla",   "Diego",  "Eduarda", "Felipe",
                        "Gabriela", "Henrique", "Isabela", "João",   "Larissa", "Marcos",
                        "Natália",  "Otávio",   "Paula",   "Rafael", "Sabrina", "Thiago",
                        "Vanessa",  "Wagner",   "Beatriz", "Caio",   "Débora",  "Fábio",
                        "Júlia",    "Luís",     "Márcia",  "Renato", "Simone",  "Vítor"};
const char* kLast[] = {"Silva",    "Santos",  "Oliveira", "Souza",    "Rodrigues",
                       "Ferreira", "Alves",   "Pereira",  "Lima",     "Gomes",
                       "Costa",    "Ribeiro", "Martins",  "Carvalho", "Araújo",
                       "Melo",     "Barbosa", "Rocha",    "Dias",     "Nascimento",
                       "Moreira",  "Cardoso", "Teixeira", "Correia",  "Mendes"};

struct Area {
  const char* name;
  std::vector<const char*> subareas;
};
// TeamPool chooses a team's area as t % 4, which counts on exactly four entries here.
const Area kAreas[] = {
    {"Produção", {"Montagem", "Soldagem", "Pintura", "Usinagem"}},
    {"Manutenção",
     {"Manutenção preventiva", "Manutenção corretiva", "Ferramentaria", "Utilidades"}},
    {"Qualidade", {"Inspeção de recebimento", "Inspeção de processo", "Metrologia"}},
    {"Apoio", {"Logística interna", "Treinamento", "Melhoria contínua", "Segurança do trabalho"}},
};
const char* kActivities[] = {"Preparação", "Execução", "Inspeção", "Registro e documentação"};

// Pads to two digits, 3 to "03". Each level of a tree code is two characters wide, so a level can
// hold at most 99 entries before the codes lose their fixed width.
std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// `tree` is the path from the root, two digits a level: "010203" is the third activity of the
// second sub-area of the first area. `level` runs from 1 to 3, and `area` is the index into kAreas
// that all levels below an area inherit.
struct Process {
  std::string code, tree, name;
  int level;
  int area;
};

// The first day of the month `months` away from `first`, whatever day `first` is. Counting months
// from year 0 carries over the year end: January 2024 and -3 give 2024 * 12 + 0 - 3 = 24285, which
// is year 2023 and remainder 9, so October 2023.
TDateTime AddMonths(TDateTime first, int months) {
  int y = 0, m = 0, d = 0;
  platform::DecodeDate(first, y, m, d);
  int index = y * 12 + (m - 1) + months;
  return EncodeDate(index / 12, index % 12 + 1, 1);
}

struct Operator {
  std::string code;
  // Index into kTeams, not the team's code; the inserts look the code up.
  int team;
  double hours;
  std::vector<const Process*> usual;  // the processes this operator works on
};

// A share of the month's time on one process.
using Plan = std::vector<std::pair<const Process*, double>>;

// The service's tables, each empty before the fill.
const char* const kFilledTables[] = {"EQUIPETRAB", "PROCESSO", "OPERADOR",
                                     "FERIADO",    "PLANOPER", "APONTAMENTO"};

// Needs an open transaction: the PostgreSQL advisory lock below lasts until that transaction ends,
// so a waiting filler gets past it once the first has committed or rolled back.
void RequireEmpty(platform::Database& db) {
  if (db.Dialect() == platform::SqlDialect::PostgreSQL) {
    // A second filler waits here for the first and then finds its rows, instead of
    // both finding the tables empty and one failing on a duplicate key.
    db.Execute("SELECT pg_advisory_xact_lock(58000212)");
  }
  // LIMIT 1 stops at the first row found, so a full table costs no more than a small one. The
  // table names come from the constant list above, which is why they can be joined into the SQL
  // text.
  for (const char* table : kFilledTables) {
    bool rows = false;
    db.Query(std::string("SELECT 1 AS X FROM ") + table + " LIMIT 1", {},
             [&](const SqlRow&) { rows = true; });
    if (rows) {
      throw platform::Exception(std::string("The database is not empty (table ") + table +
                                " has rows); demo data goes only into an empty database");
    }
  }
}

void InsertTeams(platform::Database& db, DemoCounts& n) {
  for (const Team& t : kTeams) {
    db.Execute("INSERT INTO EQUIPETRAB (CDEQUIPETRAB, NMEQUIPETRAB) VALUES (:C, :N)",
               {{"C", t.code}, {"N", t.name}});
    ++n.teams;
  }
}

// Areas, their sub-areas and each sub-area's activities, the last the deepest level.
std::vector<Process> ProcessTree() {
  std::vector<Process> processes;
  int next_code = 1;
  // Codes are handed out in the order of the calls, depth first: the first area is P0001, its
  // first sub-area P0002, that one's four activities P0003 to P0006, and the next sub-area P0007.
  auto add_process = [&](std::string tree, std::string name, int level, int area) {
    char code[16];
    std::snprintf(code, sizeof code, "P%04d", next_code++);
    processes.push_back({code, std::move(tree), std::move(name), level, area});
  };
  for (int a = 0; a < static_cast<int>(std::size(kAreas)); ++a) {
    const std::string t1 = TwoDigits(a + 1);
    add_process(t1, kAreas[a].name, 1, a);
    for (int s = 0; s < static_cast<int>(kAreas[a].subareas.size()); ++s) {
      const std::string t2 = t1 + TwoDigits(s + 1);
      add_process(t2, kAreas[a].subareas[s], 2, a);
      for (int k = 0; k < static_cast<int>(std::size(kActivities)); ++k) {
        add_process(t2 + TwoDigits(k + 1),
                    std::string(kAreas[a].subareas[s]) + " - " + kActivities[k], 3, a);
      }
    }
  }
  return processes;
}

// Returns the processes of the deepest level, the only ones planned.
std::vector<const Process*> InsertProcesses(platform::Database& db,
                                            const std::vector<Process>& processes, DemoCounts& n) {
  // The pointers refer to elements of the caller's vector, so it must not grow, move or go away
  // while operators and plans use them.
  std::vector<const Process*> leaves;
  for (const Process& p : processes) {
    db.Execute(
        "INSERT INTO PROCESSO (CDPROCESSO, CDARVPROCESS, NMPROCESSO, CDNVPROCESSO) "
        "VALUES (:C, :T, :N, :L)",
        {{"C", p.code}, {"T", p.tree}, {"N", p.name}, {"L", p.level}});
    ++n.processes;
    if (p.level == 3) leaves.push_back(&p);
  }
  return leaves;
}

// The holidays of the year before `year`, of `year` and of the one after.
void InsertHolidays(platform::Database& db, int year, DemoCounts& n) {
  for (int y = year - 1; y <= year + 1; ++y) {
    for (const Holiday& h : BrazilianHolidays(y)) {
      db.Execute("INSERT INTO FERIADO (DTFERIADO, NMFERIADO) VALUES (:D, :N)",
                 {{"D", h.date}, {"N", h.name}});
      ++n.holidays;
    }
  }
}

// Team `t` works mostly in one area, with some support work elsewhere.
std::vector<const Process*> TeamPool(const std::vector<const Process*>& leaves, int t,
                                     Random& rnd) {
  std::vector<const Process*> pool;
  for (const Process* p : leaves) {
    // The draw is made just for leaves outside the team's area, because || stops at the first
    // true. Teams 0 and 4 both get area 0. The area's own leaves go in without a draw, so the pool
    // is never empty with the present tables.
    if (p->area == t % 4 || rnd.Between(0, 9) == 0) pool.push_back(p);
  }
  return pool;
}

Operator InsertOperator(platform::Database& db, int t, int number,
                        const std::vector<const Process*>& pool, Random& rnd) {
  char code[16];
  std::snprintf(code, sizeof code, "OP%04d", number);
  const std::string name = std::string(kFirst[rnd.Between(0, std::size(kFirst) - 1)]) + " " +
                           kLast[rnd.Between(0, std::size(kLast) - 1)] + " " +
                           kLast[rnd.Between(0, std::size(kLast) - 1)];
  const int kind = rnd.Between(0, 9);
  // One operator in ten works 4 hours a day, one in ten 6, and the rest 8.
  const double hours = kind == 0 ? 4.0 : kind == 1 ? 6.0 : 8.0;
  Operator op{code, t, hours, {}};
  const int count = rnd.Between(2, 5);
  // Picks may repeat, and a repeated one is dropped without a new draw, so the operator can end
  // with fewer than `count` processes, but with at least one when the pool has any. No duplicates
  // here means no process twice in a plan.
  for (int k = 0; k < count && !pool.empty(); ++k) {
    const Process* p = pool[static_cast<size_t>(rnd.Between(0, static_cast<int>(pool.size()) - 1))];
    if (std::find(op.usual.begin(), op.usual.end(), p) == op.usual.end()) op.usual.push_back(p);
  }
  db.Execute(
      "INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, CDEQUIPETRAB, VRHORASDIA) "
      "VALUES (:C, :N, :T, :H)",
      {{"C", op.code}, {"N", name}, {"T", kTeams[t].code}, {"H", hours}});
  return op;
}

std::vector<Operator> InsertOperators(platform::Database& db,
                                      const std::vector<const Process*>& leaves, Random& rnd,
                                      DemoCounts& n) {
  std::vector<Operator> operators;
  int op_number = 1;
  for (int t = 0; t < static_cast<int>(std::size(kTeams)); ++t) {
    // Drawn once a team, so its operators choose from the same pool.
    const std::vector<const Process*> pool = TeamPool(leaves, t, rnd);
    for (int i = 0; i < kTeams[t].size; ++i) {
      operators.push_back(InsertOperator(db, t, op_number++, pool, rnd));
      ++n.operators;
    }
  }
  return operators;
}

// Most plans fill the month; some leave free time.
Plan RandomPlan(const Operator& op, Random& rnd) {
  // A third of the plans stop at 70 to 95 percent; the others reach 100.
  int left = rnd.Between(0, 2) == 0 ? rnd.Between(70, 95) : 100;
  Plan plan;
  for (size_t k = 0; k < op.usual.size() && left > 0; ++k) {
    const bool last = k + 1 == op.usual.size();
    // All but the last process draw 10 to 50 percent in steps of 5, capped by what is left, and
    // the last takes the rest, so the shares add up to the starting `left`. With 100 and three
    // processes, draws of 40 and 50 leave 10. Draws of 50 and 50 end the loop early, which keeps a
    // zero share out of the plan.
    const int share = last ? left : std::min(left, 5 * rnd.Between(2, 10));
    plan.emplace_back(op.usual[k], share);
    left -= share;
  }
  return plan;
}

void InsertPlan(platform::Database& db, const Operator& op, TDateTime month, const Plan& plan,
                DemoCounts& n) {
  for (const auto& [p, share] : plan) {
    db.Execute(
        "INSERT INTO PLANOPER (CDOPERADOR, DTPLAMESEQUIPE, CDPROCESSO, CDEQUIPETRAB, "
        "VRPERCTEMPOEST) VALUES (:O, :M, :P, :T, :V)",
        {{"O", op.code}, {"M", month}, {"P", p->code}, {"T", kTeams[op.team].code}, {"V", share}});
    ++n.plans;
  }
}

// Worked hours follow the plan loosely, day by day, up to yesterday.
void InsertWorked(platform::Database& db, const Operator& op, const Plan& plan,
                  const std::vector<TDateTime>& days, TDateTime today, Random& rnd, DemoCounts& n) {
  for (TDateTime d : days) {
    // Today itself is left out. Leaving the loop here relies on `days` being in ascending order.
    if (!(d < today)) break;
    if (plan.empty() || rnd.Between(0, 19) == 0) continue;  // absent
    const size_t pieces = std::min<size_t>(plan.size(), static_cast<size_t>(rnd.Between(1, 2)));
    // The day's total is the operator's usual hours plus or minus up to half an hour, in quarter
    // hours: 7.5 to 8.5 for an 8-hour day.
    double remaining = op.hours + (rnd.Between(0, 4) - 2) * 0.25;
    for (size_t k = 0; k < pieces; ++k) {
      const auto& [p, share] =
          plan[static_cast<size_t>(rnd.Between(0, static_cast<int>(plan.size()) - 1))];
      // The last piece takes what remains, so the pieces add up to the day's total: 8.5 hours in
      // two pieces are 4.25 and 4.25.
      const double h = k + 1 == pieces ? remaining : std::max(0.5, remaining / 2);
      remaining -= h;
      db.Execute(
          "INSERT INTO APONTAMENTO (CDOPERADOR, CDPROCESSO, DTAPONTAMENTO, VRHORAS) "
          "VALUES (:O, :P, :D, :H)",
          {{"O", op.code}, {"P", p->code}, {"D", d}, {"H", h}});
      ++n.worked;
    }
  }
}

// Plans and worked hours of today's month and the three before it.
void InsertMonths(platform::Database& db, const std::vector<Operator>& operators, TDateTime today,
                  Random& rnd, DemoCounts& n) {
  const TDateTime this_month = planning::PlanningDateOf(today);
  // Oldest month first, ending with today's month at `back` 0.
  for (int back = 3; back >= 0; --back) {
    const TDateTime m = AddMonths(this_month, -back);
    const std::vector<TDateTime> days = WorkingDays(db, m);
    for (const Operator& op : operators) {
      // Some operators still wait for this month's plan; past months are planned.
      if (back == 0 && rnd.Between(0, 3) == 0) continue;
      // An operator passed over above gets no worked hours this month either, since those are
      // drawn from the plan.
      const Plan plan = RandomPlan(op, rnd);
      InsertPlan(db, op, m, plan, n);
      InsertWorked(db, op, plan, days, today, rnd, n);
    }
  }
}

}  // namespace

std::vector<Holiday> BrazilianHolidays(int year) {
  const TDateTime easter = Easter(year);
  // Dates count in days, so the movable feasts are offsets from Easter. For Easter on 31 March
  // 2024, Carnival falls on 12 and 13 February, Good Friday on 29 March and Corpus Christi on 30
  // May.
  std::vector<Holiday> list = {
      {EncodeDate(year, 1, 1), "Confraternização Universal"},
      {easter - 48.0, "Carnaval"},
      {easter - 47.0, "Carnaval"},
      {easter - 2.0, "Paixão de Cristo"},
      {EncodeDate(year, 4, 21), "Tiradentes"},
      {EncodeDate(year, 5, 1), "Dia do Trabalho"},
      {easter + 60.0, "Corpus Christi"},
      {EncodeDate(year, 9, 7), "Independência do Brasil"},
      {EncodeDate(year, 10, 12), "Nossa Senhora Aparecida"},
      {EncodeDate(year, 11, 2), "Finados"},
      {EncodeDate(year, 11, 15), "Proclamação da República"},
      {EncodeDate(year, 12, 25), "Natal"},
  };
  // A national holiday from 2024 on. It is appended out of order, so the sort has to come after
  // it.
  if (year >= 2024)
    list.push_back({EncodeDate(year, 11, 20), "Dia Nacional de Zumbi e da Consciência Negra"});
  // Besides giving date order, the sort brings equal dates together; std::unique drops just
  // neighbouring duplicates.
  std::sort(list.begin(), list.end(),
            [](const Holiday& a, const Holiday& b) { return a.date < b.date; });
  // Good Friday can fall on Tiradentes; one row per date.
  list.erase(std::unique(list.begin(), list.end(),
                         [](const Holiday& a, const Holiday& b) { return a.date == b.date; }),
             list.end());
  return list;
}

DemoCounts FillDemoData(platform::Database& db, TDateTime today) {
  // Drops the time of day, so that InsertWorked's comparison with `today` leaves today out at any
  // hour.
  today = platform::DateOf(today);
  // Opened before the emptiness check, so that the check and the inserts belong to one
  // transaction.
  platform::SqlTransaction tx(db, platform::SqlLock::Immediate);
  RequireEmpty(db);
  DemoCounts n;
  // The fixed seed keeps runs from depending on the clock or on a system random source.
  Random rnd(5800);
  InsertTeams(db, n);
  // Declared here because `leaves`, the operators and their plans point into it until the months
  // are written.
  const std::vector<Process> processes = ProcessTree();
  const std::vector<const Process*> leaves = InsertProcesses(db, processes, n);
  int year = 0, month = 0, day = 0;
  platform::DecodeDate(today, year, month, day);
  InsertHolidays(db, year, n);
  const std::vector<Operator> operators = InsertOperators(db, leaves, rnd, n);
  InsertMonths(db, operators, today, rnd, n);
  // An exception from any step above skips this, and nothing is committed.
  tx.Commit();
  return n;
}

}  // namespace server
