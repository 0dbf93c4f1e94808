#include "server/database_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/sql/database_url.h"

namespace server {

std::string SqliteFileOf(const std::string& url) {
  if (!url.starts_with("sqlite:")) return std::string();
  return platform::ParseDatabaseUrl(url).sqlite_path;
}

bool CheckDatabaseFile(const std::string& url, bool create) {
  const std::string path = SqliteFileOf(url);
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      throw platform::EDatabaseError("Cannot open database " + url + ": not a regular file");
    }
    return false;
  }
  // errno still holds the reason stat failed. Only ENOENT can lead to a new file; a directory that
  // may not be searched, for example, is refused even with `create`.
  if (errno != ENOENT) {
    throw platform::EDatabaseError("Cannot open database " + url + ": " + std::strerror(errno));
  }
  if (!create) {
    throw platform::EDatabaseError("Cannot open database " + url +
                                   ": the file does not exist (check the path; "
                                   "--create-db creates a new, empty database)");
  }
  return true;
}

DatabaseFileWatch::DatabaseFileWatch(const std::string& url) : path_(SqliteFileOf(url)) {}

std::optional<DatabaseFileWatch::Identity> DatabaseFileWatch::Stat(const std::string& path) {
  // The inode number alone, no times: a file whose times were read gets them renewed
  // to the nanosecond by its next write (where the kernel keeps them fine only when
  // someone looks), and a sync then writes the inode too. Asked of the log before and
  // after every write, stat() made each commit's sync a third slower.
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO, &st) == 0) {
    if (st.stx_mask & STATX_INO)
      return Identity{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
  } else if (errno != ENOSYS) {
    return std::nullopt;
  }
  struct stat old {};  // a kernel without statx, or an answer without the inode
  if (::stat(path.c_str(), &old) != 0) return std::nullopt;
  return Identity{old.st_dev, old.st_ino};
}

void DatabaseFileWatch::Arm() {
  if (path_.empty()) return;
  std::lock_guard lock(mutex_);
  const auto file = Stat(path_);
  if (!file) throw platform::EDatabaseError("The database file " + path_ + " has disappeared");
  file_ = *file;
  // A log that does not exist yet is stored as nullopt, not refused; Problem adopts the first one
  // it finds.
  wal_ = Stat(path_ + "-wal");
  armed_ = true;
}

std::optional<std::string> DatabaseFileWatch::Problem() {
  if (path_.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  // Before Arm this returns an empty problem_; after a first finding it returns that text without
  // another stat.
  if (!armed_ || problem_) return problem_;
  const auto file = Stat(path_);
  if (!file) {
    problem_ = "the database file " + path_ + " was removed";
  } else if (file->dev != file_.dev || file->ino != file_.ino) {
    problem_ = "the database file " + path_ + " was replaced by another file";
  } else if (const auto wal = Stat(path_ + "-wal"); !wal_) {
    wal_ = wal;  // SQLite makes the log on first use
  } else if (!wal) {
    problem_ = "the write-ahead log " + path_ + "-wal was removed";
  } else if (wal->dev != wal_->dev || wal->ino != wal_->ino) {
    problem_ = "the write-ahead log " + path_ + "-wal was replaced by another file";
  }
  return problem_;
}

}  // namespace server
