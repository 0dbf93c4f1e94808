// The operator plan's editing rules on a screen whose datasets are filled directly: the
// percent budget of a new and of an edited row with the whole-number reading of
// percentages, the silent refusals, and what a post fills into the row and sends.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/packet.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/edit.h"
#include "protocol/service_answers.h"
#include "tests/screen/screen_fixture.h"

namespace screentest {
namespace {

using platform::DataPacket;
using platform::FieldDef;
using platform::FieldType;
using platform::Row;
using platform::Variant;

// One plan line: process code and percentage (nullopt: null).
struct Line {
  std::string process;
  std::optional<double> percent;
};

constexpr const char* kRefusedSilently = "<silent abort>";
constexpr const char* kOverBudget =
    "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem";
constexpr const char* kZero = "Tempo Estimado deve ser maior que zero";
constexpr const char* kMissing = "Tempo Estimado deve ser informado";

// What an action ended with: "" when it went through, kRefusedSilently for the silent
// abort, otherwise the error's text.
std::string Outcome(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::EAbort&) {
    return kRefusedSilently;
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

class EditingRules : public ScreenHost {
 protected:
  EditingRules() : f_(Create()) {
    screen::boHabPlanej = true;
    screen::inPercent = 0;
    // The operator list is filled by hand: no plan is to be requested for it.
    f_.cdsTempPlanOper->AfterScroll.Clear();
    f_.cdsData->SetData(Variant(DataPacket{
        {{"MES", FieldType::String, 2},
         {"ANO", FieldType::String, 4},
         {"DATA", FieldType::DateTime}},
        {{Variant("03"), Variant("2024"), Variant(platform::EncodeDate(2024, 3, 15))}}}));
    f_.cdsTempPlanOper->SetData(
        Variant(DataPacket{{{"CDOPERADOR", FieldType::String, 12},
                            {"NMOPERADOR", FieldType::String, 40},
                            {"HORAS", FieldType::Float}},
                           {{Variant("OP1"), Variant("Ana"), Variant(168.0)}}}));
    f_.cdsPlanEquip->SetData(
        Variant(DataPacket{{{"CDPROCESSO", FieldType::String, 10},
                            {"NMPROCESSO", FieldType::String, 100},
                            {"ESTIMADO", FieldType::Float},
                            {"REALIZADO", FieldType::Float}},
                           {{Variant("P1"), Variant("Corte"), Variant(8.0), Variant(4.0)}}}));
  }

  // Loads the operator plan with these lines, in order; the first is current.
  void LoadPlan(const std::vector<Line>& lines) {
    DataPacket p{{{"CDARVPROCESS", FieldType::String, 20},
                  {"CDOPERADOR", FieldType::String, 12},
                  {"CDPROCESSO", FieldType::String, 10},
                  {"NMPROCESSO", FieldType::String, 100},
                  {"VRPERCTEMPOEST", FieldType::Float},
                  {"CDEQUIPETRAB", FieldType::String, 10},
                  {"DTPLAMESEQUIPE", FieldType::DateTime}},
                 {}};
    for (const Line& l : lines) {
      p.rows.push_back(Row{Variant(l.process == "VAZIO" ? "" : "01.0" + l.process), Variant("OP1"),
                           Variant(l.process), Variant("Processo " + l.process),
                           l.percent ? Variant(*l.percent) : Variant(), Variant("E1"),
                           Variant(platform::EncodeDate(2024, 3, 1))});
    }
    f_.cdsPlanOper->SetData(Variant(std::move(p)));
  }

  // Validates `percent` (nullopt: empty) as the percentage of the current insert or
  // edit.
  std::string Judge(std::optional<double> percent) {
    if (percent)
      f_.cdsPlanOperVRPERCTEMPOEST->SetAsFloat(*percent);
    else
      f_.cdsPlanOperVRPERCTEMPOEST->Clear();
    return Outcome([&] { f_.Vd_Percent(true); });
  }

  screen::TfrmPlanejEquip& f_;
};

TEST_F(EditingRules, NewRowBudgetIsThePlaceholderPercentReadAsWholeNumber) {
  struct Case {
    double placeholder;
    int budget;
    std::optional<double> value;
    const char* outcome;
  };
  const std::vector<Case> cases = {
      {40, 40, 40, ""},
      {40, 40, 40.4, ""},
      {40, 40, 40.5, ""},  // halves go to the even neighbour: 40
      {40, 40, 40.6, kOverBudget},
      {40, 40, 41, kOverBudget},
      {40.5, 40, 40.6, kOverBudget},  // the budget is read as a whole number too
      {41.5, 42, 42.4, ""},
      {41.5, 42, 42.5, ""},
      {41.5, 42, 42.6, kOverBudget},
      {40, 40, 0.4, kZero},
      {40, 40, 0.5, kZero},
      {40, 40, 0.6, ""},
      {0.4, 0, 0.6, kOverBudget},  // a placeholder reading as 0 leaves nothing to plan
      {40, 40, std::nullopt, kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "placeholder " << c.placeholder << ", value "
                                    << (c.value ? std::to_string(*c.value) : "empty"));
    LoadPlan({{"P1", 30}, {"VAZIO", c.placeholder}});
    f_.cdsPlanOper->Insert();
    EXPECT_EQ(screen::inPercent, c.budget);
    EXPECT_EQ(Judge(c.value), c.outcome);
    f_.cdsPlanOper->Cancel();
  }
}

TEST_F(EditingRules, EditedRowBudgetIsHundredLessTheOtherRealRowsEachRounded) {
  struct Case {
    std::vector<Line> plan;
    int edited;  // record number of the row edited
    int budget;
    std::vector<std::pair<std::optional<double>, const char*>> values;
  };
  const std::vector<Case> cases = {
      // 20.4 reads as 20 and 9.5 as 10; the placeholder never counts.
      {{{"P1", 30}, {"P2", 20.4}, {"P3", 9.5}, {"VAZIO", 40}},
       1,
       70,
       {{70, ""}, {70.5, ""}, {70.6, kOverBudget}, {0.5, kZero}, {std::nullopt, kMissing}}},
      {{{"P1", 30}, {"P2", 20.4}, {"P3", 9.5}, {"VAZIO", 40}},
       3,
       50,
       {{50.5, ""}, {50.6, kOverBudget}}},
      // The row is recognised by its position, even when another row has its process.
      {{{"P1", 10}, {"P1", 30}}, 2, 90, {{90, ""}, {91, kOverBudget}}},
      // A null percentage counts as 0.
      {{{"P1", std::nullopt}, {"P2", 25}}, 2, 100, {{100, ""}}},
      // The others already above 100: every non-empty value, 0 included, is over.
      {{{"P1", 60}, {"P2", 50}, {"P3", 10}}, 3, -10, {{0, kOverBudget}, {1, kOverBudget}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    const Case& c = cases[i];
    LoadPlan(c.plan);
    f_.cdsPlanOper->SetRecNo(c.edited);
    f_.cdsPlanOper->Edit();
    ASSERT_EQ(f_.cdsPlanOper->State(), platform::dsEdit);
    EXPECT_EQ(screen::inPercent, c.budget);
    for (const auto& [value, outcome] : c.values) {
      SCOPED_TRACE(testing::Message() << "value " << (value ? std::to_string(*value) : "empty"));
      EXPECT_EQ(Judge(value), outcome);
    }
    f_.cdsPlanOper->Cancel();
  }
}

TEST_F(EditingRules, RefusalsAreSilentAndChangeNothing) {
  struct Case {
    const char* what;
    std::vector<Line> plan;
    bool window;
    std::function<void(screen::TfrmPlanejEquip&)> action;
  };
  auto insert = [](screen::TfrmPlanejEquip& f) { f.cdsPlanOper->Insert(); };
  auto edit_current = [](screen::TfrmPlanejEquip& f) { f.cdsPlanOper->Edit(); };
  const std::vector<Case> cases = {
      {"insert outside the planning window", {{"P1", 30}, {"VAZIO", 70}}, false, insert},
      {"insert without placeholder row", {{"P1", 100}}, true, insert},
      {"insert into an empty plan", {}, true, insert},
      {"edit of the placeholder row", {{"VAZIO", 100}}, true, edit_current},
      {"edit outside the planning window", {{"P1", 30}, {"VAZIO", 70}}, false, edit_current},
      {"delete command on the placeholder row",
       {{"VAZIO", 100}},
       true,
       [](screen::TfrmPlanejEquip& f) { f.sbtExcluirClick(*f.sbtExcluir); }},
      {"edit in the operator list",
       {},
       true,
       [](screen::TfrmPlanejEquip& f) { f.cdsTempPlanOper->Edit(); }},
      {"insert in the operator list",
       {},
       true,
       [](screen::TfrmPlanejEquip& f) { f.cdsTempPlanOper->Insert(); }},
      {"edit in the team plan",
       {},
       true,
       [](screen::TfrmPlanejEquip& f) { f.cdsPlanEquip->Edit(); }},
      {"insert in the team plan",
       {},
       true,
       [](screen::TfrmPlanejEquip& f) { f.cdsPlanEquip->Append(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadPlan(c.plan);
    screen::boHabPlanej = c.window;
    screen::inPercent = 77;
    const int rows = f_.cdsPlanOper->RecordCount();
    EXPECT_EQ(Outcome([&] { c.action(f_); }), kRefusedSilently);
    EXPECT_EQ(f_.cdsPlanOper->State(), platform::dsBrowse);
    EXPECT_EQ(f_.cdsTempPlanOper->State(), platform::dsBrowse);
    EXPECT_EQ(f_.cdsPlanEquip->State(), platform::dsBrowse);
    EXPECT_EQ(f_.cdsPlanOper->RecordCount(), rows);
    EXPECT_EQ(f_.cdsTempPlanOper->RecordCount(), 1);
    EXPECT_EQ(f_.cdsPlanEquip->RecordCount(), 1);
    EXPECT_FALSE(dialogs_.HasMessage());
  }
  // The only refusal that recomputes the budget is the one that looked for the
  // placeholder row and found none.
  LoadPlan({{"P1", 100}});
  screen::inPercent = 77;
  EXPECT_EQ(Outcome([&] { f_.cdsPlanOper->Insert(); }), kRefusedSilently);
  EXPECT_EQ(screen::inPercent, 0);
}

TEST_F(EditingRules, PlaceholderAndRealRowQueries) {
  struct Case {
    const char* what;
    std::vector<Line> plan;
    bool placeholder;  // VerificaCds
    int budget;
    bool real_rows;  // HabilitaBotoes
  };
  const std::vector<Case> cases = {
      {"only the placeholder", {{"VAZIO", 100}}, true, 100, false},
      {"real rows and placeholder", {{"P1", 59.5}, {"VAZIO", 40.5}}, true, 40, true},
      {"real rows only", {{"P1", 100}}, false, 0, true},
      {"no row", {}, false, 0, false},
      // The placeholder code is compared exactly.
      {"lower-case code is a real row", {{"vazio", 20}}, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadPlan(c.plan);
    EXPECT_EQ(f_.HabilitaBotoes(), c.real_rows);
    EXPECT_EQ(f_.VerificaCds(), c.placeholder);
    EXPECT_EQ(screen::inPercent, c.budget);
    EXPECT_EQ(f_.cdsAuxPlanOper->RecordCount(), c.placeholder ? 1 : 0);
    EXPECT_TRUE(f_.cdsAuxPlanOper->Filtered());
  }

  // While a row is being inserted or edited neither looks at the plan: the budget and
  // the copy stay as the insert left them.
  LoadPlan({{"P1", 30}, {"VAZIO", 70}});
  f_.cdsPlanOper->Insert();
  f_.cdsPlanOperVRPERCTEMPOEST->SetAsFloat(5);
  screen::inPercent = 12;
  EXPECT_TRUE(f_.VerificaCds());
  EXPECT_FALSE(f_.HabilitaBotoes());
  EXPECT_EQ(screen::inPercent, 12);
  EXPECT_EQ(f_.cdsAuxPlanOper->RecordCount(), 1);
  f_.cdsPlanOper->Cancel();

  // Closed, the plan has no placeholder to miss: VerificaCds answers true.
  f_.cdsPlanOper->Close();
  EXPECT_TRUE(f_.VerificaCds());
  EXPECT_FALSE(f_.HabilitaBotoes());
  EXPECT_EQ(screen::inPercent, 12);
}

// The date the row is filed under must not depend on the order in which the locale
// writes day and month.
TEST_F(EditingRules, PostFilesTheRowUnderTheSelectedOperatorTeamAndFirstDayOfMonth) {
  for (const char* short_date : {"dd/mm/yyyy", "mm/dd/yyyy", "yyyy-mm-dd"}) {
    SCOPED_TRACE(short_date);
    platform::TFormatSettings formats = platform::DefaultFormatSettings();
    platform::TFormatSettings month_first = formats;
    month_first.ShortDateFormat = short_date;
    platform::SetDefaultFormatSettings(month_first);

    LoadPlan({{"P1", 30}, {"VAZIO", 70}});
    f_.edtCdEquip->SetText(" E2");  // sent as typed
    f_.cdsPlanOper->Edit();
    f_.cdsPlanOperVRPERCTEMPOEST->SetAsFloat(45);
    const std::string outcome = Outcome([&] { f_.cdsPlanOper->Post(); });
    platform::SetDefaultFormatSettings(formats);
    ASSERT_EQ(outcome, "");

    EXPECT_EQ(f_.cdsPlanOper->State(), platform::dsBrowse);
    EXPECT_EQ(f_.cdsPlanOper->ChangeCount(), 0);  // accepted and merged
    EXPECT_EQ(f_.cdsPlanOperCDOPERADOR->AsString(), "OP1");
    EXPECT_EQ(f_.cdsPlanOperCDEQUIPETRAB->AsString(), " E2");
    EXPECT_EQ(f_.cdsPlanOperDTPLAMESEQUIPE->AsDateTime(), platform::EncodeDate(2024, 3, 1));

    // What went to the service: one update carrying the same values.
    nlohmann::json last;
    for (const nettest::TestRequest& r : server_.Received()) {
      const auto body = nlohmann::json::parse(r.body);
      if (body.at("method") == "SetPlanOper") last = body.at("params").at(0);
    }
    ASSERT_TRUE(last.is_object());
    ASSERT_EQ(last.at("changes").size(), 1u);
    const auto& row = last.at("changes").at(0).at("row");
    EXPECT_EQ(row.at(1), "OP1");
    EXPECT_EQ(row.at(5), " E2");
    EXPECT_EQ(row.at(6), "2024-03-01T00:00:00");
  }
}

// A refused percentage cancels the post: the row keeps its state and what was typed,
// and nothing is sent.
TEST_F(EditingRules, RefusedPostKeepsTheRowAndSendsNothing) {
  LoadPlan({{"P1", 30}, {"P2", 50}, {"VAZIO", 20}});
  const size_t before = server_.Received().size();
  f_.cdsPlanOper->Edit();
  f_.cdsPlanOperVRPERCTEMPOEST->SetAsFloat(50.6);  // budget 50
  EXPECT_EQ(Outcome([&] { f_.cdsPlanOper->Post(); }), kOverBudget);
  EXPECT_EQ(dialogs_.TakeMessage(), kOverBudget);
  EXPECT_EQ(f_.cdsPlanOper->State(), platform::dsEdit);
  EXPECT_DOUBLE_EQ(f_.cdsPlanOperVRPERCTEMPOEST->AsFloat(), 50.6);
  f_.cdsPlanOperVRPERCTEMPOEST->Clear();
  EXPECT_EQ(Outcome([&] { f_.cdsPlanOper->Post(); }), kMissing);
  EXPECT_EQ(f_.cdsPlanOper->State(), platform::dsEdit);
  EXPECT_EQ(server_.Received().size(), before);
}

// A save whose outcome the service could not learn (it may be stored): no change stays
// pending to go again with the next save, and the plan shown is the one stored, read
// again before the message reaches the planner.
TEST_F(EditingRules, SaveOfUnknownOutcomeReloadsThePlanAsStored) {
  LoadPlan({{"P1", 30}, {"VAZIO", 70}});
  const nlohmann::json stored_plan = {
      {"status", "ok"},
      {"data",
       {{"fields",
         {{{"name", "CDARVPROCESS"}, {"type", "string"}, {"size", 20}},
          {{"name", "CDOPERADOR"}, {"type", "string"}, {"size", 12}},
          {{"name", "CDPROCESSO"}, {"type", "string"}, {"size", 10}},
          {{"name", "NMPROCESSO"}, {"type", "string"}, {"size", 100}},
          {{"name", "VRPERCTEMPOEST"}, {"type", "float"}},
          {{"name", "CDEQUIPETRAB"}, {"type", "string"}, {"size", 10}},
          {{"name", "DTPLAMESEQUIPE"}, {"type", "datetime"}}}},
        {"rows",
         {{"01.0P1", "OP1", "P1", "Processo P1", 45.0, "E1", "2024-03-01T00:00:00"},
          {"", "OP1", "VAZIO", "Processo VAZIO", 55.0, "E1", "2024-03-01T00:00:00"}}}}}};
  const nlohmann::json team_plan = {{"status", "ok"},
                                    {"data",
                                     {{"fields",
                                       {{{"name", "CDPROCESSO"}, {"type", "string"}, {"size", 10}},
                                        {{"name", "NMPROCESSO"}, {"type", "string"}, {"size", 100}},
                                        {{"name", "ESTIMADO"}, {"type", "float"}},
                                        {{"name", "REALIZADO"}, {"type", "float"}}}},
                                      {"rows", {{"P1", "Corte", 12.0, 4.0}}}}}};
  reply_ = [&](const nettest::TestRequest& r) -> std::optional<nettest::TestReply> {
    const std::string method = nettest::RequestMethod(r.body), id = nettest::RequestId(r.body);
    nettest::TestReply reply;
    if (method == "SetPlanOper") {
      reply.body =
          nettest::RpcError(id, protocol::kOutcomeUnknownCode, protocol::kOutcomeUnknownMessage);
    } else if (method == "GetPlanOper") {
      reply.body = nettest::RpcResult(id, stored_plan.dump());
    } else if (method == "GetPlanEquip") {
      reply.body = nettest::RpcResult(id, team_plan.dump());
    } else {
      return std::nullopt;
    }
    return reply;
  };
  const size_t before = server_.Received().size();
  f_.cdsPlanOper->Edit();
  f_.cdsPlanOperVRPERCTEMPOEST->SetAsFloat(45);
  EXPECT_EQ(Outcome([&] { f_.cdsPlanOper->Post(); }), protocol::kOutcomeUnknownMessage);
  reply_ = nullptr;

  EXPECT_EQ(f_.cdsPlanOper->ChangeCount(), 0);
  f_.cdsPlanOper->First();
  EXPECT_EQ(f_.cdsPlanOperCDPROCESSO->AsString(), "P1");
  EXPECT_DOUBLE_EQ(f_.cdsPlanOperVRPERCTEMPOEST->AsFloat(), 45);
  f_.cdsPlanEquip->First();
  EXPECT_DOUBLE_EQ(f_.cdsPlanEquip->FieldByName("ESTIMADO")->AsFloat(), 12);
  std::vector<std::string> calls;
  const std::vector<nettest::TestRequest> received = server_.Received();
  for (size_t i = before; i < received.size(); ++i) {
    calls.push_back(nettest::RequestMethod(received[i].body));
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"SetPlanOper", "GetPlanOper", "GetPlanEquip"}));
}

}  // namespace
}  // namespace screentest
