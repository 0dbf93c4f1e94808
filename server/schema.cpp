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
       },
       TeamSummary},
  };
  return list;
}

// ---- RESUMOEQUIPE -------------------------------------------------------------------
// One row per (team, month, process) that has a plan row or a worked-hours row of one of
// the team's operators (OPERADOR.CDEQUIPETRAB as it is now): VRESTIMADO = the sum of
// VRPERCTEMPOEST x VRHORASDIA of the plan rows (null without one), VRREALIZADO = the sum
// of VRHORAS of the month (null without one). Triggers on PLANOPER, APONTAMENTO and
// OPERADOR keep it for every writer, plain SQL included. Each change sums its group
// again from the base rows rather than adding the difference, so the row holds exactly
// what a sum over the base rows gives (adding and taking back 0.1 would leave a trace).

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

// A plan's month is its DTPLAMESEQUIPE when that is a month's first day (as the service
// writes it); any other value is in no month, as the team plan matches it exactly.
std::string PlanMonthOf(SqlDialect d, const std::string& e) {
  return "(CASE WHEN " + MonthOf(d, e) + " = " + e + " THEN " + e + " END)";
}

enum Parts { kPlanned = 1, kWorked = 2, kBoth = 3 };

// The statements that sum again the groups `groups` yields (a SELECT of T, M, P, which
// may repeat a group or give nulls). The first one creates or locks each group's row in
// key order: on PostgreSQL a concurrent writer of the same group waits there until the
// other commits, and the sums that follow, statements of their own, then see its rows.
std::vector<std::string> SumAgain(SqlDialect d, const std::string& groups, Parts parts) {
  const std::string keys =
      "(CDEQUIPETRAB, DTMES, CDPROCESSO) IN (SELECT G.T, G.M, G.P FROM (" + groups + ") G)";
  std::string set;
  if (parts & kPlanned) {
    set +=
        "VRESTIMADO = (SELECT SUM(PO.VRPERCTEMPOEST * O.VRHORASDIA) FROM OPERADOR O JOIN "
        "PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR WHERE O.CDEQUIPETRAB = "
        "RESUMOEQUIPE.CDEQUIPETRAB AND PO.DTPLAMESEQUIPE = RESUMOEQUIPE.DTMES AND PO.CDPROCESSO "
        "= RESUMOEQUIPE.CDPROCESSO)";
  }
  if (parts & kWorked) {
    if (!set.empty()) set += ", ";
    set +=
        "VRREALIZADO = (SELECT SUM(A.VRHORAS) FROM OPERADOR O JOIN APONTAMENTO A ON "
        "A.CDOPERADOR = O.CDOPERADOR WHERE O.CDEQUIPETRAB = RESUMOEQUIPE.CDEQUIPETRAB AND "
        "A.CDPROCESSO = RESUMOEQUIPE.CDPROCESSO AND A.DTAPONTAMENTO >= RESUMOEQUIPE.DTMES AND "
        "A.DTAPONTAMENTO < " +
        MonthEnd(d, "RESUMOEQUIPE.DTMES") + ")";
  }
  return {
      "INSERT INTO RESUMOEQUIPE (CDEQUIPETRAB, DTMES, CDPROCESSO) SELECT DISTINCT G.T, G.M, G.P "
      "FROM (" +
          groups +
          ") G WHERE G.T IS NOT NULL AND G.M IS NOT NULL AND G.P IS NOT NULL "
          "ORDER BY G.T, G.M, G.P ON CONFLICT (CDEQUIPETRAB, DTMES, CDPROCESSO) DO UPDATE SET "
          "VRESTIMADO = RESUMOEQUIPE.VRESTIMADO",
      "UPDATE RESUMOEQUIPE SET " + set + " WHERE " + keys,
      "DELETE FROM RESUMOEQUIPE WHERE VRESTIMADO IS NULL AND VRREALIZADO IS NULL AND " + keys,
  };
}

// The group of one plan or worked-hours row (`row` is NEW or OLD).
std::string RowGroup(SqlDialect d, const std::string& row, bool plan) {
  const std::string month =
      plan ? PlanMonthOf(d, row + ".DTPLAMESEQUIPE") : MonthOf(d, row + ".DTAPONTAMENTO");
  return "SELECT O.CDEQUIPETRAB AS T, " + month + " AS M, " + row +
         ".CDPROCESSO AS P FROM OPERADOR O WHERE O.CDOPERADOR = " + row + ".CDOPERADOR";
}

// Every group of an operator's rows under the team `row` names (NEW or OLD).
std::string OperatorGroups(SqlDialect d, const std::string& row) {
  return "SELECT " + row + ".CDEQUIPETRAB AS T, X.M AS M, X.P AS P FROM (SELECT " +
         PlanMonthOf(d, "DTPLAMESEQUIPE") +
         " AS M, CDPROCESSO AS P FROM PLANOPER WHERE "
         "CDOPERADOR = " +
         row + ".CDOPERADOR UNION SELECT " + MonthOf(d, "DTAPONTAMENTO") +
         ", CDPROCESSO FROM APONTAMENTO WHERE CDOPERADOR = " + row + ".CDOPERADOR) X";
}

// A row trigger running `body`: on SQLite the statements themselves, on PostgreSQL a
// PL/pgSQL function of the same statements (each one sees what committed before it).
void AddTrigger(SqlDialect d, std::vector<std::string>& out, const std::string& name,
                const std::string& event, const std::vector<std::string>& body) {
  std::string statements;
  for (const std::string& s : body) statements += s + "; ";
  if (d == SqlDialect::SQLite) {
    out.push_back("CREATE TRIGGER IF NOT EXISTS " + name + " AFTER " + event +
                  " FOR EACH ROW BEGIN " + statements + "END");
    return;
  }
  out.push_back("CREATE OR REPLACE FUNCTION " + name +
                "() RETURNS trigger LANGUAGE plpgsql AS $$ "
                "BEGIN " +
                statements + "RETURN NULL; END $$");
  out.push_back("DROP TRIGGER IF EXISTS " + name + " ON " + event.substr(event.rfind(' ') + 1));
  out.push_back("CREATE TRIGGER " + name + " AFTER " + event + " FOR EACH ROW EXECUTE FUNCTION " +
                name + "()");
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> TeamSummary(SqlDialect d) {
  // A team's month by process, kept by the database itself so that the team plan reads
  // a few rows whatever the number of rows behind them; on SQLite the rows live in the
  // key's own tree.
  std::vector<std::string> out = {
      "CREATE TABLE IF NOT EXISTS RESUMOEQUIPE ("
      " CDEQUIPETRAB VARCHAR(10) NOT NULL,"
      " DTMES DATE NOT NULL,"
      " CDPROCESSO VARCHAR(10) NOT NULL,"
      " VRESTIMADO DOUBLE PRECISION,"
      " VRREALIZADO DOUBLE PRECISION,"
      " PRIMARY KEY (CDEQUIPETRAB, DTMES, CDPROCESSO))" +
      std::string(d == SqlDialect::SQLite ? " WITHOUT ROWID" : "")};
  for (const bool plan : {true, false}) {
    const std::string table = plan ? "PLANOPER" : "APONTAMENTO";
    const Parts part = plan ? kPlanned : kWorked;
    const std::string prefix = plan ? "TG_PLANOPER_RESUMO" : "TG_APONTAMENTO_RESUMO";
    AddTrigger(d, out, prefix + "_I", "INSERT ON " + table,
               SumAgain(d, RowGroup(d, "NEW", plan), part));
    AddTrigger(d, out, prefix + "_D", "DELETE ON " + table,
               SumAgain(d, RowGroup(d, "OLD", plan), part));
    AddTrigger(d, out, prefix + "_U", "UPDATE ON " + table,
               SumAgain(d, RowGroup(d, "OLD", plan) + " UNION " + RowGroup(d, "NEW", plan), part));
  }
  // An operator's team or hours a day change every group of its rows, under the team
  // it leaves and the one it joins; an operator removed or added (foreign keys off)
  // takes its rows out or brings them in.
  AddTrigger(d, out, "TG_OPERADOR_RESUMO_U",
             "UPDATE OF CDOPERADOR, CDEQUIPETRAB, VRHORASDIA ON OPERADOR",
             SumAgain(d, OperatorGroups(d, "OLD") + " UNION " + OperatorGroups(d, "NEW"), kBoth));
  AddTrigger(d, out, "TG_OPERADOR_RESUMO_D", "DELETE ON OPERADOR",
             SumAgain(d, OperatorGroups(d, "OLD"), kBoth));
  AddTrigger(d, out, "TG_OPERADOR_RESUMO_I", "INSERT ON OPERADOR",
             SumAgain(d, OperatorGroups(d, "NEW"), kBoth));
  // The rows already there: every group of every operator, summed the same way.
  const std::string all =
      "SELECT O.CDEQUIPETRAB AS T, X.M AS M, X.P AS P FROM OPERADOR O JOIN (SELECT CDOPERADOR, " +
      PlanMonthOf(d, "DTPLAMESEQUIPE") +
      " AS M, CDPROCESSO AS P FROM PLANOPER UNION SELECT CDOPERADOR, " +
      MonthOf(d, "DTAPONTAMENTO") +
      ", CDPROCESSO FROM APONTAMENTO) X ON X.CDOPERADOR = O.CDOPERADOR";
  return Concat(out, SumAgain(d, all, kBoth));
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
