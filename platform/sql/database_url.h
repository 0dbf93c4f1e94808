// Reading a database URL into what the back end needs to connect.
#pragma once

#include <string>

#include "platform/sql/database.h"

namespace platform {

struct DatabaseTarget {
  SqlDialect dialect = SqlDialect::SQLite;
  std::string sqlite_path;  // SQLite: the file
  std::string conninfo;     // PostgreSQL: a libpq connection string, values quoted
  std::string safe_url;     // the URL with the password replaced by "***"
};

// Throws EDatabaseError naming the fault for a malformed URL or an unknown scheme.
DatabaseTarget ParseDatabaseUrl(const std::string& url);

}  // namespace platform
