// Feeds arbitrary bytes to the request handler as the body of a call (and, by the
// first byte, as other methods and paths). Every answer must be a well-formed HTTP
// status with a JSON body; anything else, or a crash, is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/datetime.h"
#include "server/database_pool.h"
#include "server/planning_service.h"
#include "server/rpc_handler.h"
#include "server/schema.h"

namespace {

// A seeded SQLite database with the pool, service and handler built on it. Each of these is made
// from the one before, so the declaration order matters: members are destroyed in reverse, the
// handler first and the pool after the service.
struct World {
  World() {
    // The process id keeps fuzzers running side by side out of each other's database; a leftover
    // directory of the same name is removed first, so the schema starts from nothing.
    dir = std::filesystem::temp_directory_path() / ("planner-fuzz-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string url = "sqlite:" + (dir / "fuzz.db").string();
    {
      auto db = platform::Database::Open(url);
      server::MigrateSchema(*db);
      for (const char* sql : {
               "INSERT INTO EQUIPETRAB VALUES ('T1', 'Equipe Um')",
               "INSERT INTO PROCESSO VALUES ('P1', '01', 'Produção', 1)",
               "INSERT INTO PROCESSO VALUES ('P111', '010101', 'Preparação', 2)",
               "INSERT INTO PROCESSO VALUES ('P112', '010102', 'Execução', 2)",
               "INSERT INTO OPERADOR VALUES ('O1', 'Ana', 'T1', 8)",
               "INSERT INTO FERIADO VALUES ('2024-03-29', 'Paixão de Cristo')",
               "INSERT INTO PLANOPER VALUES ('O1', '2024-03-01', 'P111', 'T1', 20.4)",
               "INSERT INTO APONTAMENTO VALUES ('O1', 'P111', '2024-03-04', 8)",
           }) {
        db->Execute(sql);
      }
    }
    pool = std::make_unique<server::DatabasePool>(url, 1);
    // Today is fixed at 15 March 2024, so an input does not behave differently on another day.
    service = std::make_unique<server::PlanningService>(
        *pool, [] { return platform::EncodeDate(2024, 3, 15); });
    handler = std::make_unique<server::RpcHandler>(*service);
  }
  ~World() { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  std::unique_ptr<server::DatabasePool> pool;
  std::unique_ptr<server::PlanningService> service;
  std::unique_ptr<server::RpcHandler> handler;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and kept for the later ones, so anything a call changes in the
  // database stays for the next.
  static World world;
  std::string body(reinterpret_cast<const char*>(data), size);
  // By default the whole input is the body of a POST. "G/health" becomes a GET of /health with an
  // empty body, and an input starting with H is a HEAD whatever follows.
  server::HttpRequest request{"POST", "/rpc/KDM05800.rdmPlanejEquip", body};
  // A few inputs go elsewhere, so routing is exercised too.
  if (size > 0 && data[0] == 'G') request = {"GET", body.substr(1), ""};
  if (size > 0 && data[0] == 'H') request = {"HEAD", "/health", ""};

  server::CallRecord record;
  const server::HttpResponse r = world.handler->Handle(request, &record);
  if (r.status != 200 && r.status != 204 && r.status != 404 && r.status != 405) std::abort();
  // A 204 must have no body; the other statuses need valid JSON, so an empty body aborts there.
  if (r.status == 204 ? !r.body.empty() : !nlohmann::json::accept(r.body)) std::abort();
  if (r.status == 200 && request.method == "POST") {
    const auto j = nlohmann::json::parse(r.body);
    if (j.value("jsonrpc", "") != "2.0" || !j.contains("id")) std::abort();
    // The two tests are equal when both members are present or both absent; an answer must have
    // exactly one.
    if (j.contains("result") == j.contains("error")) std::abort();
  }
  return 0;
}
