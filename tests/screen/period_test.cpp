// The period record and the planning window on a screen whose service answers from a
// script: the planning date every call carries (day 1 at midnight, whatever day and
// time the record holds), HabilitaPlanej under the locale's date formats, and an
// activation whose period forms no date.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/mko/dtmdbgeral.h"
#include "framework/mko/showavi.h"
#include "platform/core/datetime.h"
#include "platform/core/format.h"
#include "platform/core/packet.h"
#include "platform/data/dataset.h"
#include "platform/data/packet_codec.h"
#include "platform/ui/combobox.h"
#include "platform/ui/spinedit.h"
#include "tests/screen/screen_fixture.h"

namespace screentest {
namespace {

using nlohmann::json;

json PeriodPacket(const std::string& mes, const std::string& ano, const std::string& data) {
  return {{"fields",
           {{{"name", "MES"}, {"type", "string"}, {"size", 2}},
            {{"name", "ANO"}, {"type", "string"}, {"size", 4}},
            {{"name", "DATA"}, {"type", "datetime"}}}},
          {"rows", {{mes, ano, data}}}};
}

json WorkingDaysPacket(const std::vector<std::string>& days) {
  json rows = json::array();
  for (const std::string& d : days) rows.push_back({d});
  return {{"fields", {{{"name", "DTDATA"}, {"type", "datetime"}}}}, {"rows", rows}};
}

class PeriodTest : public ::testing::Test {
 protected:
  PeriodTest() : server_([this](const nettest::TestRequest& r) { return Reply(r); }) {
    screen::frmPlanejEquip = nullptr;
    screen::boIdCriado = false;
    screen::boHabPlanej = true;
    ConfigureHost(server_.Port());
    app_.CreateForm(main_);
    main_->SetFormStyle(platform::TFormStyle::fsMDIForm);
    new framework::TdtmDBGeral(&app_);
  }
  ~PeriodTest() override { platform::SetDefaultFormatSettings(saved_locale_); }

  // Answers `method` with a successful result carrying `packet`.
  void Answer(const std::string& method, const json& packet) {
    std::lock_guard lock(mutex_);
    answers_[method] = json{{"status", "ok"}, {"data", packet}}.dump();
  }

  // The params of every call of `method` received, in order.
  std::vector<json> ParamsOf(const std::string& method) const {
    std::vector<json> params;
    for (const nettest::TestRequest& r : server_.Received()) {
      const json body = json::parse(r.body);
      if (body.at("method") == method) params.push_back(body.value("params", json()));
    }
    return params;
  }

  screen::TfrmPlanejEquip& Create() {
    app_.CreateForm(screen::frmPlanejEquip);
    return *screen::frmPlanejEquip;
  }

  std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  nettest::TestServer server_;
  platform::HeadlessBackend backend_;
  platform::HeadlessDialogs dialogs_;
  platform::TApplication app_{backend_, dialogs_};
  platform::TForm* main_ = nullptr;
  const platform::TFormatSettings saved_locale_ = platform::DefaultFormatSettings();

 private:
  nettest::TestReply Reply(const nettest::TestRequest& r) {
    const std::string id = nettest::RequestId(r.body);
    std::lock_guard lock(mutex_);
    auto it = answers_.find(nettest::RequestMethod(r.body));
    nettest::TestReply reply;
    reply.body = nettest::RpcResult(
        id, it != answers_.end() ? it->second : R"({"status":"ok","data":null})");
    return reply;
  }
};

// The service's date carries a day in the middle of the month and a time of day; the
// working days are asked for from the first of the month at midnight, and every later
// planning date follows the selectors, a year not yet posted included.
TEST_F(PeriodTest, PlanningDateIsTheFirstOfTheChosenMonthAtMidnight) {
  Answer("GetDataAtual", PeriodPacket("03", "2024", "2024-03-15T14:30:00"));
  Answer("GetDiasUteis", WorkingDaysPacket({"2024-03-14T00:00:00", "2024-03-15T00:00:00"}));
  screen::TfrmPlanejEquip& f = Create();
  f.Show();
  ASSERT_FALSE(dialogs_.TakeError().has_value());

  const std::vector<json> asked = ParamsOf("GetDiasUteis");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], json::array({"2024-03-01T00:00:00"}));
  EXPECT_EQ(f.DataPlanej(), platform::EncodeDate(2024, 3, 1));
  // The service's date at 14:30 is no working day listed at midnight.
  EXPECT_FALSE(screen::boHabPlanej);

  f.speAno->UserSpin(true);
  ASSERT_EQ(f.cdsData->State(), platform::dsEdit);
  EXPECT_EQ(f.DataPlanej(), platform::EncodeDate(2025, 3, 1));
  f.cbbMes->UserPick("Dezembro");
  EXPECT_EQ(f.DataPlanej(), platform::EncodeDate(2025, 12, 1));
}

// A period that forms no date stops the activation before anything is shown: the
// animation is closed, the working days are not asked for, the selectors and the
// planning window keep what they had, and the error reaches the error display.
TEST_F(PeriodTest, ActivationWithAPeriodThatFormsNoDateChangesNothing) {
  Answer("GetDataAtual", PeriodPacket("13", "2024", "2024-03-15T00:00:00"));
  screen::TfrmPlanejEquip& f = Create();
  f.Show();
  EXPECT_TRUE(dialogs_.TakeError().has_value());
  EXPECT_EQ(framework::ShowAviDepth(), 0);
  EXPECT_FALSE(dialogs_.WaitVisible());
  EXPECT_TRUE(ParamsOf("GetDiasUteis").empty());
  EXPECT_EQ(f.cbbMes->ItemIndex(), -1);
  EXPECT_EQ(f.speAno->Text(), "2008");
  EXPECT_TRUE(screen::boHabPlanej);
  EXPECT_EQ(f.cdsPlanOperCDARVPROCESS->Tag(), 0);
}

// The planning window is the month and year of the service's date, compared as texts
// with the locale's date separator, and that date listed among the working days as a
// date-time value. The working days stay filtered on that date when the month matches
// and are left alone when it does not.
TEST_F(PeriodTest, PlanningWindowNeedsTheServiceMonthAndAListedServiceDate) {
  screen::TfrmPlanejEquip& f = Create();
  struct Case {
    const char* what;
    std::string mes, ano, data;
    std::vector<std::string> days;
    platform::TFormatSettings locale;
    bool open;
    const char* filter;  // nullptr: cdsDiasUteis not filtered
  };
  const auto br = platform::TFormatSettings::BrazilianPortuguese();
  auto dotted = br;
  dotted.DateSeparator = ".";
  dotted.ShortDateFormat = "dd.mm.yyyy";
  auto us_dashed = platform::TFormatSettings::UsEnglish();
  us_dashed.DateSeparator = "-";
  us_dashed.ShortDateFormat = "mm-dd-yyyy";
  const std::vector<std::string> march = {"2024-03-14T00:00:00", "2024-03-15T00:00:00"};
  const Case cases[] = {
      {"working day", "03", "2024", "2024-03-15T00:00:00", march, br, true,
       "DTDATA = '15/03/2024'"},
      {"not listed", "03", "2024", "2024-03-16T00:00:00", march, br, false,
       "DTDATA = '16/03/2024'"},
      {"time of day", "03", "2024", "2024-03-15T10:30:00", march, br, false,
       "DTDATA = '15/03/2024 10:30:00'"},
      {"other month", "04", "2024", "2024-03-15T00:00:00", march, br, false, nullptr},
      {"other year", "03", "2025", "2024-03-15T00:00:00", march, br, false, nullptr},
      {"month of one digit", "3", "2024", "2024-03-15T00:00:00", march, br, false, nullptr},
      {"dotted locale", "03", "2024", "2024-03-15T00:00:00", march, dotted, true,
       "DTDATA = '15.03.2024'"},
      {"month-first locale", "03", "2024", "2024-03-15T00:00:00", march, us_dashed, true,
       "DTDATA = '03-15-2024'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SetDefaultFormatSettings(c.locale);
    f.cdsData->LoadPacket(platform::DataPacketFromJson(PeriodPacket(c.mes, c.ano, c.data)));
    f.cdsDiasUteis->SetFiltered(false);
    f.cdsDiasUteis->SetFilter("");
    f.cdsDiasUteis->LoadPacket(platform::DataPacketFromJson(WorkingDaysPacket(c.days)));

    EXPECT_EQ(f.HabilitaPlanej(), c.open);
    if (c.filter == nullptr) {
      EXPECT_FALSE(f.cdsDiasUteis->Filtered());
      EXPECT_EQ(f.cdsDiasUteis->RecordCount(), 2);
    } else {
      EXPECT_TRUE(f.cdsDiasUteis->Filtered());
      EXPECT_EQ(f.cdsDiasUteis->Filter(), c.filter);
      EXPECT_EQ(f.cdsDiasUteis->RecordCount(), c.open ? 1 : 0);
    }
  }
}

}  // namespace
}  // namespace screentest
