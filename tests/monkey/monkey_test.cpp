// A short run of the monkey with fixed seeds: the same sequences every time, so a
// failure here replays. The long run with other seeds is bench/e2e's monkey_long.
#include "tests/monkey/monkey.h"

#include <iostream>

#include <gtest/gtest.h>

namespace monkey {
namespace {

Options WithSeed(uint64_t seed, int steps) {
  Options o;
  o.seed = seed;
  o.steps = steps;
  o.server_executable = PLANNER_SERVER_PATH;
  o.package_path = {PLANNER_PACKAGE_DIR};
  return o;
}

TEST(MonkeyTest, RandomCommandsKeepTheInvariants) {
  int inserts = 0;
  int changes = 0;
  int reloads = 0;
  int plans = 0;
  int stops = 0;
  int round_trips = 0;
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    const Result r = monkey::Run(WithSeed(seed, 500));
    ASSERT_TRUE(r.ok) << "seed " << seed << ": " << r.failure << "\nreplay:\n" << r.scenario;
    inserts += r.inserts_started;
    changes += r.stored_changes;
    reloads += r.reloads_checked;
    plans += r.plans_checked;
    stops += r.service_stops;
    round_trips += r.round_trips;
  }
  std::cout << "inserts started " << inserts << ", stored changes " << changes
            << ", reloads compared " << reloads << ", plans checked " << plans << ", service stops "
            << stops << ", undo round trips " << round_trips << "\n";
  // A run that never reaches an insert, a stored change, a reload, a plan on screen, a
  // stopped service or an undo taken back by a redo checks little:
  // the set-up or the choice of commands has broken.
  EXPECT_GT(inserts, 0);
  EXPECT_GT(changes, 0);
  EXPECT_GT(reloads, 0);
  EXPECT_GT(plans, 0);
  EXPECT_GT(stops, 0);
  EXPECT_GT(round_trips, 0);
}

}  // namespace
}  // namespace monkey
