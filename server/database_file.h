// The SQLite file a server serves, guarded against two administrator mistakes: a
// mistyped path (which SQLite would silently create as an empty database) and a file
// removed or replaced under a running server (whose connections would go on writing to
// the unlinked file, so acknowledged changes vanish at the next start).
#pragma once

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <string>

namespace server {

// The file of an sqlite: URL; empty for any other database.
std::string SqliteFileOf(const std::string& url);

// Refuses (throws platform::EDatabaseError) an sqlite: URL whose file does not exist,
// unless `create`; then returns true when the file is missing and will be created by
// the first open. Other URLs: false.
bool CheckDatabaseFile(const std::string& url, bool create);

class DatabaseFileWatch {
 public:
  // Watches the file of an sqlite: URL (and its write-ahead log); does nothing for
  // other URLs. Call Arm() once the server's own connections are open.
  explicit DatabaseFileWatch(const std::string& url);

  // Records the identity (device and inode) of the file and of its -wal.
  void Arm();

  // Empty while the file and its -wal are the ones Arm() saw; else why not. Once a
  // problem is seen it stays until the server restarts: its connections still point at
  // the old file. Cheap (two stat calls); safe from any thread.
  std::optional<std::string> Problem();

 private:
  struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
  };
  static std::optional<Identity> Stat(const std::string& path);

  std::string path_;  // empty: nothing to watch
  std::mutex mutex_;
  bool armed_ = false;
  Identity file_;
  std::optional<Identity> wal_;  // recorded when first seen
  std::optional<std::string> problem_;
};

}  // namespace server
