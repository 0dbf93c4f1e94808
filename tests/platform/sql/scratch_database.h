// A database of its own for one test: a fresh SQLite file, or a fresh schema on the
// PostgreSQL server named by PLANNER_TEST_PG_URL, removed again when it goes away, so
// tests can run in parallel against one server.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sql/database.h"

namespace sqltest {

class ScratchDatabase {
 public:
  // `prefix` names the temporary file or schema. For PostgreSQL without
  // PLANNER_TEST_PG_URL nothing is created and Skipped() is true.
  ScratchDatabase(platform::SqlDialect dialect, const std::string& prefix) {
    static std::atomic<int> counter{0};
    const std::string unique = std::to_string(getpid()) + "_" + std::to_string(counter++);
    if (dialect == platform::SqlDialect::SQLite) {
      dir_ = std::filesystem::temp_directory_path() / ("planner-" + prefix + "-" + unique);
      std::filesystem::create_directories(dir_);
      url_ = "sqlite:" + (dir_ / (prefix + ".db")).string();
      return;
    }
    const char* pg = std::getenv("PLANNER_TEST_PG_URL");
    if (!pg || !*pg) return;
    url_ = pg;
    schema_ = prefix + "_" + unique;
    platform::Database::Open(url_)->Execute("CREATE SCHEMA " + schema_);
  }

  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  ~ScratchDatabase() {
    try {
      if (!schema_.empty()) {
        auto admin = platform::Database::Open(url_);
        admin->Execute("SET client_min_messages = warning");
        admin->Execute("DROP SCHEMA " + schema_ + " CASCADE");
      }
    } catch (...) {
      // Left behind in the throwaway server; never fail a test on clean-up.
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  bool Skipped() const { return url_.empty(); }
  const std::string& Url() const { return url_; }

  // A new connection that sees the scratch tables.
  std::unique_ptr<platform::Database> Connect(const platform::DatabaseOptions& options = {}) const {
    auto db = platform::Database::Open(url_, options);
    if (!schema_.empty()) db->Execute("SET search_path TO " + schema_);
    return db;
  }

 private:
  std::filesystem::path dir_;
  std::string url_, schema_;
};

}  // namespace sqltest
