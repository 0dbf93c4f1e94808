// planner-server: the planning service "KDM05800.rdmPlanejEquip" over HTTP.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/version.h"
#include "platform/sql/database.h"
#include "server/accounts.h"
#include "server/calendar.h"
#include "server/call_log.h"
#include "server/database_file.h"
#include "server/database_pool.h"
#include "server/demo_data.h"
#include "server/http_server.h"
#include "server/listen_policy.h"
#include "server/planning_service.h"
#include "server/rpc_handler.h"
#include "server/schema.h"
#include "server/server_options.h"
#include "server/sqlite_backup.h"

namespace {

platform::TDateTime LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return platform::EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Writes the port whole under another name, then renames it: a reader never sees half a
// number. The temporary name is created exclusively and never through a symbolic link,
// so a link planted there cannot redirect the write.
void WritePortFile(const std::string& path, uint16_t port) {
  const std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int err = errno;
    throw platform::Exception("Cannot write the port file " + path + ": " + tmp + ": " +
                              std::strerror(err) +
                              (err == EEXIST ? " (left by an earlier run? remove it)" : ""));
  }
  const std::string text = std::to_string(port) + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    throw platform::Exception("Cannot write the port file " + path + ": " + std::strerror(err));
  }
}

// Many keep-alive clients need many descriptors; the soft limit is often far below the
// hard one.
std::string RaiseOpenFileLimit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return "open files: unknown";
  if (lim.rlim_cur < lim.rlim_max) {
    const rlim_t before = lim.rlim_cur;
    lim.rlim_cur = lim.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &lim) != 0) {
      return "open files: " + std::to_string(before) + " (cannot raise to " +
             std::to_string(lim.rlim_max) + ": " + std::strerror(errno) + ")";
    }
  }
  return "open files: " + std::to_string(lim.rlim_cur);
}

// The first connection of this process. Turning a new SQLite file to WAL needs the
// file to itself, and SQLite answers "locked" at once rather than waiting when another
// process (a second server or filler started with this one) is at it: retry for the
// busy time-out.
std::unique_ptr<platform::Database> OpenFirst(const std::string& url,
                                              const platform::DatabaseOptions& options) {
  const auto until = std::chrono::steady_clock::now() + options.busy_timeout;
  for (;;) {
    try {
      return platform::Database::Open(url, options);
    } catch (const platform::EDatabaseError& e) {
      if (std::string_view(e.what()).find("database is locked") == std::string_view::npos ||
          std::chrono::steady_clock::now() >= until) {
        throw;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// --backup and --restore: one copy, then exit.
int CopyDatabase(const server::ServerOptions& o) {
  const std::string file = server::SqliteFileOf(o.db_url);
  if (!o.backup_to.empty()) {
    const server::DatabaseCopy c = server::BackupSqlite(file, o.backup_to);
    std::fprintf(stderr,
                 "planner-server: backup of %s written to %s: schema version %d, %lld plan rows\n",
                 file.c_str(), o.backup_to.c_str(), c.schema_version, c.plan_rows);
    return 0;
  }
  const server::DatabaseCopy c = server::RestoreSqlite(o.restore_from, file);
  std::fprintf(stderr, "planner-server: %s restored into %s: schema version %d, %lld plan rows%s\n",
               o.restore_from.c_str(), file.c_str(), c.schema_version, c.plan_rows,
               c.schema_version < server::LatestSchemaVersion()
                   ? " (brought up to date at the next start)"
                   : "");
  return 0;
}

// Whether the listen address may be served; a refusal is said on stderr. Checked before the
// database is opened and again once its accounts are known: without TLS a network listen
// needs --insecure either way.
server::ListenDecision ListenAllowed(const server::ServerOptions& o, bool accounts) {
  server::ListenSecurity security;
  security.insecure = o.insecure;
  security.accounts = accounts;
  security.tls = o.http.tls.Enabled();
  const server::ListenDecision listen = server::DecideListen(o.http.address, security);
  if (!listen.allowed) std::fprintf(stderr, "planner-server: %s\n", listen.message.c_str());
  return listen;
}

server::PoolOptions PoolOptionsOf(const server::ServerOptions& o) {
  server::PoolOptions pool_options;
  pool_options.busy_timeout = std::chrono::milliseconds(o.busy_timeout_ms);
  pool_options.statement_timeout = std::chrono::milliseconds(o.statement_timeout_ms);
  pool_options.lock_release = std::chrono::milliseconds(o.lock_release_ms);
  return pool_options;
}

// --demo-data: one fill, then exit.
int FillDemo(platform::Database& db, platform::TDateTime today) {
  const server::DemoCounts n = server::FillDemoData(db, today);
  std::fprintf(stderr,
               "planner-server: demo data written to %s: %d teams, %d operators, %d "
               "processes, %d holidays, %d plan rows, %d worked-hours rows\n",
               db.SafeUrl().c_str(), n.teams, n.operators, n.processes, n.holidays, n.plans,
               n.worked);
  return 0;
}

// --working-day: the first working day from today, then exit.
int PrintWorkingDay(platform::Database& db, platform::TDateTime today) {
  const std::string day = platform::ToIsoText(server::NextWorkingDay(db, today));
  std::printf("%s\n", day.substr(0, 10).c_str());
  return 0;
}

std::string StartLine(const server::ServerOptions& o, const server::HttpServerOptions& http,
                      uint16_t port, const std::string& database, int schema_version,
                      const std::string& files) {
  return std::string("planner-server ") + platform::ProgramVersion() + " listening on " +
         http.address + ":" + std::to_string(port) + (http.tls.Enabled() ? " over TLS" : "") +
         ", database " + database + " schema version " + std::to_string(schema_version) + ", " +
         std::to_string(http.threads) + " threads (" + o.threads_reason + "), " + files +
         (o.today ? ", today " + platform::ToIsoText(*o.today).substr(0, 10) : std::string()) +
         (o.config_file.empty() ? std::string() : ", options from " + o.config_file) +
         (o.directory.enabled() ? ", directory " + o.directory.uri : std::string());
}

// Serves the planning service on the pool until a signal stops the listener.
int Listen(const server::ServerOptions& o, server::DatabasePool& pool,
           const server::PoolOptions& pool_options, const server::PlanningService::Clock& clock,
           int schema_version, server::CallLog& log) {
  server::PlanningService service(pool, clock);
  service.LogBadValuesTo(log);
  service.SetSessionLimits(o.sessions);
  const server::Directory directory(o.directory);
  if (o.directory.enabled()) service.SetDirectory(&directory, &log);
  server::RpcHandler handler(service, {schema_version, std::chrono::steady_clock::now()});
  server::HttpServerOptions http = o.http;
  http.handle_signals = true;
  http.queue_timeout = std::max(pool_options.busy_timeout, std::chrono::milliseconds(1000));
  const std::string files = RaiseOpenFileLimit();
  server::HttpServer listener(handler, log, http);
  if (!o.port_file.empty()) WritePortFile(o.port_file, listener.Port());
  log.Write(StartLine(o, http, listener.Port(), pool.SafeUrl(), schema_version, files));
  const int abandoned = listener.Run();
  if (abandoned > 0) {
    // Calls still waiting in the database after the grace period: their transactions
    // die with the connections. Waiting for them would keep the server past its stop.
    log.Write("planner-server stopped; " + std::to_string(abandoned) +
              " call(s) still waiting in the database were abandoned unanswered; the database "
              "rolls back what they had begun");
    std::fflush(stderr);
    std::_Exit(0);
  }
  log.Write("planner-server stopped");
  return 0;
}

int Serve(const server::ServerOptions& o) {
  if (!o.backup_to.empty() || !o.restore_from.empty()) return CopyDatabase(o);
  server::CallLog log(stderr);
  // Before the database is known, only a refusal whatever its accounts: no TLS.
  if (!o.demo_data && !o.working_day && !o.http.tls.Enabled() && !ListenAllowed(o, true).allowed) {
    return 2;
  }
  const server::PoolOptions pool_options = PoolOptionsOf(o);
  platform::DatabaseOptions db_options;
  db_options.busy_timeout = pool_options.busy_timeout;
  const auto today = o.today;
  server::PlanningService::Clock clock = [today] { return today ? *today : LocalToday(); };
  const std::string url = server::ServerDatabaseUrl(o.db_url, pool_options.lock_release);
  const bool created = server::CheckDatabaseFile(o.db_url, o.create_db || o.demo_data);
  // The first connection stays open until the pool has its own, so an SQLite file and
  // its log keep the identity the pool's watch records.
  auto db = OpenFirst(url, db_options);
  if (created) log.Write("planner-server: created the new database " + db->SafeUrl());
  server::MigrateSchema(*db);
  const int schema_version = server::CurrentSchemaVersion(*db);
  if (o.demo_data) return FillDemo(*db, clock());
  if (o.working_day) return PrintWorkingDay(*db, clock());
  const server::ListenDecision listen = ListenAllowed(o, server::AccountStore(*db).Any());
  if (!listen.allowed) return 2;
  if (!listen.message.empty()) log.Write("planner-server: " + listen.message);
  server::DatabasePool pool(url, o.http.threads, pool_options);
  db.reset();
  return Listen(o, pool, pool_options, clock, schema_version, log);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const server::ServerOptions o =
        server::ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (o.help) {
      std::fputs(server::ServerUsage(), stdout);
      return 0;
    }
    if (o.version) {
      std::printf("planner-server %s\n", platform::ProgramVersion());
      return 0;
    }
    return Serve(o);
  } catch (const server::UsageError& e) {
    // The fault last, where a terminal or a log's tail shows it.
    std::fprintf(stderr, "%splanner-server: %s\n", server::ServerUsage(), e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "planner-server: %s\n", e.what());
    return 1;
  }
}
