// The soak run: a million remote calls over kept-alive loopback connections to one
// planner-server, a mix of every read and of writes that always pass, with every
// connection closed and opened again now and then. The server's resident memory and
// open file descriptors after the first thousand calls are compared with their values
// at checkpoints and at the end; the goal is no growth beyond noise.
//
//   bench_soak [--calls N] [--connections N]
//
// Bounded: a fixed number of calls with a time cap, on 127.0.0.1 only.
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/e2e/e2e_world.h"

namespace {

using testsupport::json;
using Clock = std::chrono::steady_clock;

constexpr auto kTimeCap = std::chrono::minutes(20);
constexpr int kReconnectEvery = 20'000;  // calls on one connection before it is reopened

// Call `i` of connection `t`: mostly reads, one in ten a write on the connection's own
// operator (its percentage going 10 → 11 → 10), so every write is accepted.
struct Caller {
  explicit Caller(int connection) : t(connection) {}
  int t;
  const e2e::TeamSize& small = e2e::Sizes()[0];  // 10x5
  const e2e::TeamSize& mid = e2e::Sizes()[2];    // 100x5
  const e2e::TeamSize& big = e2e::Sizes()[4];    // 1000x5, one operator per connection
  json fields;
  json row;
  size_t perc = 0;
  bool raised = false;

  void Prepare(testsupport::RawConnection& c) {
    const json a = e2e::Call(c, "GetPlanOper", {big.Operator(t), e2e::kMonthIso});
    fields = a["result"]["data"]["fields"];
    row = a["result"]["data"]["rows"][0];
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i]["name"] == "VRPERCTEMPOEST") perc = i;
    }
  }

  void Make(testsupport::RawConnection& c, long i) {
    switch (i % 10) {
      case 0: {
        json next = row;
        next[perc] = raised ? 10.0 : 11.0;
        const json delta = {
            {"fields", fields},
            {"changes", json::array({{{"op", "update"}, {"old", row}, {"row", next}}})}};
        e2e::Call(c, "SetPlanOper", json::array({delta}));
        row = next;
        raised = !raised;
        return;
      }
      case 1:
        e2e::Call(c, "GetTempPlanOper", {mid.Code(), e2e::kMonthIso});
        return;
      case 2:
        e2e::Call(c, "GetPlanEquip", {small.Code(), e2e::kMonthIso});
        return;
      case 3:
        e2e::Call(c, "GetDataAtual", json::array());
        return;
      case 4:
        e2e::Call(c, "GetDiasUteis", {e2e::kMonthIso});
        return;
      case 5:
        e2e::Call(c, "GetVd_PlanOper",
                  {mid.Operator(static_cast<int>(i % 100)), e2e::kMonthIso, "010101"});
        return;
      default:
        e2e::Call(c, "GetPlanOper", {mid.Operator(static_cast<int>(i % 100)), e2e::kMonthIso});
        return;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  long calls = 1'000'000;
  int connections = 8;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--calls") == 0) {
      calls = std::atol(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--connections") == 0) {
      connections = std::atoi(argv[i + 1]);
    }
  }
  if (calls < 2000 || connections < 1 || connections > 64 || argc % 2 == 0) {
    std::cerr << "usage: bench_soak [--calls N (from 2000)] [--connections N (1 to 64)]\n";
    return 2;
  }
  try {
    e2e::World world;
    const pid_t server = world.ServerPid();
    const e2e::ProcessMemory at_start = e2e::MemoryOf(server);
    const int fds_at_start = e2e::OpenFds(server);

    const long per = calls / connections;
    const long warm = 1000 / connections;
    const long checkpoint_every = per / 10;
    std::mutex mu;
    std::vector<std::string> lines;
    std::atomic<long> done{0}, errors{0};
    e2e::ProcessMemory base;
    int base_fds = 0;
    const auto start = Clock::now();
    auto report = [&](const char* what) {
      const e2e::ProcessMemory m = e2e::MemoryOf(server);
      const int fds = e2e::OpenFds(server);
      char buf[200];
      std::snprintf(buf, sizeof buf,
                    "%-12s calls %8ld  rss %7ld KiB  peak %7ld KiB  fds %3d  %6.1f s", what,
                    done.load(), m.rss_kib, m.hwm_kib, fds,
                    std::chrono::duration<double>(Clock::now() - start).count());
      std::lock_guard lock(mu);
      std::puts(buf);
      std::fflush(stdout);
      return std::pair{m, fds};
    };
    // Every connection stops at the same points: after the warm-up and at each tenth,
    // so the server's state is read between calls of a known count.
    std::barrier sync(connections, [&]() noexcept {
      if (base_fds == 0) {
        const auto [m, fds] = report("first 1000");
        base = m;
        base_fds = fds;
      } else {
        report("checkpoint");
      }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t) {
      threads.emplace_back([&, t] {
        Caller caller(t);
        auto c =
            std::make_unique<testsupport::RawConnection>(world.Port(), std::chrono::seconds(10));
        caller.Prepare(*c);
        long on_this = 0;
        for (long i = 0; i < per; ++i) {
          if (i == warm || (i > warm && (i - warm) % checkpoint_every == 0)) sync.arrive_and_wait();
          if (Clock::now() - start > kTimeCap) {
            sync.arrive_and_drop();
            return;
          }
          if (++on_this == kReconnectEvery) {
            c = std::make_unique<testsupport::RawConnection>(world.Port(),
                                                             std::chrono::seconds(10));
            on_this = 0;
          }
          try {
            caller.Make(*c, i);
          } catch (const std::exception& e) {
            if (errors++ < 5) std::cerr << "call failed: " << e.what() << "\n";
            c = std::make_unique<testsupport::RawConnection>(world.Port(),
                                                             std::chrono::seconds(10));
          }
          ++done;
        }
        sync.arrive_and_drop();
      });
    }
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto [end, end_fds] = report("end");
    std::printf("server at start: rss %ld KiB, fds %d\n", at_start.rss_kib, fds_at_start);
    std::printf("%ld calls in %.1f s (%.0f calls/s) over %d connections, %ld failed\n", done.load(),
                seconds, static_cast<double>(done.load()) / seconds, connections, errors.load());
    std::printf(
        "growth after the first 1000 calls: rss %+ld KiB (%+.1f%%), fds %+d\n",
        end.rss_kib - base.rss_kib,
        100.0 * static_cast<double>(end.rss_kib - base.rss_kib) / static_cast<double>(base.rss_kib),
        end_fds - base_fds);
    return errors.load() == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "bench_soak: " << e.what() << "\n";
    return 1;
  }
}
