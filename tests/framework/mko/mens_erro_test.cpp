/*
 * Checks how failures reach the user through MensErro, which shows a text, and CheckResultServ,
 * which unpacks a service result or raises. Tests that need a display build a HeadlessApp, whose
 * dialogs record what would have appeared on screen. Where the later fate of an error matters, the
 * test keeps it as an exception_ptr, passes it to HandleException and then counts the records, so
 * that a text shown twice or lost is noticed.
 */
#include "framework/mko/mens_erro.h"

#include <gtest/gtest.h>

#include <exception>

#include "framework/mko/result_check.h"
#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "protocol/result_envelope.h"
#include "tests/framework/mko/ui_fixture.h"

namespace {

using platform::DialogRecord;

TEST(MensErroTest, ShowsOnceAndTheErrorDisplayDoesNotShowItAgain) {
  mkotest::HeadlessApp ui;
  std::exception_ptr raised;
  try {
    framework::MensErro("Processo não cadastrado", true);
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.Message(), "Processo não cadastrado");
    EXPECT_TRUE(e.Shown());
    // Keeps the exception object alive after the handler ends; a pointer still null below means
    // that nothing was raised.
    raised = std::current_exception();
  }
  ASSERT_TRUE(raised) << "MensErro returned";
  // The error already carries Shown() as true, so the display must add nothing: the single record
  // left is the Message dialog from MensErro itself.
  ui.app.HandleException(raised);
  ASSERT_EQ(ui.dialogs.Records().size(), 1u);
  EXPECT_EQ(ui.dialogs.Records()[0].kind, DialogRecord::Kind::Message);
  EXPECT_EQ(ui.dialogs.Records()[0].message_kind, platform::MessageKind::Error);
  EXPECT_EQ(ui.dialogs.Records()[0].text, "Processo não cadastrado");
  EXPECT_EQ(ui.Count(DialogRecord::Kind::Error), 0u);
}

TEST(MensErroTest, WithoutRaiseOnlyShows) {
  mkotest::HeadlessApp ui;
  EXPECT_NO_THROW(framework::MensErro("Aviso", false));
  EXPECT_EQ(ui.dialogs.TakeMessage(), "Aviso");
}

TEST(MensErroTest, WithoutAnApplicationTheTextTravelsOnTheError) {
  // With no HeadlessApp there is no application to show a dialog, so MensErro must throw even when
  // raise is false. Shown() stays false because nobody has seen the text yet.
  ASSERT_EQ(platform::Application, nullptr);
  for (bool raise : {true, false}) {
    try {
      framework::MensErro("Equipe de trabalho deve ser informada", raise);
      ADD_FAILURE() << "nothing raised, text lost";
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), "Equipe de trabalho deve ser informada");
      EXPECT_FALSE(e.Shown());
    }
  }
}

// Builds an equal packet on each call, so a test can pass one in and compare the result with
// another by value.
platform::DataPacket OneRow() {
  platform::DataPacket p;
  p.fields = {{"DTDATA", platform::FieldType::DateTime, 0}};
  p.rows = {{platform::Variant(platform::EncodeDate(2024, 3, 15))}};
  return p;
}

TEST(CheckResultServTest, SuccessReturnsThePacketAndShowsNothing) {
  mkotest::HeadlessApp ui;
  const platform::Variant data =
      framework::CheckResultServ(protocol::OkEnvelope(OneRow()), true, 0);
  EXPECT_EQ(data.AsDataPacket(), OneRow());
  EXPECT_TRUE(framework::CheckResultServ(protocol::OkEnvelope(), true, 0).IsNull());
  EXPECT_TRUE(ui.dialogs.Records().empty());
}

TEST(CheckResultServTest, ReportedFailureReachesTheErrorDisplayWithTheServiceMessage) {
  mkotest::HeadlessApp ui;
  const std::string text = "Hoje não é dia útil: o planejamento está fechado";
  std::exception_ptr raised;
  try {
    // The 17 is the help context, which has to arrive unchanged on the error.
    framework::CheckResultServ(protocol::ErrorEnvelope(text), true, 17);
    ADD_FAILURE() << "failure returned";
  } catch (const framework::EServiceFailure& e) {
    EXPECT_EQ(e.Message(), text);
    EXPECT_EQ(e.HelpContext(), 17);
    EXPECT_FALSE(e.Shown());
    raised = std::current_exception();
  }
  EXPECT_TRUE(ui.dialogs.Records().empty()) << "shown before it reached a display";
  ui.app.HandleException(raised);
  EXPECT_EQ(ui.dialogs.TakeError(), text);
  EXPECT_EQ(ui.dialogs.Records().size(), 1u);
}

TEST(CheckResultServTest, MalformedResultRaisesNeverReturns) {
  mkotest::HeadlessApp ui;
  // None of these is an envelope: a null, a bare packet and a plain string. Even usable data is
  // refused without its envelope.
  for (const platform::Variant& bad :
       {platform::Variant(), platform::Variant(OneRow()), platform::Variant("ok")}) {
    try {
      framework::CheckResultServ(bad, true, 0);
      ADD_FAILURE() << "malformed result passed: " << bad.DebugText();
    } catch (const framework::EServiceFailure& e) {
      EXPECT_NE(e.Message().find("Resposta inválida"), std::string::npos) << e.Message();
    }
  }
}

TEST(CheckResultServTest, WithoutRaiseTheMessageIsShownHereAndTheAbortIsSilent) {
  mkotest::HeadlessApp ui;
  std::exception_ptr raised;
  try {
    // With raise false the text is shown at once, yet control still doesn't return to the caller:
    // an EAbort ends the operation, and HandleException adds no second record for it.
    framework::CheckResultServ(protocol::ErrorEnvelope("Operador desconhecido"), false, 0);
    ADD_FAILURE() << "failure returned";
  } catch (const platform::EAbort&) {
    raised = std::current_exception();
  }
  ui.app.HandleException(raised);
  ASSERT_EQ(ui.dialogs.Records().size(), 1u);
  EXPECT_EQ(ui.dialogs.Records()[0].text, "Operador desconhecido");
  EXPECT_EQ(ui.Count(DialogRecord::Kind::Error), 0u);
}

}  // namespace
