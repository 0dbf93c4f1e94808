#include "server/schema.h"

#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace server {
namespace {

using platform::Database;
using platform::SqlDialect;

struct Migration {
  int version;
  std::vector<std::string> statements;  // the same text serves both dialects
  // Statements whose text differs between the dialects, run after `statements`.
  std::vector<std::string> (*dialect_statements)(SqlDialect) = nullptr;
};

std::vector<std::string> TeamSummary(SqlDialect d);
std::vector<std::string> PlanSummary(SqlDialect d);
std::vector<std::string> WorkedRowsLockTheirOperator(SqlDialect d);
std::vector<std::string> PlanHistoryTable(SqlDialect d);

// Append new migrations at the end; never edit one that has shipped.
const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> list = {
      {1,
       {
           "CREATE TABLE IF NOT EXISTS EQUIPETRAB ("
           " CDEQUIPETRAB VARCHAR(10) PRIMARY KEY,"
           " NMEQUIPETRAB VARCHAR(50) NOT NULL)",
           "CREATE TABLE IF NOT EXISTS PROCESSO ("
           " CDPROCESSO VARCHAR(10) PRIMARY KEY,"
           " CDARVPROCESS VARCHAR(20) NOT NULL UNIQUE,"
           " NMPROCESSO VARCHAR(100) NOT NULL,"
           " CDNVPROCESSO INTEGER NOT NULL)",
           "CREATE TABLE IF NOT EXISTS OPERADOR ("
           " CDOPERADOR VARCHAR(12) PRIMARY KEY,"
           " NMOPERADOR VARCHAR(40) NOT NULL,"
           " CDEQUIPETRAB VARCHAR(10) NOT NULL REFERENCES EQUIPETRAB,"
           " VRHORASDIA DOUBLE PRECISION NOT NULL DEFAULT 8)",
           "CREATE TABLE IF NOT EXISTS FERIADO ("
           " DTFERIADO DATE PRIMARY KEY,"
           " NMFERIADO VARCHAR(50))",
           "CREATE TABLE IF NOT EXISTS PLANOPER ("
           " CDOPERADOR VARCHAR(12) NOT NULL REFERENCES OPERADOR,"
           " DTPLAMESEQUIPE DATE NOT NULL,"
           " CDPROCESSO VARCHAR(10) NOT NULL REFERENCES PROCESSO,"
           " CDEQUIPETRAB VARCHAR(10) NOT NULL REFERENCES EQUIPETRAB,"
           " VRPERCTEMPOEST DOUBLE PRECISION NOT NULL,"
           " PRIMARY KEY (CDOPERADOR, DTPLAMESEQUIPE, CDPROCESSO))",
           "CREATE TABLE IF NOT EXISTS APONTAMENTO ("
           " CDOPERADOR VARCHAR(12) NOT NULL REFERENCES OPERADOR,"
           " CDPROCESSO VARCHAR(10) NOT NULL REFERENCES PROCESSO,"
           " DTAPONTAMENTO DATE NOT NULL,"
           " VRHORAS DOUBLE PRECISION NOT NULL)",
           // The team views find a team's operators, then their rows of one month.
           "CREATE INDEX IF NOT EXISTS IX_OPERADOR_EQUIPE ON OPERADOR (CDEQUIPETRAB)",
           "CREATE INDEX IF NOT EXISTS IX_APONTAMENTO_OPER ON APONTAMENTO (CDOPERADOR, "
           "DTAPONTAMENTO)",
       }},
      {2,
       {
           // A team's worked hours of one process and month, read operator by operator.
           "CREATE INDEX IF NOT EXISTS IX_APONTAMENTO_PROC ON APONTAMENTO (CDOPERADOR, "
           "CDPROCESSO, DTAPONTAMENTO, VRHORAS)",
           // The team plan's planned hours from the indexes alone: the team's operators
           // with their hours a day, then each one's plan of the month.
           "CREATE INDEX IF NOT EXISTS IX_OPERADOR_EQUIPE_HORAS ON OPERADOR (CDEQUIPETRAB, "
           "CDOPERADOR, VRHORASDIA)",
           "CREATE INDEX IF NOT EXISTS IX_PLANOPER_PERC ON PLANOPER (CDOPERADOR, DTPLAMESEQUIPE, "
           "CDPROCESSO, VRPERCTEMPOEST)",
       },
       TeamSummary},
      // The team plan's planned hours kept summed (SQLite only; see RESUMOPLANO below).
      {3, {}, PlanSummary},
      // Worked-hours triggers that wait for a change of their operator's team (PostgreSQL).
      {4, {}, WorkedRowsLockTheirOperator},
      // Who may use the service (server/accounts.h). A database without a row in CONTA
      // is served as before, without sign-in.
      {5,
       {
           "CREATE TABLE IF NOT EXISTS CONTA ("
           " CDLOGIN VARCHAR(64) PRIMARY KEY,"
           " NMCONTA VARCHAR(100) NOT NULL,"
           " TPPAPEL VARCHAR(20) NOT NULL"
           "  CHECK (TPPAPEL IN ('administrator', 'planner', 'reader')),"
           " FLATIVA INTEGER NOT NULL DEFAULT 1 CHECK (FLATIVA IN (0, 1)),"
           // An argon2id string (algorithm, parameters, salt and hash); never a password.
           " DSSENHAHASH VARCHAR(255))",
           "CREATE TABLE IF NOT EXISTS CONTAEQUIPE ("
           " CDLOGIN VARCHAR(64) NOT NULL REFERENCES CONTA,"
           " CDEQUIPETRAB VARCHAR(10) NOT NULL REFERENCES EQUIPETRAB,"
           " PRIMARY KEY (CDLOGIN, CDEQUIPETRAB))",
       }},
      // Sessions of signed-in accounts (server/sessions.h): only a hash of each token,
      // times in seconds of the system clock. Looked up by the hash on every call; the
      // login's index ends an account's sessions at once.
      {6,
       {
           "CREATE TABLE IF NOT EXISTS SESSAO ("
           " DSTOKENHASH VARCHAR(64) PRIMARY KEY,"
           " CDLOGIN VARCHAR(64) NOT NULL REFERENCES CONTA,"
           " NRCRIADA BIGINT NOT NULL,"
           " NRUSO BIGINT NOT NULL)",
           "CREATE INDEX IF NOT EXISTS IX_SESSAO_LOGIN ON SESSAO (CDLOGIN)",
       }},
      // The history of every plan line the service writes (server/plan_history.h).
      {7, {}, PlanHistoryTable},
      // Capacity that knows who is away (planning/available_hours.h): absences, hours a
      // day from a date on, and the holidays of one plant. A database without a row in
      // them is served exactly as before.
      {8,
       {
           // TPAUSENCIA is a code of planning/absence_kinds.h; VRHORASDIA null when the
           // whole of each day is lost, else the hours lost a day. The key is what an
           // import names a line by, so a file imported twice writes nothing new.
           "CREATE TABLE IF NOT EXISTS AUSENCIA ("
           " CDOPERADOR VARCHAR(12) NOT NULL REFERENCES OPERADOR,"
           " DTINICIO DATE NOT NULL,"
           " DTFIM DATE NOT NULL,"
           " TPAUSENCIA VARCHAR(12) NOT NULL CHECK (TPAUSENCIA IN ('ferias', 'atestado', "
           "'treinamento', 'folga', 'licenca', 'outro')),"
           " VRHORASDIA DOUBLE PRECISION CHECK (VRHORASDIA IS NULL OR VRHORASDIA > 0),"
           " CHECK (DTFIM >= DTINICIO),"
           " PRIMARY KEY (CDOPERADOR, DTINICIO, DTFIM, TPAUSENCIA))",
           // A month's absences of an operator: those that end on or after its first day
           // (few: the month's and the planned ones), whatever the history's length.
           "CREATE INDEX IF NOT EXISTS IX_AUSENCIA_FIM ON AUSENCIA (CDOPERADOR, DTFIM, "
           "DTINICIO, TPAUSENCIA, VRHORASDIA)",
           // An operator's hours a day from DTINICIO on, until the next row's date;
           // before the first row (or without any) OPERADOR.VRHORASDIA.
           "CREATE TABLE IF NOT EXISTS JORNADAOPER ("
           " CDOPERADOR VARCHAR(12) NOT NULL REFERENCES OPERADOR,"
           " DTINICIO DATE NOT NULL,"
           " VRHORASDIA DOUBLE PRECISION NOT NULL CHECK (VRHORASDIA >= 0),"
           " PRIMARY KEY (CDOPERADOR, DTINICIO))",
           // The plant (or city) of a team that has holidays of its own. A table of its
           // own rather than a column of EQUIPETRAB, a lookup table other systems write
           // by position.
           "CREATE TABLE IF NOT EXISTS EQUIPEPLANTA ("
           " CDEQUIPETRAB VARCHAR(10) PRIMARY KEY REFERENCES EQUIPETRAB,"
           " CDPLANTA VARCHAR(10) NOT NULL)",
           // The holidays of one plant beside FERIADO's, which apply everywhere (FERIADO
           // is keyed by the date alone).
           "CREATE TABLE IF NOT EXISTS FERIADOPLANTA ("
           " CDPLANTA VARCHAR(10) NOT NULL,"
           " DTFERIADO DATE NOT NULL,"
           " NMFERIADO VARCHAR(50),"
           " PRIMARY KEY (CDPLANTA, DTFERIADO))",
       }},
  };
  return list;
}

// ---- RESUMOEQUIPE -------------------------------------------------------------------
// The worked hours of a team's month by process: one row per (team, month, process) with
// a worked-hours row of one of the team's operators (OPERADOR.CDEQUIPETRAB as it is
// now), VRREALIZADO the sum of their VRHORAS of the month. Worked hours are the bulk of
// a team's month (a row a day and process for every operator) and are written by the
// factory floor's systems, not by this service: triggers on APONTAMENTO and OPERADOR
// keep the sums for every writer, plain SQL included. Plans are summed apart (RESUMOPLANO,
// SQLite only). Each change sums its group again from the base rows rather than adding the
// difference, so the row holds exactly what a sum over the base rows gives (adding and
// taking back 0.1 would leave a trace).

// Above every date of the month that `e` (a date of it) falls in: on SQLite, where dates
// are texts, the month's "YYYY-MM" and the character after '-', so that an index reads
// the month's rows and no function runs on each of them.
std::string MonthEnd(SqlDialect d, const std::string& e) {
  return d == SqlDialect::PostgreSQL ? "CAST(" + e + " + INTERVAL '1 month' AS DATE)"
                                     : "substr(" + e + ", 1, 7) || '.'";
}

// The first day of the month a worked-hours date falls in; on SQLite null for a value
// that is not a date text ("YYYY-MM-DD", with or without a time), which counts in no
// month. Kept to what MonthEnd bounds, so that a row's group and the rows a group sums
// are the same.
std::string MonthOf(SqlDialect d, const std::string& e) {
  if (d == SqlDialect::PostgreSQL) {
    return "CAST(date_trunc('month', CAST(" + e + " AS TIMESTAMP)) AS DATE)";
  }
  const std::string first = "substr(" + e + ", 1, 7) || '-01'";
  return "(CASE WHEN typeof(" + e + ") = 'text' AND " + e + " >= " + first + " AND " + e + " < " +
         MonthEnd(d, e) + " AND date(" + first + ") IS NOT NULL THEN " + first + " END)";
}

// A table of sums kept by triggers: one row per (team, month, process) group, `column`
// the group's sum over the base rows, which `sum` (a scalar subquery with `table`'s row
// in scope) computes.
struct Sums {
  const char* table;
  const char* column;
  std::string sum;
};

}  // namespace

std::string WorkedSumQuery(SqlDialect d, const std::string& team, const std::string& month,
                           const std::string& process) {
  return "SELECT SUM(A.VRHORAS) FROM OPERADOR O JOIN APONTAMENTO A ON A.CDOPERADOR = "
         "O.CDOPERADOR WHERE O.CDEQUIPETRAB = " +
         team + " AND A.CDPROCESSO = " + process + " AND A.DTAPONTAMENTO >= " + month +
         " AND A.DTAPONTAMENTO < " + MonthEnd(d, month);
}

// Read operator by operator over the team (its covering index gives each one's hours),
// each one's plan row of the month and process found by its key: a save costs a probe
// per operator of its team. Reading the plan rows of the month and process instead
// costs every team's rows of that process, which in a factory where one large team
// plans every process is far more for every other team. In operator order, as the team
// plan reads them on PostgreSQL, so the sum is the same to the last bit.
std::string PlannedSumQuery(const std::string& team, const std::string& month,
                            const std::string& process) {
  return "SELECT SUM(PO.VRPERCTEMPOEST * O.VRHORASDIA) FROM OPERADOR O JOIN PLANOPER PO ON "
         "PO.CDOPERADOR = O.CDOPERADOR WHERE O.CDEQUIPETRAB = " +
         team + " AND PO.DTPLAMESEQUIPE = " + month + " AND PO.CDPROCESSO = " + process;
}

namespace {

Sums WorkedSums(SqlDialect d) {
  return {"RESUMOEQUIPE", "VRREALIZADO",
          "(" +
              WorkedSumQuery(d, "RESUMOEQUIPE.CDEQUIPETRAB", "RESUMOEQUIPE.DTMES",
                             "RESUMOEQUIPE.CDPROCESSO") +
              ")"};
}

// The planned hours a day of a group, times 100: the team's operators' percentages of
// the process in the month's plan, each times the operator's hours a day.
std::string PlannedSum(const std::string& team, const std::string& month,
                       const std::string& process) {
  return "(" + PlannedSumQuery(team, month, process) + ")";
}

Sums PlannedSums() {
  return {"RESUMOPLANO", "VRPLANEJADO",
          PlannedSum("RESUMOPLANO.CDEQUIPETRAB", "RESUMOPLANO.DTMES", "RESUMOPLANO.CDPROCESSO")};
}

// The statements that sum again the groups `groups` yields (a SELECT of T, M, P, which
// may repeat a group or give nulls). The first one creates or locks each group's row in
// key order: on PostgreSQL a concurrent writer of the same group waits there until the
// other commits, and the sums that follow, statements of their own, then see its rows.
std::vector<std::string> SumAgain(const Sums& s, const std::string& groups) {
  const std::string table = s.table, column = s.column;
  const std::string keys =
      "(CDEQUIPETRAB, DTMES, CDPROCESSO) IN (SELECT G.T, G.M, G.P FROM (" + groups + ") G)";
  return {
      "INSERT INTO " + table +
          " (CDEQUIPETRAB, DTMES, CDPROCESSO) SELECT DISTINCT G.T, G.M, G.P "
          "FROM (" +
          groups +
          ") G WHERE G.T IS NOT NULL AND G.M IS NOT NULL AND G.P IS NOT NULL "
          "ORDER BY G.T, G.M, G.P ON CONFLICT (CDEQUIPETRAB, DTMES, CDPROCESSO) DO UPDATE SET " +
          column + " = " + table + "." + column,
      "UPDATE " + table + " SET " + column + " = " + s.sum + " WHERE " + keys,
      "DELETE FROM " + table + " WHERE " + column + " IS NULL AND " + keys,
  };
}

// The group of one worked-hours row (`row` is NEW or OLD).
std::string RowGroup(SqlDialect d, const std::string& row) {
  return "SELECT O.CDEQUIPETRAB AS T, " + MonthOf(d, row + ".DTAPONTAMENTO") + " AS M, " + row +
         ".CDPROCESSO AS P FROM OPERADOR O WHERE O.CDOPERADOR = " + row + ".CDOPERADOR";
}

// Every group of an operator's worked hours under the team `row` names (NEW or OLD).
std::string OperatorGroups(SqlDialect d, const std::string& row) {
  return "SELECT DISTINCT " + row + ".CDEQUIPETRAB AS T, " + MonthOf(d, "DTAPONTAMENTO") +
         " AS M, CDPROCESSO AS P FROM APONTAMENTO WHERE CDOPERADOR = " + row + ".CDOPERADOR";
}

// A row trigger running `body`: on SQLite the statements themselves, on PostgreSQL a
// PL/pgSQL function of the same statements (each one sees what committed before it).
void AddTrigger(SqlDialect d, std::vector<std::string>& out, const std::string& name,
                const std::string& event, const std::vector<std::string>& body,
                const std::string& when = "") {
  std::string statements;
  for (const std::string& s : body) statements += s + "; ";
  const std::string condition = when.empty() ? "" : " WHEN (" + when + ")";
  if (d == SqlDialect::SQLite) {
    out.push_back("CREATE TRIGGER IF NOT EXISTS " + name + " AFTER " + event + " FOR EACH ROW" +
                  condition + " BEGIN " + statements + "END");
    return;
  }
  out.push_back("CREATE OR REPLACE FUNCTION " + name +
                "() RETURNS trigger LANGUAGE plpgsql AS $$ "
                "BEGIN " +
                statements + "RETURN NULL; END $$");
  out.push_back("DROP TRIGGER IF EXISTS " + name + " ON " + event.substr(event.rfind(' ') + 1));
  out.push_back("CREATE TRIGGER " + name + " AFTER " + event + " FOR EACH ROW" + condition +
                " EXECUTE FUNCTION " + name + "()");
}

// The triggers of worked-hours rows. With `lock_operator` (PostgreSQL) each one first
// takes a share lock of its rows' operators, in code order, before it reads their team:
// a transaction that moves the operator to another team holds that row, so the trigger
// waits for it and then reads the team it committed (each statement of the function
// sees what committed before it), and a move that comes second waits for the worked
// row's transaction and then sums its row under both teams. Without it the row's hours
// went to the team the operator left, in either order.
void AddWorkedRowTriggers(SqlDialect d, std::vector<std::string>& out, bool lock_operator) {
  const Sums worked = WorkedSums(d);
  const auto locked = [&](const std::string& operators, std::vector<std::string> body) {
    if (lock_operator) {
      body.insert(body.begin(), "PERFORM 1 FROM OPERADOR WHERE CDOPERADOR IN (" + operators +
                                    ") ORDER BY CDOPERADOR FOR SHARE");
    }
    return body;
  };
  AddTrigger(d, out, "TG_APONTAMENTO_RESUMO_I", "INSERT ON APONTAMENTO",
             locked("NEW.CDOPERADOR", SumAgain(worked, RowGroup(d, "NEW"))));
  AddTrigger(d, out, "TG_APONTAMENTO_RESUMO_D", "DELETE ON APONTAMENTO",
             locked("OLD.CDOPERADOR", SumAgain(worked, RowGroup(d, "OLD"))));
  AddTrigger(d, out, "TG_APONTAMENTO_RESUMO_U", "UPDATE ON APONTAMENTO",
             locked("OLD.CDOPERADOR, NEW.CDOPERADOR",
                    SumAgain(worked, RowGroup(d, "OLD") + " UNION " + RowGroup(d, "NEW"))));
}

std::vector<std::string> WorkedRowsLockTheirOperator(SqlDialect d) {
  // SQLite lets one writer at a time into the file: no other transaction is open.
  if (d != SqlDialect::PostgreSQL) return {};
  std::vector<std::string> out;
  AddWorkedRowTriggers(d, out, true);
  return out;
}

std::vector<std::string> TeamSummary(SqlDialect d) {
  const Sums worked = WorkedSums(d);
  // On SQLite the rows live in the key's own tree.
  std::vector<std::string> out = {
      "CREATE TABLE IF NOT EXISTS RESUMOEQUIPE ("
      " CDEQUIPETRAB VARCHAR(10) NOT NULL,"
      " DTMES DATE NOT NULL,"
      " CDPROCESSO VARCHAR(10) NOT NULL,"
      " VRREALIZADO DOUBLE PRECISION,"
      " PRIMARY KEY (CDEQUIPETRAB, DTMES, CDPROCESSO))" +
      std::string(d == SqlDialect::SQLite ? " WITHOUT ROWID" : "")};
  AddWorkedRowTriggers(d, out, false);
  // An operator's team changes every group of its worked hours, under the team it
  // leaves and the one it joins; an operator removed or added (foreign keys off) takes
  // its rows out or brings them in.
  AddTrigger(d, out, "TG_OPERADOR_RESUMO_U", "UPDATE OF CDOPERADOR, CDEQUIPETRAB ON OPERADOR",
             SumAgain(worked, OperatorGroups(d, "OLD") + " UNION " + OperatorGroups(d, "NEW")));
  AddTrigger(d, out, "TG_OPERADOR_RESUMO_D", "DELETE ON OPERADOR",
             SumAgain(worked, OperatorGroups(d, "OLD")));
  AddTrigger(d, out, "TG_OPERADOR_RESUMO_I", "INSERT ON OPERADOR",
             SumAgain(worked, OperatorGroups(d, "NEW")));
  // The rows already there: every group of every operator, summed the same way.
  const std::vector<std::string> all =
      SumAgain(worked, "SELECT DISTINCT O.CDEQUIPETRAB AS T, " + MonthOf(d, "A.DTAPONTAMENTO") +
                           " AS M, A.CDPROCESSO AS P FROM OPERADOR O JOIN APONTAMENTO A ON "
                           "A.CDOPERADOR = O.CDOPERADOR");
  out.insert(out.end(), all.begin(), all.end());
  return out;
}

// ---- RESUMOPLANO (SQLite) -------------------------------------------------------------
// The planned side of the team plan kept summed the same way, on SQLite only: one row
// per (team, month, process) with a plan row of one of the team's operators (the month
// as PLANOPER holds it), VRPLANEJADO their percentages times their hours a day. SQLite
// lets one writer at a time into the whole file, so a planner's save already waits for
// any other save or import and a group's row locks nobody out that the file's lock did
// not; PostgreSQL lets savers of distinct operators run together, which a shared sum
// row would serialise (and let two saves deadlock over two processes), so there the
// team plan sums the plan rows as it reads them.

// The group of one plan row (`row` is NEW or OLD).
std::string PlanRowGroup(const std::string& row) {
  return "SELECT O.CDEQUIPETRAB AS T, " + row + ".DTPLAMESEQUIPE AS M, " + row +
         ".CDPROCESSO AS P FROM OPERADOR O WHERE O.CDOPERADOR = " + row + ".CDOPERADOR";
}

// Every group of an operator's plans under the team `row` names (NEW or OLD).
std::string OperatorPlanGroups(const std::string& row) {
  return "SELECT DISTINCT " + row +
         ".CDEQUIPETRAB AS T, DTPLAMESEQUIPE AS M, CDPROCESSO AS P "
         "FROM PLANOPER WHERE CDOPERADOR = " +
         row + ".CDOPERADOR";
}

std::vector<std::string> PlanSummary(SqlDialect d) {
  if (d != SqlDialect::SQLite) return {};
  const Sums planned = PlannedSums();
  std::vector<std::string> out = {
      "CREATE TABLE IF NOT EXISTS RESUMOPLANO ("
      " CDEQUIPETRAB VARCHAR(10) NOT NULL,"
      " DTMES DATE NOT NULL,"
      " CDPROCESSO VARCHAR(10) NOT NULL,"
      " VRPLANEJADO DOUBLE PRECISION,"
      " PRIMARY KEY (CDEQUIPETRAB, DTMES, CDPROCESSO)) WITHOUT ROWID"};
  AddTrigger(d, out, "TG_PLANOPER_RESUMO_I", "INSERT ON PLANOPER",
             SumAgain(planned, PlanRowGroup("NEW")));
  AddTrigger(d, out, "TG_PLANOPER_RESUMO_D", "DELETE ON PLANOPER",
             SumAgain(planned, PlanRowGroup("OLD")));
  // A row moved to another operator, month or process changes two groups; a percentage
  // changed in place, a planner's usual save, only its own group, whose row is there.
  const std::string same_key =
      "OLD.CDOPERADOR IS NEW.CDOPERADOR AND OLD.DTPLAMESEQUIPE IS NEW.DTPLAMESEQUIPE AND "
      "OLD.CDPROCESSO IS NEW.CDPROCESSO";
  AddTrigger(d, out, "TG_PLANOPER_RESUMO_U",
             "UPDATE OF CDOPERADOR, DTPLAMESEQUIPE, CDPROCESSO ON PLANOPER",
             SumAgain(planned, PlanRowGroup("OLD") + " UNION " + PlanRowGroup("NEW")),
             "NOT (" + same_key + ")");
  AddTrigger(d, out, "TG_PLANOPER_RESUMO_P", "UPDATE OF VRPERCTEMPOEST ON PLANOPER",
             {"INSERT INTO RESUMOPLANO (CDEQUIPETRAB, DTMES, CDPROCESSO, VRPLANEJADO) SELECT "
              "W.CDEQUIPETRAB, NEW.DTPLAMESEQUIPE, NEW.CDPROCESSO, " +
              PlannedSum("W.CDEQUIPETRAB", "NEW.DTPLAMESEQUIPE", "NEW.CDPROCESSO") +
              " FROM OPERADOR W WHERE W.CDOPERADOR = NEW.CDOPERADOR AND W.CDEQUIPETRAB IS NOT "
              "NULL ON CONFLICT (CDEQUIPETRAB, DTMES, CDPROCESSO) DO UPDATE SET VRPLANEJADO = "
              "excluded.VRPLANEJADO"},
             same_key);
  // An operator's team or hours a day change every group of its plans, under the team
  // it leaves and the one it joins.
  AddTrigger(d, out, "TG_OPERADOR_PLANO_U",
             "UPDATE OF CDOPERADOR, CDEQUIPETRAB, VRHORASDIA ON OPERADOR",
             SumAgain(planned, OperatorPlanGroups("OLD") + " UNION " + OperatorPlanGroups("NEW")));
  AddTrigger(d, out, "TG_OPERADOR_PLANO_D", "DELETE ON OPERADOR",
             SumAgain(planned, OperatorPlanGroups("OLD")));
  AddTrigger(d, out, "TG_OPERADOR_PLANO_I", "INSERT ON OPERADOR",
             SumAgain(planned, OperatorPlanGroups("NEW")));
  const std::vector<std::string> all =
      SumAgain(planned,
               "SELECT DISTINCT O.CDEQUIPETRAB AS T, PO.DTPLAMESEQUIPE AS M, PO.CDPROCESSO AS P "
               "FROM OPERADOR O JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR");
  out.insert(out.end(), all.begin(), all.end());
  return out;
}

// ---- PLANHIST ------------------------------------------------------------------------
// One row per accepted change of a plan line, added in the change's transaction. The
// key's codes are kept without references and the names copied, so a row outlives the
// operator or process it names. The number orders the rows as they were written; on
// PostgreSQL an identity, whose sequence hands out numbers without making writers wait
// for each other's commits.
std::vector<std::string> PlanHistoryTable(SqlDialect d) {
  const std::string number = d == SqlDialect::PostgreSQL
                                 ? " NRPLANHIST BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
                                 : " NRPLANHIST INTEGER PRIMARY KEY,";
  return {
      "CREATE TABLE IF NOT EXISTS PLANHIST (" + number +
          " CDEQUIPETRAB VARCHAR(10) NOT NULL,"
          " DTPLAMESEQUIPE DATE NOT NULL,"
          " CDOPERADOR VARCHAR(12) NOT NULL,"
          " CDPROCESSO VARCHAR(10) NOT NULL,"
          " TPALTERACAO VARCHAR(6) NOT NULL"
          "  CHECK (TPALTERACAO IN ('insert', 'change', 'delete')),"
          " VRPERCANTES DOUBLE PRECISION,"
          " VRPERCDEPOIS DOUBLE PRECISION,"
          " CDLOGIN VARCHAR(64) NOT NULL,"
          " DSORIGEM VARCHAR(64) NOT NULL,"
          // The service's clock with its offset: "2024-03-15 14:05:09-03:00".
          " DSMOMENTO VARCHAR(32) NOT NULL,"
          " NMOPERADOR VARCHAR(40),"
          " NMPROCESSO VARCHAR(100),"
          " CDARVPROCESS VARCHAR(20))",
      // One index for both reads: a team's month newest first from its own rows whatever
      // the table's size, and the old months an administrator removes (month first).
      // A second index would cost every save a second insert.
      "CREATE INDEX IF NOT EXISTS IX_PLANHIST_MES_EQUIPE ON PLANHIST (DTPLAMESEQUIPE, "
      "CDEQUIPETRAB, NRPLANHIST)",
  };
}

int ReadVersion(Database& db) {
  int version = 0;
  db.Query("SELECT MAX(VERSION) AS V FROM SCHEMA_VERSION", {},
           [&](const platform::SqlRow& r) { version = static_cast<int>(r.Integer(0)); },
           {{"V", platform::FieldType::Integer}});
  return version;
}

}  // namespace

int LatestSchemaVersion() { return Migrations().back().version; }

int CurrentSchemaVersion(Database& db) {
  bool exists = false;
  const char* sql = db.Dialect() == SqlDialect::SQLite
                        ? "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                          "upper(name) = 'SCHEMA_VERSION'"
                        : "SELECT table_name FROM information_schema.tables WHERE "
                          "upper(table_name) = 'SCHEMA_VERSION' AND table_schema = "
                          "current_schema()";
  db.Query(sql, {}, [&](const platform::SqlRow&) { exists = true; });
  return exists ? ReadVersion(db) : 0;
}

void MigrateSchema(Database& db, int up_to) {
  platform::SqlTransaction tx(db, platform::SqlLock::Immediate);
  if (db.Dialect() == SqlDialect::PostgreSQL) {
    // Servers starting at once over one database migrate one after the other.
    db.Execute("SELECT pg_advisory_xact_lock(58000211)");
    // CREATE ... IF NOT EXISTS of a table that exists is worth no NOTICE at every start.
    db.Execute("SET LOCAL client_min_messages = warning");
  }
  db.Execute("CREATE TABLE IF NOT EXISTS SCHEMA_VERSION (VERSION INTEGER NOT NULL)");
  const int current = ReadVersion(db);
  if (current > LatestSchemaVersion()) {
    throw platform::EDatabaseError("The database has schema version " + std::to_string(current) +
                                   ", newer than this server knows (" +
                                   std::to_string(LatestSchemaVersion()) + ")");
  }
  if (current >= up_to) return;  // rolls back the no-op transaction
  for (const Migration& m : Migrations()) {
    if (m.version <= current) continue;
    if (m.version > up_to) break;
    for (const std::string& sql : m.statements) db.Execute(sql);
    if (m.dialect_statements) {
      for (const std::string& sql : m.dialect_statements(db.Dialect())) db.Execute(sql);
    }
  }
  db.Execute("DELETE FROM SCHEMA_VERSION");
  db.Execute("INSERT INTO SCHEMA_VERSION (VERSION) VALUES (:V)", {{"V", up_to}});
  tx.Commit();
}

}  // namespace server
