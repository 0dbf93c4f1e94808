// Writers that arrive together on SQLite share one transaction and one commit, each
// change packet in its own savepoint: a packet refused in the batch is rolled back
// alone, its writer told, and the packets after it see the rows as if it had never
// been sent.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plan_fixture.h"
#include "platform/data/packet_codec.h"
#include "server/messages.h"
#include "server/planning_service.h"
#include "unit_db.h"

namespace server {
namespace {

using server_test::json;

platform::ChangePacket InsertPacket(const std::string& op, const std::string& team,
                                    const std::string& process, double percent) {
  const json row = server_test::PlanRow("", op, process, percent, team, "2024-03-01");
  const json packet = {{"fields", server_test::PlanFields()},
                       {"changes", json::array({{{"op", "insert"}, {"row", row}}})}};
  return platform::DecodeChangePacket(packet.dump());
}

// What the writers' queue has seen, for the test to wait on.
struct QueueWatch {
  std::mutex m;
  std::condition_variable cv;
  size_t joined = 0;  // writers that joined the queue
  size_t queued = 0;  // the queue's length when the last one joined
  std::vector<size_t> batches;

  void WaitJoined(size_t n) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return joined >= n; });
  }
};

TEST(GroupCommit, RefusedPacketInABatchIsRolledBackAloneAndItsWriterTold) {
  UnitDb db;
  auto conn = platform::Database::Open(db.url());
  server_test::ExecFixture(*conn);
  DatabasePool pool(db.url(), 2);
  PlanningService service(pool, [] { return platform::EncodeDate(2024, 3, 15); });

  // The first writer is held at its batch until three more wait behind it, so those
  // three make the next batch together.
  QueueWatch watch;
  service.SetWriteBatchHooks({[&](size_t n) {
                                {
                                  std::lock_guard lock(watch.m);
                                  ++watch.joined;
                                  watch.queued = n;
                                }
                                watch.cv.notify_all();
                              },
                              [&](size_t n) {
                                std::unique_lock lock(watch.m);
                                watch.batches.push_back(n);
                                watch.cv.notify_all();
                                if (watch.batches.size() == 1)
                                  watch.cv.wait(lock, [&] { return watch.queued >= 3; });
                              }});

  // O1 has 50 % of March planned. In queue order: 30 % fits (80), 30 % more would be
  // 110 and is refused, 20 % fits only if the refused one left nothing behind.
  struct Writer {
    platform::ChangePacket packet;
    std::optional<std::string> refusal;
    std::thread thread;
  };
  std::vector<Writer> writers;
  writers.push_back({InsertPacket("O3", "T2", "P112", 10), {}, {}});  // held first
  writers.push_back({InsertPacket("O1", "T1", "P113", 30), {}, {}});
  writers.push_back({InsertPacket("O1", "T1", "P114", 30), {}, {}});
  writers.push_back({InsertPacket("O1", "T1", "P114", 20), {}, {}});
  for (size_t i = 0; i < writers.size(); ++i) {
    Writer& w = writers[i];
    w.thread = std::thread([&service, &w] {
      try {
        service.SetPlanOper(w.packet);
      } catch (const ServiceRefusal& e) {
        w.refusal = e.what();
      }
    });
    // Each joins the queue before the next starts, so the queue's order is known; the
    // first is then writing (its batch taken, the queue empty again).
    watch.WaitJoined(i + 1);
    if (i == 0) {
      std::unique_lock lock(watch.m);
      watch.cv.wait(lock, [&] { return !watch.batches.empty(); });
    }
  }
  for (Writer& w : writers) w.thread.join();

  EXPECT_EQ(watch.batches, (std::vector<size_t>{1, 3}));
  EXPECT_FALSE(writers[0].refusal);
  EXPECT_FALSE(writers[1].refusal);
  ASSERT_TRUE(writers[2].refusal);
  EXPECT_EQ(*writers[2].refusal, messages::kOverHundred);
  EXPECT_FALSE(writers[3].refusal) << *writers[3].refusal;

  std::string plan, history;
  conn->Query(
      "SELECT CDPROCESSO, VRPERCTEMPOEST FROM PLANOPER WHERE CDOPERADOR = 'O1' AND "
      "CDPROCESSO IN ('P113', 'P114') AND DTPLAMESEQUIPE >= '2024-03-01' ORDER BY CDPROCESSO",
      {}, [&](const platform::SqlRow& r) { plan += r.Text(0) + "=" + r[1].DebugText() + " "; });
  EXPECT_EQ(plan, "P113=30 P114=20 ");
  // The plan history holds the stored lines alone.
  conn->Query("SELECT CDOPERADOR, CDPROCESSO FROM PLANHIST ORDER BY NRPLANHIST", {},
              [&](const platform::SqlRow& r) { history += r.Text(0) + "/" + r.Text(1) + " "; });
  EXPECT_EQ(history, "O3/P112 O1/P113 O1/P114 ");
}

}  // namespace
}  // namespace server
