// Bounded loopback load on a real planner-server: requests per second and latency
// percentiles of GetPlanOper and SetPlanOper at 1 and 32 keep-alive connections; the
// same load against nginx serving a static file with GetPlanOper's exact response
// bytes (when /usr/sbin/nginx exists); and the SetPlanOper transaction as a bare SOCI
// loop on the same SQLite file, in rounds taken in turn with the server's writes on one
// connection ("of_bare"); and both transactions' statements alone, rolled back, for the
// processor's time a write spends in them without the disk.
//
// Reads are measured twice: with wrk (when installed), an event-driven generator that
// pushes nginx far past the server, so the rate seen is the server's and not the
// client's; and with the tests' own blocking client, whose rate against nginx shows
// where such a client tops out. The server's wrk figures of GetPlanOper come from
// rounds taken in turn with nginx's, reported as medians beside nginx's ("of_nginx").
//
// Every load is a fixed number of requests or a fixed few seconds, on 127.0.0.1 only.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "child_process.h"
#include "platform/core/datetime.h"
#include "platform/data/packet_codec.h"
#include "platform/sql/database.h"
#include "platform/sql/database_url.h"
#include "platform/sql/sql_text.h"
#include "server/plan_applier.h"
#include "server/plan_history.h"
#include "server/statements.h"
#include "tests/support/raw_http.h"
#include "tests/support/scratch_database.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kToday = "2024-03-15";
constexpr const char* kMonth = "2024-03-01";
constexpr int kWriters = 32;
constexpr auto kTimeCap = std::chrono::seconds(20);
constexpr auto kReadTimeout = std::chrono::seconds(10);

// wrk's threads for `connections`: one per 8 connections, 1 to 8.
int WrkThreads(int connections) { return std::clamp(connections / 8, 1, 8); }

// Event loops of the server and worker processes of nginx: the cores left beside wrk at
// 32 connections, the same for both. More than that and both are measured fighting
// their own load generator for the processors (each call then pays for context
// switches; the server more, as its loops also meet in SQLite's shared memory).
//
// PLANNER_BENCH_DEFAULTS=1 instead runs each as it would run on a machine of its own:
// the server without --threads (one loop a CPU it may use), nginx a worker a CPU.
bool AtDefaults() {
  const char* v = std::getenv("PLANNER_BENCH_DEFAULTS");
  return v != nullptr && std::string_view(v) == "1";
}

int CpusAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0
             ? CPU_COUNT(&set)
             : static_cast<int>(std::thread::hardware_concurrency());
}

int ServedThreads() {
  if (AtDefaults()) return CpusAllowed();
  return std::max(2, CpusAllowed() - WrkThreads(32));
}

// The server's --threads, or nothing at the defaults.
std::vector<std::string> ThreadsOption() {
  if (AtDefaults()) return {};
  return {"--threads", std::to_string(ServedThreads())};
}

// ---- processes --------------------------------------------------------------------

using bench::Spawn;

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// One keep-alive round trip: the request bytes out, the body of a 200 answer back.
std::string RoundTrip(testsupport::RawConnection& c, const std::string& request) {
  if (!c.Send(request)) throw std::runtime_error("send failed");
  testsupport::HttpAnswer a = c.Read();
  if (a.status != 200) throw std::runtime_error("HTTP " + std::to_string(a.status));
  return std::move(a.body);
}

std::string RoundTrip(uint16_t port, const std::string& request) {
  testsupport::RawConnection c(port, kReadTimeout);
  return RoundTrip(c, request);
}

std::string Post(const std::string& body) { return testsupport::RawConnection::PostRequest(body); }

// The JSON body of a request made by Post().
std::string PlainBody(const std::string& request) {
  return request.substr(request.find("\r\n\r\n") + 4);
}

// ---- the load ----------------------------------------------------------------------

struct LoadResult {
  double seconds = 0;
  std::vector<double> latencies_us;
  int errors = 0;
};

// `connections` threads each send `per_connection` requests made by `make(thread, i)`
// and check each answer with `check`.
template <class Make, class Check>
LoadResult RunLoad(const std::vector<uint16_t>& ports, int connections, int per_connection,
                   Make make, Check check) {
  LoadResult result;
  std::mutex mu;
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  const auto cap = start + kTimeCap;
  for (int t = 0; t < connections; ++t) {
    threads.emplace_back([&, t] {
      std::vector<double> mine;
      int errors = 0;
      try {
        testsupport::RawConnection c(ports[static_cast<size_t>(t) % ports.size()], kReadTimeout);
        for (int i = 0; i < per_connection && Clock::now() < cap; ++i) {
          const std::string request = make(t, i);
          const auto t0 = Clock::now();
          const std::string body = RoundTrip(c, request);
          mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
          if (!check(t, i, body)) ++errors;
        }
      } catch (const std::exception&) {
        ++errors;
      }
      std::lock_guard lock(mu);
      result.latencies_us.insert(result.latencies_us.end(), mine.begin(), mine.end());
      result.errors += errors;
    });
  }
  for (std::thread& t : threads) t.join();
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::sort(result.latencies_us.begin(), result.latencies_us.end());
  return result;
}

// The same with every connection on one port.
template <class Make, class Check>
LoadResult RunLoad(uint16_t port, int connections, int per_connection, Make make, Check check) {
  return RunLoad(std::vector<uint16_t>{port}, connections, per_connection, make, check);
}

void Report(benchmark::State& state, const LoadResult& r) {
  const auto& l = r.latencies_us;
  auto pct = [&l](double p) {
    return l.empty()
               ? 0.0
               : l[std::min(l.size() - 1, static_cast<size_t>(p * static_cast<double>(l.size())))];
  };
  state.counters["req_per_s"] = static_cast<double>(l.size()) / r.seconds;
  state.counters["p50_us"] = pct(0.50);
  state.counters["p99_us"] = pct(0.99);
  state.counters["max_us"] = l.empty() ? 0 : l.back();
  state.counters["over_40ms"] =
      static_cast<double>(std::count_if(l.begin(), l.end(), [](double v) { return v > 40000; }));
  state.counters["requests"] = static_cast<double>(l.size());
  state.counters["errors"] = r.errors;
  if (r.errors) state.SkipWithError("some requests failed");
}

// ---- the world: a demo database, a server and (maybe) nginx -------------------------

class World {
 public:
  static World& Get() {
    static World w;
    return w;
  }
  uint16_t server_port = 0, nginx_port = 0;
  std::string db_url, get_request, get_answer;
  fs::path dir;
  pid_t server_pid() const { return server_pid_; }

  static std::string SetBody(int writer, double old_value, double new_value) {
    char buf[1024];
    const std::string op = "BW" + std::to_string(100 + writer);
    std::snprintf(
        buf, sizeof buf,
        R"({"jsonrpc":"2.0","id":1,"method":"SetPlanOper","params":[{"fields":[)"
        R"({"name":"CDARVPROCESS","type":"string","size":20},{"name":"CDOPERADOR","type":"string","size":12},)"
        R"({"name":"CDPROCESSO","type":"string","size":10},{"name":"NMPROCESSO","type":"string","size":100},)"
        R"({"name":"VRPERCTEMPOEST","type":"float"},{"name":"CDEQUIPETRAB","type":"string","size":10},)"
        R"({"name":"DTPLAMESEQUIPE","type":"datetime"}],"changes":[{"op":"update",)"
        R"("old":["%s","%s","PB01","Carga",%.1f,"0000000001","%sT00:00:00"],)"
        R"("row":["%s","%s","PB01","Carga",%.1f,"0000000001","%sT00:00:00"]}]}]})",
        "010501", op.c_str(), old_value, kMonth, "010501", op.c_str(), new_value, kMonth);
    return buf;
  }

  ~World() {
    for (pid_t pid : {server_pid_, nginx_pid_}) {
      if (pid > 0) {
        kill(pid, SIGTERM);
        Wait(pid);
      }
    }
    fs::remove_all(dir);
  }

 private:
  World() {
    dir = fs::temp_directory_path() / ("planner-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    db_url = "sqlite:" + (dir / "bench.db").string();
    if (Wait(Spawn({PLANNER_SERVER_PATH, "--db", db_url, "--today", kToday, "--demo-data"},
                   dir / "demo.log")) != 0) {
      throw std::runtime_error("demo data failed");
    }
    {
      // One row per writer, each of its own operator: updates that always pass.
      auto db = platform::Database::Open(db_url);
      db->Execute("INSERT INTO PROCESSO VALUES ('P105', '0105', 'Carga', 2)");
      db->Execute("INSERT INTO PROCESSO VALUES ('PB01', '010501', 'Carga', 3)");
      for (int w = 0; w <= kWriters; ++w) {  // the last one for the bare loop
        const std::string op = "BW" + std::to_string(100 + w);
        db->Execute("INSERT INTO OPERADOR VALUES (:O, 'Carga', '0000000001', 8)", {{"O", op}});
        db->Execute("INSERT INTO PLANOPER VALUES (:O, :M, 'PB01', '0000000001', 10)",
                    {{"O", op}, {"M", platform::FromIsoText(kMonth)}});
      }
    }
    const fs::path port_file = dir / "port";
    std::vector<std::string> args = {PLANNER_SERVER_PATH, "--db",        db_url,
                                     "--today",           kToday,        "--listen",
                                     "127.0.0.1:0",       "--port-file", port_file.string()};
    for (std::string& a : ThreadsOption()) args.push_back(std::move(a));
    // The call log beside the database by default, as a server writing to a file on its
    // own disk would; PLANNER_BENCH_SERVER_LOG puts it elsewhere (/dev/null, a pipe's
    // reader, another filesystem) to see what its appends cost the database's commits.
    const char* log = std::getenv("PLANNER_BENCH_SERVER_LOG");
    server_pid_ = Spawn(args, log && *log ? fs::path(log) : dir / "server.log");
    for (int i = 0; i < 3000 && !fs::exists(port_file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream(port_file) >> server_port;
    if (!server_port) throw std::runtime_error("planner-server did not start");

    get_request = Post(
        R"({"jsonrpc":"2.0","id":1,"method":"GetPlanOper","params":["OP0001","2024-03-01T00:00:00"]})");
    get_answer = RoundTrip(server_port, get_request);
    StartNginx();
  }

  void StartNginx() {
    const char* nginx = "/usr/sbin/nginx";
    if (access(nginx, X_OK) != 0) return;
    const fs::path root = dir / "www";
    fs::create_directories(root / "rpc");
    std::ofstream(root / "rpc" / "KDM05800.rdmPlanejEquip", std::ios::binary) << get_answer;
    nginx_port = FreePort();
    // reuseport: the kernel spreads connections evenly over the workers; without it
    // the first workers awake take most of them and nginx is measured below its best.
    std::ofstream conf(dir / "nginx.conf");
    conf << "daemon off;\nworker_processes " << ServedThreads() << ";\n"
         << (getuid() == 0 ? "user root;\n" : "") << "pid " << (dir / "nginx.pid").string()
         << ";\nerror_log " << (dir / "nginx-error.log").string()
         << ";\nevents { worker_connections 1024; }\nhttp {\n"
         << "  access_log " << (dir / "nginx-access.log").string() << ";\n"
         << "  client_body_temp_path " << (dir / "tmp").string() << ";\n"
         << "  default_type application/json;\n  keepalive_requests 1000000;\n  tcp_nodelay on;\n"
         << "  server {\n    listen 127.0.0.1:" << nginx_port << " reuseport;\n    root "
         << root.string() << ";\n    location / { error_page 405 =200 $uri; }\n  }\n}\n";
    conf.close();
    nginx_pid_ =
        Spawn({nginx, "-c", (dir / "nginx.conf").string(), "-p", dir.string()}, dir / "nginx.out");
    for (int i = 0; i < 400; ++i) {
      try {
        if (RoundTrip(nginx_port, get_request) == get_answer) return;
      } catch (const std::exception&) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(nginx_pid_, SIGTERM);
    Wait(nginx_pid_);
    nginx_pid_ = -1;
    nginx_port = 0;
  }

  pid_t server_pid_ = -1, nginx_pid_ = -1;
};

// ---- wrk ---------------------------------------------------------------------------

constexpr const char* kWrk = "/usr/bin/wrk";
constexpr int kWrkSeconds = 4;

struct WrkResult {
  double req_per_s = 0, p50_us = 0, p99_us = 0;
  double requests = 0, errors = 0;
};

double WrkMicros(const std::string& text) {
  size_t used = 0;
  const double v = std::stod(text, &used);
  const std::string unit = text.substr(used);
  if (unit == "ns") return v / 1000;
  if (unit == "ms") return v * 1000;
  if (unit == "s") return v * 1e6;
  return v;  // us
}

// Parses wrk's report (with --latency).
WrkResult ParseWrk(const std::string& out) {
  WrkResult r;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first == "50%") r.p50_us = WrkMicros(second);
    if (first == "99%") r.p99_us = WrkMicros(second);
    if (first == "Requests/sec:") r.req_per_s = std::stod(second);
    if (line.find("requests in") != std::string::npos) r.requests = std::stod(first);
    if (first == "Non-2xx") r.errors += std::stod(line.substr(line.rfind(' ') + 1));
    if (first == "Socket" && second == "errors:") {
      // "Socket errors: connect 0, read 0, write 0, timeout 0"
      for (char& c : line)
        if (c == ',') c = ' ';
      std::istringstream parts(line.substr(line.find(':') + 1));
      std::string what;
      double n = 0;
      while (parts >> what >> n) r.errors += n;
    }
  }
  return r;
}

// The Lua script that makes wrk send `body` as a JSON-RPC POST.
fs::path WrkScript(const fs::path& dir, const std::string& name, const std::string& body) {
  const fs::path path = dir / (name + ".lua");
  std::ofstream out(path);
  out << "wrk.method = \"POST\"\nwrk.path = \"/rpc/KDM05800.rdmPlanejEquip\"\n"
      << "wrk.headers[\"Content-Type\"] = \"application/json\"\nwrk.body = [==[" << body
      << "]==]\n";
  return path;
}

// `connections` spread evenly over `ports` (one wrk a port, all at once), for
// `seconds`. Rates add up; latencies are those of the first port's wrk.
WrkResult RunWrk(const std::vector<uint16_t>& ports, int connections, const fs::path& script,
                 const fs::path& dir, int seconds = kWrkSeconds) {
  std::vector<pid_t> pids;
  std::vector<fs::path> outs;
  const int each = std::max(1, connections / static_cast<int>(ports.size()));
  const int threads = WrkThreads(each);
  for (size_t i = 0; i < ports.size(); ++i) {
    outs.push_back(dir / ("wrk-" + std::to_string(i) + ".out"));
    pids.push_back(Spawn({kWrk, "-t", std::to_string(threads), "-c", std::to_string(each), "-d",
                          std::to_string(seconds) + "s", "--timeout", "5s", "--latency", "-s",
                          script.string(), "http://127.0.0.1:" + std::to_string(ports[i]) + "/"},
                         outs.back()));
  }
  WrkResult total;
  for (size_t i = 0; i < pids.size(); ++i) {
    if (Wait(pids[i]) != 0) throw std::runtime_error("wrk failed");
    std::ifstream in(outs[i]);
    const WrkResult r = ParseWrk(std::string(std::istreambuf_iterator<char>(in), {}));
    if (i == 0) {
      total.p50_us = r.p50_us;
      total.p99_us = r.p99_us;
    }
    total.req_per_s += r.req_per_s;
    total.requests += r.requests;
    total.errors += r.errors;
  }
  return total;
}

void ReportWrk(benchmark::State& state, const WrkResult& r, const WrkResult* nginx) {
  state.counters["req_per_s"] = r.req_per_s;
  state.counters["p50_us"] = r.p50_us;
  state.counters["p99_us"] = r.p99_us;
  state.counters["requests"] = r.requests;
  state.counters["errors"] = r.errors;
  if (nginx && nginx->req_per_s > 0) {
    state.counters["of_nginx"] = r.req_per_s / nginx->req_per_s;
    state.counters["p50_of_nginx"] = r.p50_us / nginx->p50_us;
  }
  if (r.errors > 0 || r.requests == 0) state.SkipWithError("some requests failed");
}

bool HaveWrk() { return access(kWrk, X_OK) == 0; }

int Requests(int connections) { return connections == 1 ? 5000 : 1000; }

void BM_GetPlanOper_Server(benchmark::State& state) {
  World& w = World::Get();
  const int conns = static_cast<int>(state.range(0));
  LoadResult r;
  for (auto _ : state) {
    r = RunLoad(
        w.server_port, conns, Requests(conns), [&](int, int) { return w.get_request; },
        [&](int, int, const std::string& body) { return body == w.get_answer; });
  }
  Report(state, r);
}

// The p50 of this client's round trip to nginx on one connection in this run: the
// transport's share of any call, which no server can take off.
double& NginxRoundTripUs() {
  static double us = 0;
  return us;
}

void BM_GetPlanOper_Nginx(benchmark::State& state) {
  World& w = World::Get();
  if (!w.nginx_port) {
    state.SkipWithError("nginx not installed");
    for (auto _ : state) {
    }
    return;
  }
  const int conns = static_cast<int>(state.range(0));
  LoadResult r;
  for (auto _ : state) {
    r = RunLoad(
        w.nginx_port, conns, Requests(conns), [&](int, int) { return w.get_request; },
        [&](int, int, const std::string& body) { return body == w.get_answer; });
  }
  Report(state, r);
  if (conns == 1 && !r.latencies_us.empty())
    NginxRoundTripUs() = r.latencies_us[r.latencies_us.size() / 2];
}

// The server's wrk figures of GetPlanOper in this run, by connection count.
// GetPlanEquip's figures and answer of this run, for the calls about one of its processes.
WrkResult& TeamPlanWrk() {
  static WrkResult r;
  return r;
}
std::string& TeamPlanAnswer() {
  static std::string a;
  return a;
}

std::map<int, WrkResult>& ServerWrk() {
  static std::map<int, WrkResult> results;
  return results;
}

void BM_Wrk_GetPlanOper_Nginx(benchmark::State& state) {
  World& w = World::Get();
  const int conns = static_cast<int>(state.range(0));
  if (!HaveWrk() || !w.nginx_port) {
    state.SkipWithError("wrk or nginx not installed (apt-get install wrk nginx-light)");
    for (auto _ : state) {
    }
    return;
  }
  WrkResult r;
  for (auto _ : state) {
    r = RunWrk({w.nginx_port}, conns, WrkScript(w.dir, "get", PlainBody(w.get_request)), w.dir);
  }
  ReportWrk(state, r, nullptr);
}

// The median of each figure over rounds; requests and errors summed.
WrkResult Median(std::vector<WrkResult> rounds) {
  WrkResult m;
  if (rounds.empty()) return m;
  const auto median = [&rounds](double WrkResult::*field) {
    std::vector<double> v;
    for (const WrkResult& r : rounds) v.push_back(r.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  m.req_per_s = median(&WrkResult::req_per_s);
  m.p50_us = median(&WrkResult::p50_us);
  m.p99_us = median(&WrkResult::p99_us);
  for (const WrkResult& r : rounds) {
    m.requests += r.requests;
    m.errors += r.errors;
  }
  return m;
}

// Rounds of GetPlanOper against the server and against nginx taken in turn: on a
// shared machine the load changes from second to second, and only figures taken side
// by side can be compared. Reported: the medians over the rounds.
constexpr int kSideBySideRounds = 5;
constexpr int kRoundSeconds = 2;
constexpr int kBareReadsPerRound = 5000;

void BM_Wrk_GetPlanOper_Server(benchmark::State& state) {
  World& w = World::Get();
  const int conns = static_cast<int>(state.range(0));
  if (!HaveWrk()) {
    state.SkipWithError("wrk not installed (apt-get install wrk)");
    for (auto _ : state) {
    }
    return;
  }
  const fs::path script = WrkScript(w.dir, "get", PlainBody(w.get_request));
  std::vector<WrkResult> server_rounds, nginx_rounds;
  for (auto _ : state) {
    for (int round = 0; round < kSideBySideRounds; ++round) {
      if (w.nginx_port) {
        nginx_rounds.push_back(RunWrk({w.nginx_port}, conns, script, w.dir, kRoundSeconds));
      }
      server_rounds.push_back(RunWrk({w.server_port}, conns, script, w.dir, kRoundSeconds));
    }
  }
  // Every answer was read from the database: the server keeps no answers, so the
  // bytes are checked once more after the load.
  if (RoundTrip(w.server_port, w.get_request) != w.get_answer) {
    state.SkipWithError("the answer changed");
  }
  const WrkResult r = Median(server_rounds);
  ServerWrk()[conns] = r;
  const WrkResult nginx = Median(nginx_rounds);
  ReportWrk(state, r, nginx_rounds.empty() ? nullptr : &nginx);
  if (!nginx_rounds.empty()) {
    state.counters["nginx_req_per_s"] = nginx.req_per_s;
    state.counters["nginx_p50_us"] = nginx.p50_us;
    state.counters["nginx_p99_us"] = nginx.p99_us;
  }
  state.counters["threads"] = ServedThreads();
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load_avg_1min"] = load[0];
}

// The team plan of the demo's largest team on one connection, beside GetPlanOper's
// ("of_getplanoper"); its answer must not change during the load.
void BM_Wrk_GetPlanEquip_Server(benchmark::State& state) {
  World& w = World::Get();
  if (!HaveWrk()) {
    state.SkipWithError("wrk not installed (apt-get install wrk)");
    for (auto _ : state) {
    }
    return;
  }
  const std::string request = Post(
      R"({"jsonrpc":"2.0","id":1,"method":"GetPlanEquip","params":["0000000001","2024-03-01T00:00:00"]})");
  const std::string answer = RoundTrip(w.server_port, request);
  WrkResult r;
  for (auto _ : state) {
    r = RunWrk({w.server_port}, 1, WrkScript(w.dir, "equip", PlainBody(request)), w.dir);
  }
  if (RoundTrip(w.server_port, request) != answer) state.SkipWithError("the answer changed");
  ReportWrk(state, r, nullptr);
  if (auto get = ServerWrk().find(1); get != ServerWrk().end() && get->second.p50_us > 0) {
    state.counters["of_getplanoper"] = r.p50_us / get->second.p50_us;
  }
  TeamPlanWrk() = r;
  TeamPlanAnswer() = answer;
}

// A call about one process of that team plan (its first row's), on one connection,
// beside GetPlanEquip's of the same run ("of_getplanequip"; goal: at most 2).
void WrkOneProcess(benchmark::State& state, const char* method) {
  World& w = World::Get();
  const std::string& plan = TeamPlanAnswer();
  const size_t at = plan.find("\"rows\":[[\"");
  if (!HaveWrk() || at == std::string::npos) {
    state.SkipWithError(HaveWrk() ? "no team plan measured before" : "wrk not installed");
    for (auto _ : state) {
    }
    return;
  }
  const size_t from = at + 10;
  const std::string process = plan.substr(from, plan.find('"', from) - from);
  const std::string request =
      Post(std::string(R"({"jsonrpc":"2.0","id":1,"method":")") + method +
           R"(","params":["0000000001","2024-03-01T00:00:00",")" + process + R"("]})");
  const std::string answer = RoundTrip(w.server_port, request);
  if (answer.find("\"status\":\"ok\"") == std::string::npos) {
    state.SkipWithError("the call failed");
    for (auto _ : state) {
    }
    return;
  }
  WrkResult r;
  for (auto _ : state) {
    r = RunWrk({w.server_port}, 1, WrkScript(w.dir, method, PlainBody(request)), w.dir);
  }
  if (RoundTrip(w.server_port, request) != answer) state.SkipWithError("the answer changed");
  ReportWrk(state, r, nullptr);
  if (TeamPlanWrk().p50_us > 0) state.counters["of_getplanequip"] = r.p50_us / TeamPlanWrk().p50_us;
}

void BM_Wrk_GetPlanProcOper_Server(benchmark::State& state) {
  WrkOneProcess(state, "GetPlanProcOper");
}
void BM_Wrk_GetTendPlanEquip_Server(benchmark::State& state) {
  WrkOneProcess(state, "GetTendPlanEquip");
}

// What absences cost the operator list and the team plan: the median round trip of
// GetTempPlanOper and GetPlanEquip of the demo's largest team on one keep-alive
// connection, without any absence (the reference: the calls as they always were) and
// with a year of absences for every demo operator (a day off and three part-days of
// training a month, a fortnight's vacation, one ahead) and dated schedules for one in
// ten, in rounds taken in turn; the absences are removed again after each round. With
// PLANNER_REFERENCE_SERVER naming another build's planner-server (the release before
// absences), the same calls on its own demo database, made the same way, in the same
// rounds ("of_reference": this server without absences against it).
class ReferenceServer {
 public:
  explicit ReferenceServer(const World& w) {
    const char* binary = std::getenv("PLANNER_REFERENCE_SERVER");
    if (!binary || !*binary) return;
    const std::string url = "sqlite:" + (w.dir / "reference.db").string();
    if (Wait(Spawn({binary, "--db", url, "--today", kToday, "--demo-data"},
                   w.dir / "reference-demo.log")) != 0) {
      throw std::runtime_error("the reference server's demo data failed");
    }
    {
      // The rows the world adds to the demo data, so that both teams are the same.
      auto db = platform::Database::Open(url);
      db->Execute("INSERT INTO PROCESSO VALUES ('P105', '0105', 'Carga', 2)");
      db->Execute("INSERT INTO PROCESSO VALUES ('PB01', '010501', 'Carga', 3)");
      for (int i = 0; i <= kWriters; ++i) {
        const std::string op = "BW" + std::to_string(100 + i);
        db->Execute("INSERT INTO OPERADOR VALUES (:O, 'Carga', '0000000001', 8)", {{"O", op}});
        db->Execute("INSERT INTO PLANOPER VALUES (:O, :M, 'PB01', '0000000001', 10)",
                    {{"O", op}, {"M", platform::FromIsoText(kMonth)}});
      }
    }
    const fs::path port_file = w.dir / "reference.port";
    std::vector<std::string> args = {binary,        "--db",        url,
                                     "--today",     kToday,        "--listen",
                                     "127.0.0.1:0", "--port-file", port_file.string()};
    for (std::string& a : ThreadsOption()) args.push_back(std::move(a));
    pid_ = Spawn(args, w.dir / "reference.log");
    for (int i = 0; i < 3000 && !fs::exists(port_file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream(port_file) >> port_;
    if (!port_) throw std::runtime_error("the reference planner-server did not start");
  }
  ~ReferenceServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      Wait(pid_);
    }
  }
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

void BM_Absences_TeamReads(benchmark::State& state) {
  World& w = World::Get();
  const ReferenceServer reference(w);
  auto db = platform::Database::Open(w.db_url);
  std::vector<std::string> operators;
  db->Query("SELECT CDOPERADOR FROM OPERADOR", {},
            [&](const platform::SqlRow& r) { operators.push_back(r.Text(0)); });
  const auto fill = [&] {
    platform::SqlTransaction tx(*db, platform::SqlLock::Immediate);
    for (size_t i = 0; i < operators.size(); ++i) {
      const platform::SqlParams op{{"O", operators[i]}};
      for (int m = 0; m < 12; ++m) {
        const int y = m < 3 ? 2024 : 2023, mon = (3 - m + 11) % 12 + 1;
        char first[16], last[16], t1[16], t2[16];
        std::snprintf(first, sizeof first, "%04d-%02d-10", y, mon);
        std::snprintf(last, sizeof last, "%04d-%02d-11", y, mon);
        std::snprintf(t1, sizeof t1, "%04d-%02d-20", y, mon);
        std::snprintf(t2, sizeof t2, "%04d-%02d-22", y, mon);
        db->Execute("INSERT INTO AUSENCIA VALUES (:O, :I, :F, 'folga', NULL)",
                    {{"O", operators[i]}, {"I", first}, {"F", last}});
        db->Execute("INSERT INTO AUSENCIA VALUES (:O, :I, :F, 'treinamento', 2)",
                    {{"O", operators[i]}, {"I", t1}, {"F", t2}});
      }
      db->Execute("INSERT INTO AUSENCIA VALUES (:O, '2024-03-25', '2024-04-05', 'ferias', NULL)",
                  op);
      db->Execute("INSERT INTO AUSENCIA VALUES (:O, '2024-04-15', '2024-04-19', 'ferias', NULL)",
                  op);
      if (i % 10 == 0) db->Execute("INSERT INTO JORNADAOPER VALUES (:O, '2024-01-01', 6)", op);
    }
    tx.Commit();
  };
  const auto empty = [&] {
    db->Execute("DELETE FROM AUSENCIA");
    db->Execute("DELETE FROM JORNADAOPER");
  };
  const std::string requests[] = {
      Post(
          R"({"jsonrpc":"2.0","id":1,"method":"GetTempPlanOper","params":["0000000001","2024-03-01T00:00:00"]})"),
      Post(
          R"({"jsonrpc":"2.0","id":1,"method":"GetPlanEquip","params":["0000000001","2024-03-01T00:00:00"]})")};
  constexpr int kCalls = 300, kRounds = 5;
  // One call's round trip in microseconds.
  const auto call_us = [](testsupport::RawConnection& c, const std::string& request) {
    const auto t0 = Clock::now();
    const std::string body = RoundTrip(c, request);
    if (body.find("\"status\":\"ok\"") == std::string::npos) {
      throw std::runtime_error("refused: " + body.substr(0, 200));
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  };
  // The median of each of `connections` over calls made in turn on all of them, so
  // that the machine's load falls on each alike.
  const auto medians = [&](std::vector<testsupport::RawConnection*> connections,
                           const std::string& request) {
    std::vector<std::vector<double>> us(connections.size());
    for (int i = 0; i < kCalls + 20; ++i) {
      for (size_t k = 0; k < connections.size(); ++k) {
        const double took = call_us(*connections[k], request);
        if (i >= 20) us[k].push_back(took);
      }
    }
    std::vector<double> out;
    for (std::vector<double>& v : us) {
      std::sort(v.begin(), v.end());
      out.push_back(v[v.size() / 2]);
    }
    return out;
  };
  std::vector<double> t[2][3];  // [method][without, with absences, the reference server]
  empty();
  for (auto _ : state) {
    testsupport::RawConnection c(w.server_port, kReadTimeout);
    std::optional<testsupport::RawConnection> r;
    if (reference.port()) r.emplace(reference.port(), kReadTimeout);
    std::vector<testsupport::RawConnection*> both = {&c};
    if (r) both.push_back(&*r);
    for (int round = 0; round < kRounds; ++round) {
      for (int m = 0; m < 2; ++m) {
        const std::vector<double> without = medians(both, requests[m]);
        t[m][0].push_back(without[0]);
        if (r) t[m][2].push_back(without[1]);
      }
      fill();
      for (int m = 0; m < 2; ++m) {
        const std::vector<double> with = medians(both, requests[m]);
        t[m][1].push_back(with[0]);
      }
      empty();
    }
  }
  const auto med = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const char* names[] = {"tempplanoper", "planequip"};
  for (int m = 0; m < 2; ++m) {
    const double ref = med(t[m][0]), with = med(t[m][1]);
    state.counters[std::string(names[m]) + "_ref_us"] = ref;
    state.counters[std::string(names[m]) + "_us"] = with;
    state.counters[std::string(names[m]) + "_of_ref"] = ref > 0 ? with / ref : 0;
    if (!t[m][2].empty()) {
      const double before = med(t[m][2]);
      state.counters[std::string(names[m]) + "_reference_us"] = before;
      state.counters[std::string(names[m]) + "_of_reference"] = before > 0 ? ref / before : 0;
    }
  }
}

// Untimed writes before each SetPlanOper measurement, server or bare: enough for the
// write-ahead log to go round its cycle (checkpoint, restart) and reach its steady
// size, so that neither figure includes growing the log's file (which makes a sync
// slower) or depends on how far the other measurement left it.
constexpr int kWalWarmUp = 2500;

// The transaction SetPlanOper runs for one update, written directly against SOCI with
// prepared statements kept across calls: the floor the server is measured against.
class BareWriter {
 public:
  explicit BareWriter(const std::string& db_url) : s_(*soci::factory_sqlite3(), db_url.substr(7)) {
    s_ << "PRAGMA busy_timeout = 10000";
    s_ << "PRAGMA journal_mode = WAL";
    s_ << "PRAGMA synchronous = FULL";
    s_ << "PRAGMA foreign_keys = ON";
    lock_op_.emplace((s_.prepare << "SELECT CDOPERADOR FROM OPERADOR WHERE CDOPERADOR = :O",
                      soci::use(op_), soci::into(found_)));
    holiday_.emplace((s_.prepare << "SELECT DTFERIADO FROM FERIADO WHERE DTFERIADO = :D",
                      soci::use(today_), soci::into(found_)));
    team_.emplace((s_.prepare << "SELECT CDEQUIPETRAB FROM EQUIPETRAB WHERE CDEQUIPETRAB = :T",
                   soci::use(team_in_), soci::into(found_)));
    level_.emplace(
        (s_.prepare << "SELECT CDNVPROCESSO, (SELECT MAX(CDNVPROCESSO) FROM PROCESSO) FROM "
                       "PROCESSO WHERE CDPROCESSO = :P",
         soci::use(process_), soci::into(level_value_), soci::into(deepest_)));
    stored_.emplace((s_.prepare << "SELECT CDEQUIPETRAB, VRPERCTEMPOEST FROM PLANOPER WHERE "
                                   "CDOPERADOR = :O AND DTPLAMESEQUIPE = :M AND CDPROCESSO = :P",
                     soci::use(op_), soci::use(month_), soci::use(process_), soci::into(team_out_),
                     soci::into(pct_)));
    // The server's statement for an update that keeps its key and team, word for word,
    // so both write the same pages with the same durability (WAL, synchronous=FULL, one
    // sync a commit) into the same file, its triggers included.
    update_.emplace((s_.prepare << "UPDATE PLANOPER SET VRPERCTEMPOEST = :V WHERE CDOPERADOR = "
                                   ":O AND DTPLAMESEQUIPE = :M AND CDPROCESSO = :P",
                     soci::use(new_value_), soci::use(op_), soci::use(month_),
                     soci::use(process_)));
    sum_.emplace((s_.prepare << "SELECT VRPERCTEMPOEST FROM PLANOPER WHERE CDOPERADOR = :O AND "
                                "DTPLAMESEQUIPE = :M",
                  soci::use(op_), soci::use(month_), soci::into(pct_)));
    // The plan history's row of the change, as the server writes it in the same
    // transaction (server/plan_history.cpp).
    history_.emplace(
        (s_.prepare << "INSERT INTO PLANHIST (CDEQUIPETRAB, DTPLAMESEQUIPE, CDOPERADOR, "
                       "CDPROCESSO, TPALTERACAO, VRPERCANTES, VRPERCDEPOIS, CDLOGIN, DSORIGEM, "
                       "DSMOMENTO, NMOPERADOR, NMPROCESSO, CDARVPROCESS) VALUES (:T, :M, :OP, "
                       ":P, :K, :B, :A, :W, :F, :S, "
                       "(SELECT NMOPERADOR FROM OPERADOR WHERE CDOPERADOR = :OPN), "
                       "(SELECT NMPROCESSO FROM PROCESSO WHERE CDPROCESSO = :PN), "
                       "(SELECT CDARVPROCESS FROM PROCESSO WHERE CDPROCESSO = :PA))",
         soci::use(team_in_), soci::use(month_), soci::use(op_), soci::use(process_),
         soci::use(kind_), soci::use(old_value_), soci::use(new_value_), soci::use(login_),
         soci::use(origin_), soci::use(moment_), soci::use(op_), soci::use(process_),
         soci::use(process_)));
  }

  // One accepted change; false when the stored row was not the one expected. Without
  // `commit` it is rolled back instead, and the row keeps its value.
  bool Write(bool commit = true) {
    s_ << "BEGIN IMMEDIATE";
    lock_op_->execute(true);
    holiday_->execute(true);
    team_->execute(true);
    level_->execute(true);
    stored_->execute(true);
    const bool as_expected = pct_ == old_value_;
    update_->execute(true);
    history_->execute(true);
    sum_->execute();
    double total = 0;
    while (sum_->fetch()) total += std::nearbyint(pct_);
    benchmark::DoNotOptimize(total);
    s_ << (commit ? "COMMIT" : "ROLLBACK");
    // A query stopped at its row keeps its read snapshot, on which the next BEGIN
    // IMMEDIATE fails once the server has written in between; the server's own
    // statements are reset after each use too.
    for (auto* st : {&lock_op_, &holiday_, &team_, &level_, &stored_, &sum_}) {
      auto* backend = static_cast<soci::sqlite3_statement_backend*>((*st)->get_backend());
      if (backend && backend->stmt_) sqlite_api::sqlite3_reset(backend->stmt_);
    }
    if (commit) std::swap(old_value_, new_value_);
    return as_expected;
  }

  // `n` writes, each timed.
  LoadResult Run(int n) {
    LoadResult r;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
      const auto t0 = Clock::now();
      if (!Write()) ++r.errors;
      r.latencies_us.push_back(
          std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(r.latencies_us.begin(), r.latencies_us.end());
    return r;
  }

 private:
  soci::session s_;
  std::string op_ = "BW" + std::to_string(100 + kWriters), found_, team_out_, process_ = "PB01",
              team_in_ = "0000000001", month_ = kMonth, today_ = kToday;
  std::string kind_ = "change", login_ = "local", origin_ = "127.0.0.1",
              moment_ = "2024-03-15 10:00:00-03:00";
  double old_value_ = 10, new_value_ = 11, pct_ = 0;
  int level_value_ = 0, deepest_ = 0;
  std::optional<soci::statement> lock_op_, holiday_, team_, level_, stored_, update_, history_,
      sum_;
};

// The processor time all threads of process `pid` have had so far, in seconds: the
// scheduler's own count, exact where /proc/PID/stat counts clock ticks.
double ProcessCpuSeconds(pid_t pid) {
  double ns = 0;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream stat(task.path() / "schedstat");
    double on_cpu = 0;
    if (stat >> on_cpu) ns += on_cpu;
  }
  return ns * 1e-9;
}

// Rounds of the server's and the bare loop's writes taken in turn, so that both meet
// the same disk: its sync time moves by a third from one minute to the next.
constexpr int kWriteRounds = 5;
constexpr int kWritesPerRound = 300;

void BM_SetPlanOper_Server(benchmark::State& state) {
  World& w = World::Get();
  const int conns = static_cast<int>(state.range(0));
  // Each connection flips its own row between 10 and 11; every update must pass.
  std::vector<double> value(kWriters, 10);
  const auto load = [&](int per_connection) {
    return RunLoad(
        w.server_port, conns, per_connection,
        [&](int t, int) {
          const double next = value[static_cast<size_t>(t)] == 10 ? 11 : 10;
          return Post(w.SetBody(t, value[static_cast<size_t>(t)], next));
        },
        [&](int t, int, const std::string& body) {
          value[static_cast<size_t>(t)] = value[static_cast<size_t>(t)] == 10 ? 11 : 10;
          return body.find("\"status\":\"ok\"") != std::string::npos;
        });
  };
  if (load(kWalWarmUp / conns).errors) state.SkipWithError("a warm-up write failed");
  if (conns > 1) {
    LoadResult r;
    for (auto _ : state) r = load(100);
    Report(state, r);
    return;
  }
  // One connection: beside the bare loop on the same file, round by round.
  BareWriter bare(w.db_url);
  if (bare.Run(kWalWarmUp).errors) state.SkipWithError("a bare warm-up write failed");
  const auto add = [](LoadResult& to, const LoadResult& from) {
    to.seconds += from.seconds;
    to.errors += from.errors;
    to.latencies_us.insert(to.latencies_us.end(), from.latencies_us.begin(),
                           from.latencies_us.end());
  };
  LoadResult server, floor;
  double server_cpu = 0;
  for (auto _ : state) {
    for (int round = 0; round < kWriteRounds; ++round) {
      const double cpu_before = ProcessCpuSeconds(w.server_pid());
      add(server, load(kWritesPerRound));
      server_cpu += ProcessCpuSeconds(w.server_pid()) - cpu_before;
      add(floor, bare.Run(kWritesPerRound));
    }
  }
  // The server's own processor time a write (its threads on a processor, the disk's
  // waits not counted): what a cut of its work shows as beside the disk's noise.
  state.counters["server_cpu_us"] =
      server_cpu * 1e6 / static_cast<double>(server.latencies_us.size());
  std::sort(server.latencies_us.begin(), server.latencies_us.end());
  std::sort(floor.latencies_us.begin(), floor.latencies_us.end());
  Report(state, server);
  const double bare_rate = static_cast<double>(floor.latencies_us.size()) / floor.seconds;
  state.counters["bare_req_per_s"] = bare_rate;
  state.counters["bare_p50_us"] = floor.latencies_us[floor.latencies_us.size() / 2];
  state.counters["of_bare"] = state.counters["req_per_s"] / bare_rate;
  // What a server whose whole cost beyond the bare transaction were nginx's round trip
  // would reach: the ceiling of of_bare on this machine.
  if (NginxRoundTripUs() > 0) {
    const double bare_us = 1e6 / bare_rate;
    state.counters["of_bare_ceiling"] = bare_us / (bare_us + NginxRoundTripUs());
  }
  if (floor.errors) state.SkipWithError("a bare write found another row");
}

// The write's statements alone, each transaction rolled back instead of committed: the
// processor's time a write spends in its statements, free of the disk's. Arg 0: the bare
// loop's (SOCI, statements kept across calls); arg 1: the server's own checks and
// statements through the data layer (PlanApplier and PlanHistory, as
// PlanningService::ApplyChanges runs them), on the same file and row.
void BM_SetPlanOper_Statements(benchmark::State& state) {
  World& w = World::Get();
  if (state.range(0) == 0) {
    BareWriter bare(w.db_url);
    for (auto _ : state) {
      if (!bare.Write(false)) state.SkipWithError("the bare write found another row");
    }
    return;
  }
  const std::string body = World::SetBody(kWriters, 10, 11);
  const size_t from = body.find("\"params\":[") + 10;
  const platform::ChangePacket delta =
      platform::DecodeChangePacket(std::string_view(body).substr(from, body.size() - 2 - from));
  auto db = platform::Database::Open(w.db_url);
  const platform::TDateTime today = platform::FromIsoText(kToday);
  server::Caller caller;
  caller.address = "127.0.0.1";
  for (auto _ : state) {
    platform::SqlTransaction tx(*db, platform::SqlLock::Immediate);
    server::PlanHistory history(*db, caller,
                                server::HistoryMoment(std::chrono::system_clock::now()));
    server::PlanApplier applier(*db, today, history);
    applier.Prepare(delta);
    delta.Accept(applier);
    applier.Finish();
  }  // rolled back
}

// ---- scale-out: several servers over one PostgreSQL database --------------------------

constexpr int kInstances = 4;
constexpr int kScaleWriters = 128;

// The demo data in a scratch PostgreSQL schema (PLANNER_TEST_PG_URL, as under
// scripts/with-postgres) and kInstances servers of 4 threads over it, each on a port
// of its own.
class PgWorld {
 public:
  static PgWorld* Get() {
    if (!testsupport::ScratchDatabase::Available(platform::SqlDialect::PostgreSQL)) {
      return nullptr;
    }
    static PgWorld w;
    return &w;
  }
  std::vector<uint16_t> ports;
  std::string url;  // of the scratch schema the servers use
  // With PLANNER_REFERENCE_SERVER: that build's server of 4 threads over the same data.
  uint16_t reference_port = 0;
  std::string get_request, get_answer;
  fs::path dir;
  // The writer rows' current percentages, per writer (10 or 11).
  std::vector<double> values = std::vector<double>(kScaleWriters, 10);

  ~PgWorld() {
    for (pid_t pid : pids_) {
      kill(pid, SIGTERM);
      Wait(pid);
    }
    fs::remove_all(dir);
  }

 private:
  PgWorld() : scratch_(platform::SqlDialect::PostgreSQL, "scaleout") {
    dir = fs::temp_directory_path() / ("planner-scaleout-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    url = scratch_.Url();
    if (Wait(Spawn({PLANNER_SERVER_PATH, "--db", url, "--today", kToday, "--demo-data"},
                   dir / "demo.log")) != 0) {
      throw std::runtime_error("demo data failed");
    }
    {
      auto db = scratch_.Connect();
      db->Execute("INSERT INTO PROCESSO VALUES ('P105', '0105', 'Carga', 2)");
      db->Execute("INSERT INTO PROCESSO VALUES ('PB01', '010501', 'Carga', 3)");
      for (int w = 0; w < kScaleWriters; ++w) {
        const std::string op = "BW" + std::to_string(100 + w);
        db->Execute("INSERT INTO OPERADOR VALUES (:O, 'Carga', '0000000001', 8)", {{"O", op}});
        db->Execute("INSERT INTO PLANOPER VALUES (:O, :M, 'PB01', '0000000001', 10)",
                    {{"O", op}, {"M", platform::FromIsoText(kMonth)}});
      }
      db->Execute("ANALYZE");
    }
    const auto start = [&](const std::string& binary, const std::string& name) {
      const fs::path port_file = dir / ("port-" + name);
      pids_.push_back(Spawn({binary, "--db", url, "--today", kToday, "--listen", "127.0.0.1:0",
                             "--port-file", port_file.string(), "--threads", "4"},
                            dir / ("server-" + name + ".log")));
      for (int k = 0; k < 3000 && !fs::exists(port_file); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      uint16_t port = 0;
      std::ifstream(port_file) >> port;
      if (!port) throw std::runtime_error("planner-server did not start over PostgreSQL");
      return port;
    };
    for (int i = 0; i < kInstances; ++i)
      ports.push_back(start(PLANNER_SERVER_PATH, std::to_string(i)));
    if (const char* binary = std::getenv("PLANNER_REFERENCE_SERVER"); binary && *binary) {
      reference_port = start(binary, "reference");
    }
    get_request = Post(
        R"({"jsonrpc":"2.0","id":1,"method":"GetPlanOper","params":["OP0001","2024-03-01T00:00:00"]})");
    get_answer = RoundTrip(ports[0], get_request);
  }

  testsupport::ScratchDatabase scratch_;
  std::vector<pid_t> pids_;
};

void SkipWithoutPg(benchmark::State& state) {
  state.SkipWithError("PLANNER_TEST_PG_URL not set (run under scripts/with-postgres)");
  for (auto _ : state) {
  }
}

// GetPlanOper with wrk: range(0) instances, range(1) connections spread evenly.
void BM_ScaleOut_GetPlanOper(benchmark::State& state) {
  PgWorld* w = PgWorld::Get();
  if (!w) return SkipWithoutPg(state);
  if (!HaveWrk()) {
    state.SkipWithError("wrk not installed (apt-get install wrk)");
    for (auto _ : state) {
    }
    return;
  }
  const std::vector<uint16_t> ports(w->ports.begin(), w->ports.begin() + state.range(0));
  WrkResult r;
  for (auto _ : state) {
    r = RunWrk(ports, static_cast<int>(state.range(1)),
               WrkScript(w->dir, "get", PlainBody(w->get_request)), w->dir);
  }
  for (uint16_t port : ports) {
    if (RoundTrip(port, w->get_request) != w->get_answer) state.SkipWithError("answers differ");
  }
  ReportWrk(state, r, nullptr);
}

// SetPlanOper, each connection updating a row of an operator of its own (so no two
// wait for one another), spread over range(0) instances; range(1) connections.
void BM_ScaleOut_SetPlanOper(benchmark::State& state) {
  PgWorld* w = PgWorld::Get();
  if (!w) return SkipWithoutPg(state);
  const std::vector<uint16_t> ports(w->ports.begin(), w->ports.begin() + state.range(0));
  const int conns = static_cast<int>(state.range(1));
  LoadResult r;
  for (auto _ : state) {
    r = RunLoad(
        ports, conns, 50,
        [&](int t, int) {
          const double v = w->values[static_cast<size_t>(t)];
          return Post(World::SetBody(t, v, v == 10 ? 11 : 10));
        },
        [&](int t, int, const std::string& body) {
          double& v = w->values[static_cast<size_t>(t)];
          v = v == 10 ? 11 : 10;
          return body.find("\"status\":\"ok\"") != std::string::npos;
        });
  }
  Report(state, r);
}

// What a GetPlanOper read costs PostgreSQL itself: the statements the server sends for
// it (the accounts probe and the read, prepared, in one pipeline with one sync) from a
// bare libpq client on one connection to the same database, in a tight loop.
constexpr const char* kAccountsProbe = "SELECT 1 FROM CONTA LIMIT 1";  // server/accounts.cpp

class BarePgRead {
 public:
  explicit BarePgRead(const std::string& url)
      : conn_(PQconnectdb(platform::ParseDatabaseUrl(url).conninfo.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_));
    const platform::PositionalSql read =
        platform::ToPositional(server::statements::kPlanOper, true);
    for (const auto& [name, text, count] :
         {std::tuple{"bare_probe", std::string(kAccountsProbe), 0},
          std::tuple{"bare_read", read.text, static_cast<int>(read.names.size())}}) {
      PGresult* r = PQprepare(conn_, name, text.c_str(), count, nullptr);
      const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      if (!ok) throw std::runtime_error(PQerrorMessage(conn_));
    }
    for (const std::string& name : read.names) {
      values_.push_back(name == "OP" ? "OP0001" : kMonth);
    }
  }
  ~BarePgRead() { PQfinish(conn_); }
  BarePgRead(const BarePgRead&) = delete;
  BarePgRead& operator=(const BarePgRead&) = delete;

  // The p50 in microseconds of `reads` round trips; negative when one failed.
  double Run(int reads) {
    std::vector<double> us;
    us.reserve(static_cast<size_t>(reads));
    for (int i = 0; i < reads; ++i) {
      const auto t0 = Clock::now();
      if (!Once()) return -1;
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::nth_element(us.begin(), us.begin() + reads / 2, us.end());
    return us[static_cast<size_t>(reads / 2)];
  }

 private:
  bool Once() {
    if (PQenterPipelineMode(conn_) != 1) return false;
    std::vector<const char*> values;
    for (const std::string& v : values_) values.push_back(v.c_str());
    bool ok = PQsendQueryPrepared(conn_, "bare_probe", 0, nullptr, nullptr, nullptr, 0) == 1 &&
              PQsendQueryPrepared(conn_, "bare_read", static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0) == 1 &&
              PQpipelineSync(conn_) == 1;
    int tuples = 0;
    while (ok) {
      PGresult* r = PQgetResult(conn_);
      if (!r) {  // the end of one statement's results
        if (PQstatus(conn_) == CONNECTION_BAD) ok = false;
        continue;
      }
      const ExecStatusType status = PQresultStatus(r);
      if (status == PGRES_TUPLES_OK) ++tuples;
      PQclear(r);
      if (status == PGRES_PIPELINE_SYNC) break;
      if (status != PGRES_TUPLES_OK) ok = false;
    }
    return PQexitPipelineMode(conn_) == 1 && ok && tuples == 2;
  }

  PGconn* conn_;
  std::vector<std::string> values_;
};

// GetPlanOper on one connection with wrk: this server over PostgreSQL (4 threads) and
// over SQLite, in rounds taken in turn, so both meet the same load; with
// PLANNER_REFERENCE_SERVER, that build's servers over the same two databases in the same
// rounds. "of_sqlite" is PostgreSQL's p50 over SQLite's. Each round also times the bare
// libpq read (BarePgRead): a server whose whole cost beyond its SQLite call were that
// round trip would answer in SQLite's p50 plus it, the ceiling ("ceiling_of_sqlite").
void BM_Wrk_GetPlanOper_PgAgainstSqlite(benchmark::State& state) {
  PgWorld* pg = PgWorld::Get();
  if (!pg) return SkipWithoutPg(state);
  if (!HaveWrk()) {
    state.SkipWithError("wrk not installed (apt-get install wrk)");
    for (auto _ : state) {
    }
    return;
  }
  World& w = World::Get();
  const ReferenceServer reference(w);
  const fs::path script = WrkScript(w.dir, "get", PlainBody(w.get_request));
  BarePgRead bare(pg->url);
  std::vector<WrkResult> sqlite, postgres, ref_sqlite, ref_postgres;
  std::vector<double> bare_p50;
  for (auto _ : state) {
    for (int round = 0; round < kSideBySideRounds; ++round) {
      sqlite.push_back(RunWrk({w.server_port}, 1, script, w.dir, kRoundSeconds));
      postgres.push_back(RunWrk({pg->ports[0]}, 1, script, w.dir, kRoundSeconds));
      bare_p50.push_back(bare.Run(kBareReadsPerRound));
      if (reference.port() && pg->reference_port) {
        ref_sqlite.push_back(RunWrk({reference.port()}, 1, script, w.dir, kRoundSeconds));
        ref_postgres.push_back(RunWrk({pg->reference_port}, 1, script, w.dir, kRoundSeconds));
      }
    }
  }
  if (RoundTrip(pg->ports[0], pg->get_request) != pg->get_answer) {
    state.SkipWithError("the answer changed");
  }
  const WrkResult s = Median(sqlite), p = Median(postgres);
  state.counters["sqlite_p50_us"] = s.p50_us;
  state.counters["pg_p50_us"] = p.p50_us;
  state.counters["pg_req_per_s"] = p.req_per_s;
  state.counters["errors"] = s.errors + p.errors;
  if (s.p50_us > 0) state.counters["of_sqlite"] = p.p50_us / s.p50_us;
  std::sort(bare_p50.begin(), bare_p50.end());
  const double bare_us = bare_p50[bare_p50.size() / 2];
  if (bare_p50.front() < 0) state.SkipWithError("a bare read failed");
  state.counters["bare_pg_p50_us"] = bare_us;
  if (s.p50_us > 0) state.counters["ceiling_of_sqlite"] = (s.p50_us + bare_us) / s.p50_us;
  if (!ref_sqlite.empty()) {
    const WrkResult rs = Median(ref_sqlite), rp = Median(ref_postgres);
    state.counters["reference_sqlite_p50_us"] = rs.p50_us;
    state.counters["reference_pg_p50_us"] = rp.p50_us;
    if (rs.p50_us > 0) state.counters["reference_of_sqlite"] = rp.p50_us / rs.p50_us;
  }
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load_avg_1min"] = load[0];
}

BENCHMARK(BM_Wrk_GetPlanOper_Nginx)
    ->Arg(1)
    ->Arg(32)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wrk_GetPlanOper_Server)
    ->Arg(1)
    ->Arg(32)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wrk_GetPlanEquip_Server)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Absences_TeamReads)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wrk_GetPlanProcOper_Server)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wrk_GetTendPlanEquip_Server)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPlanOper_Server)
    ->Arg(1)
    ->Arg(32)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPlanOper_Nginx)
    ->Arg(1)
    ->Arg(32)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetPlanOper_Server)
    ->Arg(1)
    ->Arg(32)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetPlanOper_Statements)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Wrk_GetPlanOper_PgAgainstSqlite)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleOut_GetPlanOper)
    ->ArgsProduct({{1, 2, 4}, {32, 128}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleOut_SetPlanOper)
    ->ArgsProduct({{1, 2, 4}, {1, 32}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
