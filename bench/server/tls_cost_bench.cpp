// What TLS costs a call on a kept connection: GetPlanOper on the demo database through
// the hosts' own client (platform/net HttpClient), against one planner-server serving
// plain HTTP and one serving TLS on the same database file, in rounds taken in turn so
// both meet the same machine. Prints the median time per call of each and their ratio.
// Certificates are made for the run; loopback only, a fixed number of calls.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "host/throwaway_tls.h"
#include "platform/net/http_client.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCalls = 3'000;
constexpr int kRounds = 11;
const std::string kTarget = "/rpc/KDM05800.rdmPlanejEquip";
const std::string kBody =
    R"({"jsonrpc":"2.0","id":1,"method":"GetPlanOper","params":["OP0001","2024-03-01T00:00:00"]})";

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Server {
  pid_t pid = -1;
  int port = 0;
  Server(const fs::path& dir, const std::string& name, const std::string& db_url,
         std::vector<std::string> extra) {
    const fs::path port_file = dir / (name + ".port");
    std::vector<std::string> args = {
        PLANNER_SERVER_PATH, "--db",      db_url, "--today",     "2024-03-15",      "--listen",
        "127.0.0.1:0",       "--threads", "2",    "--port-file", port_file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    pid = bench::Spawn(args, dir / (name + ".log"));
    for (int i = 0; i < 3000 && !fs::exists(port_file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream(port_file) >> port;
  }
  ~Server() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    Wait(pid);
  }
};

// Microseconds per call of one round on the client's kept connection.
double Round(platform::HttpClient& client) {
  const auto start = Clock::now();
  for (int i = 0; i < kCalls; ++i) {
    if (client.Post(kTarget, kBody).status != 200) {
      std::fprintf(stderr, "a call failed\n");
      std::exit(1);
    }
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kCalls;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const fs::path dir =
      fs::temp_directory_path() / ("planner-bench-tls-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string db_url = "sqlite:" + (dir / "bench.db").string();
  if (Wait(bench::Spawn(
          {PLANNER_SERVER_PATH, "--db", db_url, "--today", "2024-03-15", "--demo-data"},
          dir / "demo.log")) != 0) {
    std::fprintf(stderr, "demo data failed\n");
    return 1;
  }
  int status = 0;
  {
    const host::ThrowawayAuthority authority(dir, "bench");
    const host::ServerCertificate cert = authority.Issue("server", {"127.0.0.1"});
    Server plain(dir, "plain", db_url, {});
    Server tls(dir, "tls", db_url,
               {"--tls-certificate", cert.certificate.string(), "--tls-key", cert.key.string()});
    if (!plain.port || !tls.port) {
      std::fprintf(stderr, "planner-server did not start (logs in %s)\n", dir.c_str());
      return 1;
    }
    platform::HttpClientOptions po;
    po.host = "127.0.0.1";
    po.port = plain.port;
    platform::HttpClientOptions to = po;
    to.port = tls.port;
    to.tls_authority = authority.File().string();
    platform::HttpClient plain_client(po), tls_client(to);
    Round(plain_client);  // warm both: connections, statements, caches
    Round(tls_client);
    std::vector<double> plain_us, tls_us;
    for (int r = 0; r < kRounds; ++r) {
      plain_us.push_back(Round(plain_client));
      tls_us.push_back(Round(tls_client));
    }
    const double p = Median(plain_us), t = Median(tls_us);
    std::printf("GetPlanOper on a kept connection, %d calls a round, median of %d rounds\n", kCalls,
                kRounds);
    std::printf("  plain HTTP   %8.2f us a call\n", p);
    std::printf("  TLS          %8.2f us a call\n", t);
    std::printf("  TLS / plain  %8.3f (goal: at most 1.3)\n", t / p);
    std::printf("  connections opened: plain %lld, TLS %lld\n",
                static_cast<long long>(plain_client.OpenCount()),
                static_cast<long long>(tls_client.OpenCount()));
    status = t / p <= 1.3 ? 0 : 3;
  }
  fs::remove_all(dir);
  return status;
}
