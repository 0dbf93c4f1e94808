#include "server/sqlite_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/core/exceptions.h"
#include "server/schema.h"

namespace server {
namespace {

namespace fs = std::filesystem;

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

[[noreturn]] void Fail(const std::string& what) { throw platform::Exception(what); }

Db Open(const std::string& path, int flags, const std::string& role) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) {
    Fail("cannot open the " + role + " " + path + ": " +
         (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)));
  }
  sqlite3_busy_timeout(db.get(), 10'000);
  return db;
}

// The first column of the first row as text; "" when no row. Throws with `context`.
std::string Scalar(sqlite3* db, const std::string& sql, const std::string& context) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    Fail(context + ": " + sqlite3_errmsg(db));
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  const int rc = sqlite3_step(raw);
  if (rc == SQLITE_DONE) return "";
  if (rc != SQLITE_ROW) Fail(context + ": " + sqlite3_errmsg(db));
  const unsigned char* text = sqlite3_column_text(raw, 0);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// Checks that `db` (the file `path`) is a sound planner database and says what it holds.
DatabaseCopy Inspect(sqlite3* db, const std::string& path) {
  const std::string context = path + " is not a planner database";
  const std::string tables =
      Scalar(db,
             "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND upper(name) IN "
             "('SCHEMA_VERSION', 'PLANOPER', 'OPERADOR', 'EQUIPETRAB', 'PROCESSO')",
             context);
  if (tables != "5") Fail(context + " (it lacks the planner's tables)");
  const std::string check = Scalar(db, "PRAGMA quick_check", path + " cannot be checked");
  if (check != "ok") Fail(path + " is damaged: " + check);
  DatabaseCopy copy;
  const std::string version =
      Scalar(db, "SELECT MAX(VERSION) FROM SCHEMA_VERSION", context + " (no schema version)");
  if (version.empty()) Fail(context + " (no schema version)");
  copy.schema_version = std::stoi(version);
  copy.plan_rows = std::stoll(Scalar(db, "SELECT COUNT(*) FROM PLANOPER", context));
  return copy;
}

// Copies every page of `from` into `to` in one step: one read transaction of `from`, one
// write transaction of `to`.
void CopyPages(sqlite3* from, sqlite3* to, const std::string& what) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (!backup) Fail(what + ": " + sqlite3_errmsg(to));
  const int step = sqlite3_backup_step(backup, -1);
  const int finish = sqlite3_backup_finish(backup);
  if (step != SQLITE_DONE || finish != SQLITE_OK) {
    Fail(what + ": " + (step != SQLITE_DONE ? sqlite3_errstr(step) : sqlite3_errmsg(to)));
  }
}

void SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + path + " to sync it: " + std::strerror(errno));
  const bool ok = ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!ok) Fail("cannot sync " + path + ": " + std::strerror(err));
}

}  // namespace

bool SqliteInUseElsewhere(const std::string& db_path) {
  const std::string shm = db_path + "-shm";
  const int fd = ::open(shm.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // no connection in WAL mode has it open
  // Every connection in WAL mode holds a read lock on this byte of the shared-memory file
  // for as long as it has the database open (SQLite's unix VFS: the "DMS" lock).
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 128;
  lock.l_len = 1;
  const bool asked = ::fcntl(fd, F_GETLK, &lock) == 0;
  ::close(fd);
  return !asked || lock.l_type != F_UNLCK;
}

DatabaseCopy BackupSqlite(const std::string& db_path, const std::string& dest) {
  std::error_code ec;
  if (!fs::exists(db_path, ec)) Fail("the database " + db_path + " does not exist");
  const std::string tmp = dest + ".tmp";
  for (const std::string& p : {dest, tmp}) {
    if (fs::exists(fs::symlink_status(p, ec)))
      Fail(p + " exists; remove it or choose another name");
  }
  Db source = Open(db_path, SQLITE_OPEN_READWRITE, "database");
  DatabaseCopy copy;
  try {
    {
      Db target = Open(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "backup file");
      CopyPages(source.get(), target.get(), "the backup of " + db_path + " failed");
      // One file, whatever opens it next: the copy keeps no write-ahead log.
      Scalar(target.get(), "PRAGMA journal_mode = DELETE", "the backup file");
      copy = Inspect(target.get(), tmp);
    }
    SyncPath(tmp, O_RDONLY);
    if (std::rename(tmp.c_str(), dest.c_str()) != 0) {
      Fail("cannot rename " + tmp + " to " + dest + ": " + std::strerror(errno));
    }
  } catch (...) {
    fs::remove(tmp, ec);
    throw;
  }
  const fs::path dir = fs::absolute(dest, ec).parent_path();
  SyncPath(dir.string(), O_RDONLY | O_DIRECTORY);
  return copy;
}

DatabaseCopy RestoreSqlite(const std::string& source_path, const std::string& db_path) {
  std::error_code ec;
  if (!fs::is_regular_file(source_path, ec)) Fail("the backup " + source_path + " is no file");
  DatabaseCopy copy;
  {
    Db source = Open(source_path, SQLITE_OPEN_READONLY, "backup");
    copy = Inspect(source.get(), source_path);
    if (copy.schema_version > LatestSchemaVersion()) {
      Fail(source_path + " has schema version " + std::to_string(copy.schema_version) +
           ", newer than this server knows (" + std::to_string(LatestSchemaVersion()) +
           "): restore it with the release that made it");
    }
    if (SqliteInUseElsewhere(db_path)) {
      Fail(db_path +
           " is open in another process (a running planner-server?): stop the "
           "service first");
    }
    Db target = Open(db_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "database");
    // Checked again with the file open: a server started since would hold it now.
    if (SqliteInUseElsewhere(db_path)) {
      Fail(db_path +
           " is open in another process (a running planner-server?): stop the "
           "service first");
    }
    CopyPages(source.get(), target.get(), "the restore into " + db_path + " failed");
  }
  return copy;
}

}  // namespace server
