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
  std::vector<const char*> statements;  // the same text serves both dialects
};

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
  };
  return list;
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

void MigrateSchema(Database& db) {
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
  if (current == LatestSchemaVersion()) return;  // rolls back the no-op transaction
  for (const Migration& m : Migrations()) {
    if (m.version <= current) continue;
    for (const char* sql : m.statements) db.Execute(sql);
  }
  db.Execute("DELETE FROM SCHEMA_VERSION");
  db.Execute("INSERT INTO SCHEMA_VERSION (VERSION) VALUES (:V)", {{"V", LatestSchemaVersion()}});
  tx.Commit();
}

}  // namespace server
