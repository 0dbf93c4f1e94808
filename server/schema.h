// The database schema of the planning service, created and upgraded by numbered
// migrations. Each migration runs once, in order, in its own transaction; the applied
// number is kept in SCHEMA_VERSION. Several servers starting together over one
// PostgreSQL database take turns (advisory lock); on SQLite the write lock does it.
#pragma once

#include "platform/sql/database.h"

namespace server {

// The number of the newest migration this build knows.
int LatestSchemaVersion();

// Brings the database up to `up_to` (a database already there or past it is left as
// it is). Tables that already exist (the lookup tables of the general database) are
// kept. Throws EDatabaseError when the database carries a newer schema than this
// build knows. An older `up_to` makes the databases of earlier releases, to upgrade.
void MigrateSchema(platform::Database& db, int up_to);
inline void MigrateSchema(platform::Database& db) { MigrateSchema(db, LatestSchemaVersion()); }

// The applied number; 0 for a database without SCHEMA_VERSION.
int CurrentSchemaVersion(platform::Database& db);

// The sums the triggers compute again for one (team, month, process) group when a row
// of it is written, as queries over the given SQL expressions (columns of the summary
// row in the triggers, values for a query plan). Worked hours go to RESUMOEQUIPE on
// both databases, planned hours to RESUMOPLANO on SQLite only.
std::string WorkedSumQuery(platform::SqlDialect d, const std::string& team,
                           const std::string& month, const std::string& process);
std::string PlannedSumQuery(const std::string& team, const std::string& month,
                            const std::string& process);

}  // namespace server
