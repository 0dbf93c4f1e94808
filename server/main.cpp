// planner-server: the planning service "KDM05800.rdmPlanejEquip" over HTTP.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sql/database.h"
#include "server/call_log.h"
#include "server/database_pool.h"
#include "server/demo_data.h"
#include "server/http_server.h"
#include "server/planning_service.h"
#include "server/rpc_handler.h"
#include "server/schema.h"
#include "server/server_options.h"

namespace {

platform::TDateTime LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return platform::EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int Serve(const server::ServerOptions& o) {
  platform::DatabaseOptions db_options;
  db_options.busy_timeout = std::chrono::milliseconds(o.busy_timeout_ms);
  const auto today = o.today;
  server::PlanningService::Clock clock = [today] { return today ? *today : LocalToday(); };
  server::CallLog log(stderr);
  {
    auto db = platform::Database::Open(o.db_url, db_options);
    server::MigrateSchema(*db);
    if (o.demo_data) {
      const server::DemoCounts n = server::FillDemoData(*db, clock());
      std::fprintf(stderr,
                   "planner-server: demo data written to %s: %d teams, %d operators, %d "
                   "processes, %d holidays, %d plan rows, %d worked-hours rows\n",
                   db->SafeUrl().c_str(), n.teams, n.operators, n.processes, n.holidays, n.plans,
                   n.worked);
      return 0;
    }
  }
  server::DatabasePool pool(o.db_url, o.http.threads, db_options);
  server::PlanningService service(pool, clock);
  server::RpcHandler handler(service);
  server::HttpServerOptions http = o.http;
  http.handle_signals = true;
  server::HttpServer listener(handler, log, http);
  if (!o.port_file.empty()) {
    // Written whole under another name, then renamed: a reader never sees half a number.
    const std::string tmp = o.port_file + ".tmp";
    {
      std::ofstream f(tmp, std::ios::trunc);
      f << listener.Port() << "\n";
      if (!f) throw platform::Exception("Cannot write the port file " + o.port_file);
    }
    if (std::rename(tmp.c_str(), o.port_file.c_str()) != 0) {
      throw platform::Exception("Cannot write the port file " + o.port_file);
    }
  }
  log.Write("planner-server listening on " + http.address + ":" + std::to_string(listener.Port()) +
            ", database " + pool.SafeUrl() + ", " + std::to_string(http.threads) + " threads" +
            (today ? ", today " + platform::ToIsoText(*today).substr(0, 10) : std::string()));
  listener.Run();
  log.Write("planner-server stopped");
  return 0;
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
    return Serve(o);
  } catch (const server::UsageError& e) {
    std::fprintf(stderr, "planner-server: %s\n%s", e.what(), server::ServerUsage());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "planner-server: %s\n", e.what());
    return 1;
  }
}
