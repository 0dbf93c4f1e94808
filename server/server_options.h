// The command line of planner-server.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "server/directory.h"
#include "server/http_server.h"
#include "server/sessions.h"

namespace server {

struct ServerOptions {
  std::string db_url;
  HttpServerOptions http;
  // Why http.threads is what it is, for the start line: "--threads", or what the server
  // found (DetectThreads).
  std::string threads_reason;
  std::optional<platform::TDateTime> today;  // --today; else the local date
  bool demo_data = false;
  // --working-day: print the first working day on or after today (YYYY-MM-DD), and exit.
  bool working_day = false;
  // --create-db: a missing SQLite file is created (also implied by --demo-data); without
  // it the server refuses to start on a missing file, so a mistyped path never serves an
  // empty database.
  bool create_db = false;
  bool help = false;
  // --insecure: serve a non-loopback address without sign-in or without TLS (warned).
  bool insecure = false;
  bool version = false;  // --version: print the version and exit
  std::string config_file;
  // --backup FILE: copy the SQLite database to FILE while it is served, and exit.
  std::string backup_to;
  // --restore FILE: put the backup FILE in place of the SQLite database (the service
  // stopped), and exit.
  std::string restore_from;  // --config: the file the options were read from, if any
  std::string port_file;     // written with the bound port once listening
  // Every wait for another writer: SQLite's busy handler, PostgreSQL's lock_timeout, the
  // in-process writer queue and the wait for a free database connection.
  int busy_timeout_ms = 10'000;
  // PostgreSQL statement_timeout: the longest any one statement may run.
  int statement_timeout_ms = 30'000;
  // PostgreSQL: the longest a transaction of an instance that froze or vanished keeps
  // its locks (idle-in-transaction time-out, TCP keep-alive and user time-out).
  int lock_release_ms = 30'000;
  // --session-idle-s, --session-lifetime-s.
  SessionLimits sessions;
  // --directory-*: directory sign-in; the bind password read from
  // --directory-bind-password-file or given as directory-bind-password in the
  // configuration file, never on the command line.
  DirectoryOptions directory;
  std::string directory_bind_password_file;  // read into directory.bind_password
};

class UsageError : public platform::Exception {
  using Exception::Exception;
};

// Reads the arguments after the program name. `--config PATH` reads options from a file
// first (ConfigFileArguments), so any option also given on the command line wins.
// Throws UsageError naming the fault (a file fault names the file and the line).
ServerOptions ParseServerOptions(const std::vector<std::string>& args);

// The options a configuration file holds, as command-line arguments in file order: a
// line `name = value` gives `--name value`, `create-db = true` gives `--create-db`
// (`false` gives nothing); blank lines and lines starting with '#' are skipped. Names
// are the long options that take a value, and create-db; anything else (an unknown
// name, a line without '=', an empty value) throws UsageError naming `file` and the line.
std::vector<std::string> ConfigFileArguments(const std::string& text, const std::string& file);

// The text of --help.
const char* ServerUsage();

}  // namespace server
