// The command line of planner-server.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "server/http_server.h"

namespace server {

struct ServerOptions {
  std::string db_url;
  HttpServerOptions http;
  std::optional<platform::TDateTime> today;  // --today; else the local date
  bool demo_data = false;
  // --create-db: a missing SQLite file is created (also implied by --demo-data); without
  // it the server refuses to start on a missing file, so a mistyped path never serves an
  // empty database.
  bool create_db = false;
  bool help = false;
  // --insecure: serve a non-loopback address without sign-in or encryption (warned).
  bool insecure = false;
  std::string port_file;  // written with the bound port once listening
  // Every wait for another writer: SQLite's busy handler, PostgreSQL's lock_timeout, the
  // in-process writer queue and the wait for a free database connection.
  int busy_timeout_ms = 10'000;
  // PostgreSQL statement_timeout: the longest any one statement may run.
  int statement_timeout_ms = 30'000;
  // PostgreSQL: the longest a transaction of an instance that froze or vanished keeps
  // its locks (idle-in-transaction time-out, TCP keep-alive and user time-out).
  int lock_release_ms = 30'000;
};

class UsageError : public platform::Exception {
  using Exception::Exception;
};

// Reads the arguments after the program name. Throws UsageError naming the fault.
ServerOptions ParseServerOptions(const std::vector<std::string>& args);

// The text of --help.
const char* ServerUsage();

}  // namespace server
