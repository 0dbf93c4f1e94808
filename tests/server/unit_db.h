// A throwaway SQLite database with the service's schema, for in-process tests.
#pragma once

#include <string>

#include "server/schema.h"
#include "tests/support/scratch_database.h"

namespace server {

class UnitDb {
 public:
  UnitDb() : scratch_(platform::SqlDialect::SQLite, "unit") { MigrateSchema(*scratch_.Connect()); }
  const std::string& url() const { return scratch_.Url(); }

 private:
  testsupport::ScratchDatabase scratch_;
};

}  // namespace server
