// A throwaway SQLite database with the service's schema, for in-process tests.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "server/schema.h"

namespace server {

class UnitDb {
 public:
  UnitDb() {
    static std::atomic<int> n{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("planner-unit-" + std::to_string(getpid()) + "-" + std::to_string(n++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    url_ = "sqlite:" + (dir_ / "unit.db").string();
    MigrateSchema(*platform::Database::Open(url_));
  }
  ~UnitDb() { std::filesystem::remove_all(dir_); }
  const std::string& url() const { return url_; }

 private:
  std::filesystem::path dir_;
  std::string url_;
};

}  // namespace server
