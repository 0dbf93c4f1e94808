// Backup and restore of the service's SQLite database, for planner-server --backup and
// --restore. Messages are for the administrator who ran the command.
#pragma once

#include <string>

namespace server {

struct DatabaseCopy {
  int schema_version = 0;
  long long plan_rows = 0;  // PLANOPER's rows in the copy
};

// Copies the database file `db_path` to `dest` while servers may be serving it and
// saving to it: SQLite's online backup reads every page in one read transaction, so the
// copy holds exactly what was committed when it began (every change acknowledged
// before), and no writer waits for it. The copy is written to `dest`.tmp, checked
// (quick_check), synced and then renamed, so `dest` is never half a database. Refuses
// an existing `dest` or `dest`.tmp, and a source that is not a planner database. Throws
// platform::Exception with the reason.
DatabaseCopy BackupSqlite(const std::string& db_path, const std::string& dest);

// Puts the backup `source` in place of the database `db_path` (made when missing), with
// the service stopped: refuses while another process has `db_path` open, and refuses a
// source that is not an SQLite file, not a planner database (no SCHEMA_VERSION and
// PLANOPER), damaged (quick_check), or of a newer schema than this build knows. The
// copy is one write transaction of `db_path`: a failure leaves it as it was. An older
// schema is brought up to date by the server's next start. Throws platform::Exception.
DatabaseCopy RestoreSqlite(const std::string& source, const std::string& db_path);

// Whether a process other than this one has the SQLite database `db_path` open in WAL
// mode (it holds its shared-memory file's lock).
bool SqliteInUseElsewhere(const std::string& db_path);

}  // namespace server
