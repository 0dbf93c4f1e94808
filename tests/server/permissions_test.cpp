// The write permission of each role, as a table of callers against the teams a change
// log touches.
#include "server/permissions.h"

#include <gtest/gtest.h>

#include "server/sessions.h"
#include "server/sign_in_throttle.h"

namespace server {
namespace {

TEST(Permissions, RoleTeamTable) {
  const Caller open{};  // no accounts: nobody signs in
  const Caller admin{true, "chefe", Role::kAdministrator, {}, {}};
  const Caller planner{true, "ana", Role::kPlanner, {"T1", "T3"}, {}};
  const Caller reader{true, "leo", Role::kReader, {"T1"}, {}};
  using T = TeamChange;
  const struct {
    const char* what;
    // A reference, so the callers above must outlive the table.
    const Caller& caller;
    // Each change holds the row's team before and after; an empty side means an insert or a
    // delete. Both sides are checked, so a planner of T1 and T3 may move a row neither to T2 nor
    // out of it.
    std::vector<TeamChange> changes;
    // nullopt means allowed. An empty string is still a refusal, one with no team to name, so the
    // two must not be merged.
    std::optional<std::string> refused;
  } cases[] = {
      {"open insert", open, {T{{}, "T2"}}, std::nullopt},
      {"admin any team", admin, {T{"T1", "T2"}, T{{}, "T9"}}, std::nullopt},
      {"planner own team", planner, {T{{}, "T1"}, T{"T3", "T3"}, T{"T1", {}}}, std::nullopt},
      {"planner insert other", planner, {T{{}, "T2"}}, "T2"},
      {"planner moves row out", planner, {T{"T1", "T2"}}, "T2"},
      {"planner moves row in", planner, {T{"T2", "T1"}}, "T2"},
      {"planner deletes other", planner, {T{"T2", {}}}, "T2"},
      {"first refused named", planner, {T{{}, "T1"}, T{{}, "T4"}, T{{}, "T2"}}, "T4"},
      {"planner nothing", planner, {}, std::nullopt},
      {"reader own team", reader, {T{{}, "T1"}}, "T1"},
      {"reader no team named", reader, {T{}}, ""},
      {"reader nothing", reader, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RefusedTeam(c.caller, c.changes), c.refused) << c.what;
  }
  EXPECT_EQ(RefusedTeamMessage("T2"),
            "Você não tem permissão para alterar o planejamento da equipe T2");
}

TEST(Sessions, LifeAndTouch) {
  // The idle limit, then the limit on the whole life. Both are exclusive: idle for 599 s lives and
  // 600 s does not, and at age 3600 the session ends though it was used 100 s before.
  const SessionLimits limits{std::chrono::seconds(600), std::chrono::seconds(3600)};
  const struct {
    int64_t created, used, now;
    bool live, touch;
  } cases[] = {
      {0, 0, 0, true, false},       {0, 0, 59, true, false},      {0, 0, 60, true, true},
      {0, 0, 599, true, true},      {0, 0, 600, false, true},     {0, 3000, 3599, true, true},
      {0, 3500, 3600, false, true}, {0, 3590, 3595, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SessionLive(c.created, c.used, c.now, limits), c.live) << c.used << " " << c.now;
    // Touch depends on idle time alone, from 60 s on, so a session already dead at 600 still
    // reports true; liveness has to be asked separately.
    EXPECT_EQ(SessionNeedsTouch(c.used, c.now, limits), c.touch) << c.used << " " << c.now;
  }
  EXPECT_NE(NewSessionToken(), NewSessionToken());
  EXPECT_EQ(NewSessionToken().size(), 64u);
  // The hash takes no salt, unlike a password's: the same token must give the same text each time.
  EXPECT_EQ(SessionTokenHash("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SignInThrottle, WaitsGrowAndAreForgotten) {
  // Times are plain seconds passed in by the caller, so the test steps through waits without
  // sleeping.
  SignInThrottle t({.login_free_failures = 2,
                    .address_free_failures = 3,
                    .first_wait_s = 10,
                    .longest_wait_s = 35,
                    .forget_after_s = 100,
                    .max_keys = 4});
  EXPECT_EQ(t.WaitFor("ana", "a1", 0), 0);
  t.Failed("ana", "a1", 0);
  EXPECT_EQ(t.WaitFor("ana", "a1", 0), 0);
  t.Failed("ana", "a2", 0);
  // The failures came from a1 and a2, yet a3 waits: the count belongs to the login. The wait runs
  // from the last failure, 0 + 10 - 1 = 9.
  EXPECT_EQ(t.WaitFor("ana", "a3", 1), 9) << "the second failure makes the login wait";
  EXPECT_EQ(t.WaitFor("bia", "a3", 1), 0);
  t.Failed("ana", "a4", 10);
  EXPECT_EQ(t.WaitFor("ana", "a4", 10), 20) << "doubled";
  t.Failed("ana", "a4", 30);
  // Doubling again would give 40; longest_wait_s cuts it to 35.
  EXPECT_EQ(t.WaitFor("ana", "a4", 30), 35) << "bounded";
  t.Succeeded("ana");
  EXPECT_EQ(t.WaitFor("ana", "a5", 30), 0);
  // Three logins from one address make the address wait, for any login.
  for (const char* login : {"x1", "x2", "x3"}) t.Failed(login, "z", 40);
  EXPECT_EQ(t.WaitFor("zed", "z", 40), 10);
  // Quiet for the forget time: counted afresh.
  t.Failed("bia", "b", 100);
  t.Failed("bia", "c", 300);
  // The failures are 200 s apart, over the 100 s limit, so the second counts as a first.
  EXPECT_EQ(t.WaitFor("bia", "c", 300), 0);
  // More keys than the bound: new ones are still counted.
  for (int i = 0; i < 10; ++i) t.Failed("k" + std::to_string(i), "w" + std::to_string(i), 500);
  t.Failed("new", "y", 500);
  t.Failed("new", "y", 500);
  // y2 has no failures, so this wait can only come from the login's two.
  EXPECT_GT(t.WaitFor("new", "y2", 500), 0);
}

}  // namespace
}  // namespace server
