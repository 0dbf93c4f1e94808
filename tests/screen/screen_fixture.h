// A headless host for the planning screen: application with an MDI main form, the
// general data module, a configuration pointing at a loopback JSON-RPC server that
// accepts every call, and the screen created through the application as the package
// creates it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "framework/mko/dtmdbgeral.h"
#include "framework/mko/host_config.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/headless.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"
#include "tests/platform/net/test_server.h"

namespace screentest {

inline constexpr const char* kPicture = "99.99.99;0;_";

inline void ConfigureHost(int port) {
  framework::SetCurrentHostConfig(
      framework::HostConfig::FromText("[server]\nhost=127.0.0.1\nport=" + std::to_string(port) +
                                          "\n[pictures]\n13=" + kPicture + "\n",
                                      "."));
}

class ScreenHost : public ::testing::Test {
 protected:
  ScreenHost() {
    screen::frmPlanejEquip = nullptr;
    screen::boIdCriado = false;
    ConfigureHost(server_.Port());
    app_.CreateForm(main_);
    main_->SetFormStyle(platform::TFormStyle::fsMDIForm);
    new framework::TdtmDBGeral(&app_);
  }

  // Creates the screen as the package does.
  screen::TfrmPlanejEquip& Create() {
    app_.CreateForm(screen::frmPlanejEquip);
    return *screen::frmPlanejEquip;
  }

  // A test's own answers, set before it acts: nothing for a call answers it with
  // success and no data, as every call is answered by default.
  std::function<std::optional<nettest::TestReply>(const nettest::TestRequest&)> reply_;
  nettest::TestServer server_{[this](const nettest::TestRequest& r) {
    if (reply_) {
      if (std::optional<nettest::TestReply> answer = reply_(r)) return *answer;
    }
    return nettest::AnswerAll(R"({"status":"ok","data":null})")(r);
  }};
  platform::HeadlessBackend backend_;
  platform::HeadlessDialogs dialogs_;
  platform::TApplication app_{backend_, dialogs_};
  platform::TForm* main_ = nullptr;
};

}  // namespace screentest
