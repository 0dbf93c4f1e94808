// The database schema of the planning service, created and upgraded by numbered
// migrations. Each migration runs once, in order, in its own transaction; the applied
// number is kept in SCHEMA_VERSION. Several servers starting together over one
// PostgreSQL database take turns (advisory lock); on SQLite the write lock does it.
#pragma once

#include "platform/sql/database.h"

namespace server {

// The number of the newest migration this build knows.
int LatestSchemaVersion();

// Brings the database up to LatestSchemaVersion(). Tables that already exist (the
// lookup tables of the general database) are kept. Throws EDatabaseError when the
// database carries a newer schema than this build knows.
void MigrateSchema(platform::Database& db);

// The applied number; 0 for a database without SCHEMA_VERSION.
int CurrentSchemaVersion(platform::Database& db);

}  // namespace server
