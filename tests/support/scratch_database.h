// A database of its own for one test: a fresh SQLite file, or a fresh schema on the
// PostgreSQL server named by PLANNER_TEST_PG_URL, removed again when it goes away, so
// tests can run in parallel against one server. Its URL selects the schema by itself,
// so a server process given the URL works in it too.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sql/database.h"

namespace testsupport {

class ScratchDatabase {
 public:
  // Whether a scratch database of `dialect` can be made here: always for SQLite; for
  // PostgreSQL when PLANNER_TEST_PG_URL names a server.
  static bool Available(platform::SqlDialect dialect) {
    if (dialect == platform::SqlDialect::SQLite) return true;
    const char* pg = std::getenv("PLANNER_TEST_PG_URL");
    return pg && *pg;
  }

  // `prefix` names the temporary file or schema. For PostgreSQL without
  // PLANNER_TEST_PG_URL nothing is created and Skipped() is true.
  ScratchDatabase(platform::SqlDialect dialect, const std::string& prefix) {
    static std::atomic<int> counter{0};
    const std::string unique = std::to_string(getpid()) + "_" + std::to_string(counter++);
    if (dialect == platform::SqlDialect::SQLite) {
      dir_ = std::filesystem::temp_directory_path() / ("planner-" + prefix + "-" + unique);
      std::filesystem::remove_all(dir_);
      std::filesystem::create_directories(dir_);
      url_ = "sqlite:" + (dir_ / (prefix + ".db")).string();
      return;
    }
    if (!Available(dialect)) return;
    admin_url_ = std::getenv("PLANNER_TEST_PG_URL");
    schema_ = prefix + "_" + unique;
    auto admin = platform::Database::Open(admin_url_);
    admin->Execute("SET client_min_messages = warning");
    admin->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    admin->Execute("CREATE SCHEMA " + schema_);
    url_ = admin_url_ + (admin_url_.find('?') == std::string::npos ? "?" : "&") +
           "options=-c%20search_path%3D" + schema_;
  }

  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  ~ScratchDatabase() {
    try {
      if (!schema_.empty()) {
        auto admin = platform::Database::Open(admin_url_);
        admin->Execute("SET client_min_messages = warning");
        admin->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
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
    return platform::Database::Open(url_, options);
  }

 private:
  std::filesystem::path dir_;
  std::string url_, admin_url_, schema_;
};

}  // namespace testsupport
