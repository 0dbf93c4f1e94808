// The screen end to end: the headless host drives the real package against a real
// planner-server on loopback, over a generated database with one team per size (10,
// 100 and 1,000 operators; plans of 5 and 50 rows). Four steps a planner takes:
//
//   team_load      leaving the filter panel for the operator list: the team code's
//                  check and GetTempPlanOper, GetPlanOper (first operator), GetPlanEquip
//   next_operator  one row down the operator list: GetPlanOper
//   post           a plan line's percentage changed and saved: SetPlanOper, then the
//                  reload GetPlanOper, GetPlanEquip
//   delete         the first plan line deleted: SetPlanOper, GetPlanOper, GetPlanEquip
//   apply_many     one line of the first operator applied to every other operator of
//                  the team (teams of 5-row plans, where a process is free for all):
//                  GetPlanEquipOper, one SetPlanOper per operator, then the reload
//                  GetPlanOper, GetPlanEquip
//
// Each step runs beside the same remote calls made bare by a minimal client (one
// kept-alive connection, request written, answer parsed), in the same run, and the
// table at the end gives the screen's time over the bare time. A step whose remote
// calls differ from the bare list fails instead of being measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/e2e/e2e_world.h"
#include "platform/net/call_trace.h"

namespace {

using e2e::TeamSize;
using testsupport::json;
using Clock = std::chrono::steady_clock;

const char* const kTeamLoadCalls[] = {"GetTempPlanOper", "GetPlanOper", "GetPlanEquip"};
const char* const kNextCalls[] = {"GetPlanOper"};
const char* const kSaveCalls[] = {"SetPlanOper", "GetPlanOper", "GetPlanEquip"};

class Env {
 public:
  static Env& Get() {
    static Env env;
    return env;
  }

  e2e::World world;
  std::unique_ptr<host::ScenarioRunner> runner = e2e::MakeRunner(world);
  testsupport::RawConnection bare{world.Port()};
  std::vector<std::string> calls;
  double seconds_in_calls = 0;  // inside the client's blocking calls: wire and server
  // Mean seconds per step of every run, by "step size" and side.
  std::map<std::string, std::map<std::string, std::vector<double>>> results;

  // The operator list of `s` loaded, its first operator's plan shown.
  void ShowTeam(const TeamSize& s) {
    std::vector<std::string> lines = {"focus edtCdEquip"};
    for (int i = 0; i < 10; ++i) lines.push_back("key Backspace");
    lines.push_back("type \"" + s.Typed() + "\"");
    lines.push_back("focus dbgTempPlanOper");
    e2e::RunOrThrow(*runner, e2e::Commands(lines));
    e2e::ExpectQuiet(*runner);
    list_row_ = 0;
  }

  int list_row_ = 0;

 private:
  Env() {
    platform::SetCallObserver([this](const std::string& m) { calls.push_back(m); });
    platform::SetCallRunner([this](const std::function<void()>& work) {
      const auto t0 = Clock::now();
      work();
      seconds_in_calls += std::chrono::duration<double>(Clock::now() - t0).count();
    });
    e2e::RunOrThrow(*runner, e2e::Commands({"open"}));
    e2e::ExpectQuiet(*runner);
  }
};

template <size_t N>
bool Same(const std::vector<std::string>& made, const char* const (&want)[N]) {
  if (made.size() != N) return false;
  for (size_t i = 0; i < N; ++i) {
    if (made[i] != want[i]) return false;
  }
  return true;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& m : v) s += (s.empty() ? "" : ",") + m;
  return s;
}

// The first row of `op`'s plan as the service sends it, with the packet's fields.
struct PlanLine {
  json fields;
  json row;
};
PlanLine FirstLine(testsupport::RawConnection& c, const std::string& op) {
  const json a = e2e::Call(c, "GetPlanOper", {op, e2e::kMonthIso});
  const json& data = a["result"]["data"];
  return {data["fields"], data["rows"][0]};
}
size_t Column(const json& fields, const char* name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i]["name"] == name) return i;
  }
  throw std::runtime_error(std::string("no column ") + name);
}

void Record(benchmark::State& state, const std::string& step, const TeamSize& s, const char* side,
            double seconds) {
  Env& env = Env::Get();
  const double n = static_cast<double>(state.iterations());
  env.results[step + " " + s.Name()][side].push_back(seconds / n);
  state.counters["ms"] = seconds / n * 1e3;
  if (std::string(side) == "screen") {
    // The part of the step spent inside the client's calls (request out, answer in,
    // the server's work); the rest is the screen's own, decoding included.
    env.results[step + " " + s.Name()]["in_calls"].push_back(env.seconds_in_calls / n);
    state.counters["in_calls_ms"] = env.seconds_in_calls / n * 1e3;
  }
}

void Reinsert(const TeamSize& s, const std::string& op, const std::string& process) {
  Env::Get().world.Db().Execute("INSERT INTO PLANOPER VALUES (:O, :M, :P, :T, :V)",
                                {{"O", op},
                                 {"M", platform::FromIsoText(e2e::kMonth)},
                                 {"P", process},
                                 {"T", s.Code()},
                                 {"V", s.rows == 5 ? 10.0 : 1.0}});
}

// ---- the screen ----

void ScreenTeamLoad(benchmark::State& state, TeamSize s) {
  Env& env = Env::Get();
  env.ShowTeam(s);
  const auto step = e2e::Commands({"focus edtCdEquip", "focus dbgTempPlanOper"});
  double seconds = 0;
  env.seconds_in_calls = 0;
  for (auto _ : state) {
    env.calls.clear();
    const auto t0 = Clock::now();
    e2e::RunOrThrow(*env.runner, step);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    if (!Same(env.calls, kTeamLoadCalls))
      state.SkipWithError(("calls " + Joined(env.calls)).c_str());
  }
  e2e::ExpectQuiet(*env.runner);
  Record(state, "team_load", s, "screen", seconds);
}

void ScreenNextOperator(benchmark::State& state, TeamSize s) {
  Env& env = Env::Get();
  env.ShowTeam(s);
  const auto down = e2e::Commands({"key Down"});
  const auto first = e2e::Commands({"row dbgTempPlanOper 1"});
  double seconds = 0;
  env.seconds_in_calls = 0;
  for (auto _ : state) {
    env.calls.clear();
    const bool last = env.list_row_ == s.operators - 1;
    const auto t0 = Clock::now();
    e2e::RunOrThrow(*env.runner, last ? first : down);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    env.list_row_ = last ? 0 : env.list_row_ + 1;
    if (!Same(env.calls, kNextCalls)) state.SkipWithError(("calls " + Joined(env.calls)).c_str());
  }
  e2e::ExpectQuiet(*env.runner);
  Record(state, "next_operator", s, "screen", seconds);
}

void ScreenPost(benchmark::State& state, TeamSize s) {
  Env& env = Env::Get();
  env.ShowTeam(s);
  e2e::RunOrThrow(*env.runner,
                  e2e::Commands({"focus dbgPlanOper", "column dbgPlanOper VRPERCTEMPOEST"}));
  const int base = s.rows == 5 ? 10 : 1;
  const auto up = e2e::Commands({"type \"" + std::to_string(base + 1) + "\"", "key Enter"});
  const auto back = e2e::Commands({"type \"" + std::to_string(base) + "\"", "key Enter"});
  double seconds = 0;
  env.seconds_in_calls = 0;
  bool raised = false;
  for (auto _ : state) {
    env.calls.clear();
    const auto t0 = Clock::now();
    e2e::RunOrThrow(*env.runner, raised ? back : up);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    raised = !raised;
    if (!Same(env.calls, kSaveCalls)) state.SkipWithError(("calls " + Joined(env.calls)).c_str());
  }
  if (raised) e2e::RunOrThrow(*env.runner, back);
  e2e::ExpectQuiet(*env.runner);
  Record(state, "post", s, "screen", seconds);
}

void ScreenDelete(benchmark::State& state, TeamSize s) {
  Env& env = Env::Get();
  env.ShowTeam(s);
  e2e::RunOrThrow(*env.runner, e2e::Commands({"focus dbgPlanOper"}));
  const auto del = e2e::Commands({"answer confirm yes", "click sbtExcluir"});
  const auto reload = e2e::Commands({"click sbtVerificar"});
  double seconds = 0;
  env.seconds_in_calls = 0;
  for (auto _ : state) {
    env.calls.clear();
    const auto t0 = Clock::now();
    e2e::RunOrThrow(*env.runner, del);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    if (!Same(env.calls, kSaveCalls)) state.SkipWithError(("calls " + Joined(env.calls)).c_str());
    state.PauseTiming();
    const double in_calls = env.seconds_in_calls;
    Reinsert(s, s.Operator(0), "P1101");
    e2e::RunOrThrow(*env.runner, reload);
    env.seconds_in_calls = in_calls;
    state.ResumeTiming();
  }
  e2e::ExpectQuiet(*env.runner);
  Record(state, "delete", s, "screen", seconds);
}

// The line applied: the last process of the tree, which no generated plan of 5 rows has.
constexpr const char* kFreeProcess = "P1150";

// Gives the first operator of `s` the free process, and takes it from everyone else.
void ResetApply(const TeamSize& s) {
  platform::Database& db = Env::Get().world.Db();
  db.Execute("DELETE FROM PLANOPER WHERE CDPROCESSO = :P AND CDEQUIPETRAB = :T",
             {{"P", kFreeProcess}, {"T", s.Code()}});
  Reinsert(s, s.Operator(0), kFreeProcess);
}

void ScreenApplyMany(benchmark::State& state, TeamSize s) {
  Env& env = Env::Get();
  ResetApply(s);
  env.ShowTeam(s);
  // The list offers every line first, then each line in the plan's order: the free
  // process comes last, after the 5 generated ones.
  const auto apply = e2e::Commands({"answer search 7", "answer confirm yes", "key Ctrl+Shift+M"});
  const std::string done = "Aplicado em Março/2024: " + std::to_string(s.operators - 1) + " linhas";
  double seconds = 0;
  env.seconds_in_calls = 0;
  for (auto _ : state) {
    env.calls.clear();
    const auto t0 = Clock::now();
    e2e::RunOrThrow(*env.runner, apply);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    const double in_calls = env.seconds_in_calls;
    const size_t n = env.calls.size();
    const bool calls_ok =
        n == static_cast<size_t>(s.operators) + 2 && env.calls.front() == "GetPlanEquipOper" &&
        std::count(env.calls.begin(), env.calls.end(), "SetPlanOper") == s.operators - 1 &&
        env.calls[n - 2] == "GetPlanOper" && env.calls[n - 1] == "GetPlanEquip";
    const std::optional<std::string> summary = env.runner->Dialogs().TakeMessage();
    env.runner->Dialogs().TakeQuestion();
    if (!calls_ok) state.SkipWithError(("calls " + Joined(env.calls)).c_str());
    if (!summary || !summary->starts_with(done)) {
      state.SkipWithError(("summary " + summary.value_or("none")).c_str());
    }
    ResetApply(s);
    env.seconds_in_calls = in_calls;
    state.ResumeTiming();
  }
  e2e::ExpectQuiet(*env.runner);
  Record(state, "apply_many", s, "screen", seconds);
}

// ---- the bare calls ----

void BareTeamLoad(benchmark::State& state, TeamSize s) {
  auto& c = Env::Get().bare;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const json list = e2e::Call(c, "GetTempPlanOper", {s.Code(), e2e::kMonthIso});
    const std::string first = list["result"]["data"]["rows"][0][0];
    e2e::Call(c, "GetPlanOper", {first, e2e::kMonthIso});
    e2e::Call(c, "GetPlanEquip", {s.Code(), e2e::kMonthIso});
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  Record(state, "team_load", s, "bare", seconds);
}

void BareNextOperator(benchmark::State& state, TeamSize s) {
  auto& c = Env::Get().bare;
  int i = 0;
  double seconds = 0;
  for (auto _ : state) {
    i = (i + 1) % s.operators;
    const auto t0 = Clock::now();
    e2e::Call(c, "GetPlanOper", {s.Operator(i), e2e::kMonthIso});
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  Record(state, "next_operator", s, "bare", seconds);
}

void BarePost(benchmark::State& state, TeamSize s) {
  auto& c = Env::Get().bare;
  const std::string op = s.Operator(1);
  PlanLine line = FirstLine(c, op);
  const size_t perc = Column(line.fields, "VRPERCTEMPOEST");
  const double base = line.row[perc];
  double seconds = 0;
  bool raised = false;
  for (auto _ : state) {
    json row = line.row;
    row[perc] = raised ? base : base + 1;
    const json delta = {
        {"fields", line.fields},
        {"changes", json::array({{{"op", "update"}, {"old", line.row}, {"row", row}}})}};
    const auto t0 = Clock::now();
    e2e::Call(c, "SetPlanOper", json::array({delta}));
    e2e::Call(c, "GetPlanOper", {op, e2e::kMonthIso});
    e2e::Call(c, "GetPlanEquip", {s.Code(), e2e::kMonthIso});
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    line.row = row;
    raised = !raised;
  }
  Record(state, "post", s, "bare", seconds);
}

void BareDelete(benchmark::State& state, TeamSize s) {
  auto& c = Env::Get().bare;
  const std::string op = s.Operator(2 % s.operators);
  const PlanLine line = FirstLine(c, op);
  const std::string process = line.row[Column(line.fields, "CDPROCESSO")];
  const json delta = {{"fields", line.fields},
                      {"changes", json::array({{{"op", "delete"}, {"old", line.row}}})}};
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    e2e::Call(c, "SetPlanOper", json::array({delta}));
    e2e::Call(c, "GetPlanOper", {op, e2e::kMonthIso});
    e2e::Call(c, "GetPlanEquip", {s.Code(), e2e::kMonthIso});
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    Reinsert(s, op, process);
    state.ResumeTiming();
  }
  Record(state, "delete", s, "bare", seconds);
}

void BareApplyMany(benchmark::State& state, TeamSize s) {
  auto& c = Env::Get().bare;
  ResetApply(s);
  const std::string first = s.Operator(0);
  const json a = e2e::Call(c, "GetPlanOper", {first, e2e::kMonthIso});
  const json& fields = a["result"]["data"]["fields"];
  const size_t process = Column(fields, "CDPROCESSO"), op = Column(fields, "CDOPERADOR");
  json line;
  for (const json& r : a["result"]["data"]["rows"]) {
    if (r[process] == kFreeProcess) line = r;
  }
  if (line.is_null()) throw std::runtime_error("the first operator has no free process line");
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    e2e::Call(c, "GetPlanEquipOper", {s.Code(), e2e::kMonthIso});
    for (int i = 1; i < s.operators; ++i) {
      json row = line;
      row[op] = s.Operator(i);
      const json delta = {{"fields", fields},
                          {"changes", json::array({{{"op", "insert"}, {"row", row}}})}};
      e2e::Call(c, "SetPlanOper", json::array({delta}));
    }
    e2e::Call(c, "GetPlanOper", {first, e2e::kMonthIso});
    e2e::Call(c, "GetPlanEquip", {s.Code(), e2e::kMonthIso});
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    ResetApply(s);
    state.ResumeTiming();
  }
  Record(state, "apply_many", s, "bare", seconds);
}

void RegisterAll() {
  using Fn = void (*)(benchmark::State&, TeamSize);
  const std::pair<const char*, std::pair<Fn, Fn>> steps[] = {
      {"team_load", {ScreenTeamLoad, BareTeamLoad}},
      {"next_operator", {ScreenNextOperator, BareNextOperator}},
      {"post", {ScreenPost, BarePost}},
      {"delete", {ScreenDelete, BareDelete}},
  };
  for (const auto& [name, fns] : steps) {
    for (const TeamSize& s : e2e::Sizes()) {
      for (const auto& [side, fn] :
           {std::pair{"screen", fns.first}, std::pair{"bare", fns.second}}) {
        benchmark::RegisterBenchmark((std::string(name) + "/" + side + "/" + s.Name()).c_str(), fn,
                                     s)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
      }
    }
  }
  for (const TeamSize& s : e2e::Sizes()) {
    if (s.rows != 5) continue;
    const std::pair<const char*, Fn> sides[] = {{"screen", ScreenApplyMany},
                                                {"bare", BareApplyMany}};
    for (const auto& [side, fn] : sides) {
      benchmark::RegisterBenchmark(("apply_many/" + std::string(side) + "/" + s.Name()).c_str(), fn,
                                   s)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
    }
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Medians over the runs of each benchmark (--benchmark_repetitions=N gives N of them).
void PrintRatios() {
  std::printf("\n%-24s %12s %12s %8s %14s\n", "step", "screen ms", "bare ms", "ratio",
              "in calls ms");
  for (const auto& [key, sides] : Env::Get().results) {
    const auto s = sides.find("screen");
    const auto b = sides.find("bare");
    if (s == sides.end() || b == sides.end()) continue;
    const auto in = sides.find("in_calls");
    const double screen = Median(s->second), bare = Median(b->second);
    std::printf("%-24s %12.3f %12.3f %8.2f %14.3f\n", key.c_str(), screen * 1e3, bare * 1e3,
                screen / bare, in == sides.end() ? 0.0 : Median(in->second) * 1e3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The runs of every step and side are interleaved at random unless told otherwise:
  // the machine is shared, and a screen step measured minutes apart from its bare calls
  // would compare two loads rather than two clients.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  const bool told = std::any_of(args.begin() + 1, args.end(), [](const char* a) {
    return std::string(a).starts_with("--benchmark_enable_random_interleaving");
  });
  if (!told) args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  PrintRatios();
  benchmark::Shutdown();
  return 0;
}
