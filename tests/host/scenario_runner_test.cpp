// The runner's bookkeeping of what the user was shown and which remote calls were
// made, fed directly: the screen's own behaviour that would produce them comes later.
#include "host/scenario_runner.h"

#include <sstream>

#include <gtest/gtest.h>

#include "framework/mko/showavi.h"
#include "platform/core/exceptions.h"
#include "platform/net/call_trace.h"
#include "platform/ui/application.h"

namespace host {
namespace {

class RunnerTest : public ::testing::Test {
 protected:
  // Runs `text` line by line; before line N runs, `before[N]` runs (what the screen
  // would have done by then).
  bool Run(const std::string& text, std::map<int, std::function<void()>> before = {}) {
    report_.str("");
    for (const Command& cmd : ParseScenario(text)) {
      if (auto it = before.find(cmd.line); it != before.end()) it->second();
      if (!runner_.Run({cmd}, report_)) return false;
    }
    return true;
  }
  static void Message(const std::string& text) {
    platform::Application->Dialogs().ShowMessage(platform::MessageKind::Error, text);
  }
  static void Error(const std::string& text) {
    platform::Application->HandleException(std::make_exception_ptr(platform::Exception(text)));
  }

  ScenarioRunner runner_{RunnerOptions{}, framework::HostConfig()};
  std::ostringstream report_;
};

TEST_F(RunnerTest, CallsAreThoseSinceTheLastCheckInOrder) {
  const auto calls = [](std::vector<std::string> names) {
    return [names] {
      for (const std::string& n : names) platform::NotifyCall(n);
    };
  };
  EXPECT_TRUE(Run(
      "expect calls none\n"
      "expect calls GetDataAtual, GetDiasUteis\n"
      "expect calls none\n"
      "expect calls GetPlanOper,GetPlanOper\n",
      {{2, calls({"GetDataAtual", "GetDiasUteis"})}, {4, calls({"GetPlanOper", "GetPlanOper"})}}))
      << report_.str();

  struct Case {
    std::vector<std::string> made;
    const char* line;
    const char* found;
  };
  const Case wrong[] = {
      {{"GetDiasUteis", "GetDataAtual"},
       "expect calls GetDataAtual, GetDiasUteis\n",
       "found: GetDiasUteis, GetDataAtual"},
      {{"GetDataAtual"}, "expect calls GetDataAtual, GetDiasUteis\n", "found: GetDataAtual"},
      {{"SetPlanOper"}, "expect calls none\n", "found: SetPlanOper"},
      {{}, "expect calls SetPlanOper\n", "found: none"},
  };
  for (const Case& c : wrong) {
    EXPECT_FALSE(Run(c.line, {{1, calls(c.made)}})) << c.line;
    EXPECT_NE(report_.str().find(c.found), std::string::npos) << report_.str();
  }
}

TEST_F(RunnerTest, MessagesAndErrorsAreTakenOneByOneInOrder) {
  EXPECT_TRUE(
      Run("expect no message\n"
          "expect message \"Processo não cadastrado\"\n"
          "expect message \"Tempo Estimado deve ser informado\"\n"
          "expect no message\n"
          "expect error \"recusada\"\n"
          "expect error \"segunda\"\n",
          {{2,
            [] {
              Message("Processo não cadastrado");
              Message("Tempo Estimado deve ser informado");
              Error("Alteração recusada pelo servidor");
              Error("A segunda falha");
            }}}))
      << report_.str();

  struct Case {
    const char* line;
    std::function<void()> shown;
    const char* found;
  };
  const Case wrong[] = {
      // A message must be the whole text; an error need only contain it.
      {"expect message \"Processo\"\n", [] { Message("Processo não cadastrado"); },
       "found: message \"Processo não cadastrado\""},
      {"expect no message\n", [] { Message("Equipe de trabalho não cadastrado"); },
       "found: message \"Equipe de trabalho não cadastrado\""},
      // Errors and messages are kept apart.
      {"expect message \"falhou\"\n", [] { Error("falhou"); }, "found: no message"},
      {"expect error \"falhou\"\n", [] { Message("falhou"); }, "found: no error"},
  };
  for (const Case& c : wrong) {
    EXPECT_FALSE(Run(c.line, {{1, c.shown}})) << c.line;
    EXPECT_NE(report_.str().find(c.found), std::string::npos) << report_.str();
  }
}

// The trace interleaves calls with the animation's showings and closings, so nesting
// and kinds can be checked; it and `expect calls` take the same record.
TEST_F(RunnerTest, TraceShowsCallsInsideTheAnimationInOrder) {
  using framework::TShowAvi;
  const auto call = [](const char* m) { return [m] { platform::NotifyCall(m); }; };
  const auto team_load = [] {
    framework::ActiveShowAvi(nullptr, TShowAvi::saCarga);
    platform::NotifyCall("GetTempPlanOper");
    framework::ActiveShowAvi(nullptr, TShowAvi::saCarga);
    platform::NotifyCall("GetPlanOper");
    framework::DeactiveShowAvi();
    platform::NotifyCall("GetPlanEquip");
    framework::DeactiveShowAvi();
    framework::DeactiveShowAvi();  // a failure path closing once more: closes nothing
  };
  const auto deletion = [] {
    framework::ActiveShowAvi(nullptr, TShowAvi::saExclusao);
    platform::NotifyCall("SetPlanOper");
    framework::DeactiveShowAvi();
  };
  EXPECT_TRUE(
      Run("expect trace none\n"
          "expect trace show 6, GetTempPlanOper, show 6, GetPlanOper, hide, GetPlanEquip, hide\n"
          "expect trace none\n"
          // A trace check leaves the calls for the next calls check...
          "expect calls GetTempPlanOper, GetPlanOper, GetPlanEquip, GetDataAtual\n"
          // ...and a calls check starts the trace afresh.
          "expect trace none\n"
          "expect trace show 1,SetPlanOper,hide\n"
          "expect calls SetPlanOper\n",
          {{2, team_load}, {4, call("GetDataAtual")}, {6, deletion}}))
      << report_.str();

  struct Case {
    const char* line;
    std::function<void()> made;
    const char* found;
  };
  const Case wrong[] = {
      // The nesting counts: a call outside the inner showing is another trace.
      {"expect trace show 6, GetTempPlanOper, GetPlanOper, hide, GetPlanEquip, hide\n", team_load,
       "found: show 6, GetTempPlanOper, show 6, GetPlanOper, hide, GetPlanEquip, hide"},
      // So does the kind.
      {"expect trace show 6, SetPlanOper, hide\n", deletion, "found: show 1, SetPlanOper, hide"},
      {"expect trace none\n", call("GetPlanOper"), "found: GetPlanOper"},
      {"expect trace GetPlanOper\n", [] {}, "found: none"},
  };
  for (const Case& c : wrong) {
    EXPECT_FALSE(Run(c.line, {{1, c.made}})) << c.line;
    EXPECT_NE(report_.str().find(c.found), std::string::npos) << report_.str();
  }
  // A show without its kind is a fault of the script, not a trace that differs.
  EXPECT_FALSE(Run("expect trace show, GetPlanOper\n"));
  EXPECT_NE(report_.str().find("error: expect trace: show wants"), std::string::npos)
      << report_.str();
}

// What was shown and not checked is listed with a failure, as the likely reason.
TEST_F(RunnerTest, AFailureListsWhatWasShownAndNotChecked) {
  EXPECT_FALSE(Run("expect cursor = -11\n", {{1, [] {
                                                Message("Processo deve ser informado");
                                                Error("Não foi possível conectar");
                                              }}}));
  const std::string r = report_.str();
  EXPECT_NE(r.find("scenario:1: expectation failed: expect cursor = -11"), std::string::npos) << r;
  EXPECT_NE(r.find("message not checked: \"Processo deve ser informado\""), std::string::npos) << r;
  EXPECT_NE(r.find("error not checked: \"Não foi possível conectar\""), std::string::npos) << r;
}

}  // namespace
}  // namespace host
