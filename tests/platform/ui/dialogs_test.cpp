#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/ui/headless.h"

namespace platform::test {
namespace {

TEST(HeadlessDialogs, AnswersWaitForADialogOfTheirKind) {
  HeadlessDialogs d;
  d.QueueSearch(1);
  d.QueueConfirm(true);
  d.QueueSearch(std::nullopt);
  // Two rows, so the valid answers are the zero-based indexes 0 and 1. The record keeps the
  // one-based row: a queued 1 returns 1 but is logged as "2", and the rejected 5 is logged as "6".
  SearchListRequest list{"Processo", "Não há processos cadastrados", {"Código"}, {{"1"}, {"2"}}};
  EXPECT_TRUE(d.Confirm("Excluir?"));  // takes the confirmation, not the first answer
  EXPECT_FALSE(d.Confirm("Again?"));   // none queued: "no"
  EXPECT_EQ(d.SearchList(list), 1u);
  EXPECT_EQ(d.SearchList(list), std::nullopt);
  EXPECT_EQ(d.SearchList(list), std::nullopt);  // none queued: cancel
  d.QueueSearch(5);
  EXPECT_THROW(d.SearchList(list), Exception);  // row 6 of 2
  ASSERT_NE(d.LastSearch(), nullptr);
  EXPECT_EQ(d.LastSearch()->title, "Processo");
  std::vector<std::string> answers;
  for (const auto& r : d.Records()) answers.push_back(r.answer);
  EXPECT_EQ(answers, (std::vector<std::string>{"yes", "no", "2", "cancel", "cancel", "6"}));
}

TEST(HeadlessDialogs, MessagesAndErrorsAreKeptApartAndTakenInOrder) {
  HeadlessDialogs d;
  // MessageKind::Error still goes to the message queue; ShowError alone feeds TakeError. After one
  // take from each, "ok" is what keeps HasMessage true.
  d.ShowMessage(MessageKind::Error, "Processo não cadastrado");
  d.ShowError("connection refused");
  d.ShowMessage(MessageKind::Information, "ok");
  EXPECT_EQ(d.TakeMessage(), "Processo não cadastrado");
  EXPECT_EQ(d.TakeError(), "connection refused");
  EXPECT_EQ(d.TakeError(), std::nullopt);
  EXPECT_TRUE(d.HasMessage());
  d.ClearPending();
  EXPECT_FALSE(d.HasMessage());
}

TEST(HeadlessDialogs, WaitAnimation) {
  HeadlessDialogs d;
  d.ShowWait(6);
  EXPECT_TRUE(d.WaitVisible());
  EXPECT_EQ(d.WaitKind(), 6);
  d.HideWait();
  // A second hide is harmless, and only showings are counted.
  d.HideWait();
  EXPECT_FALSE(d.WaitVisible());
  EXPECT_EQ(d.WaitShowings(), 1u);
}

TEST(RecordingCanvas, RecordsBrushFontAndText) {
  HeadlessBackend backend;
  RecordingCanvas sink;
  TCanvas canvas(&sink);
  canvas.Brush().Color = clHighlight;
  canvas.FillRect({0, 0, 10, 10});
  canvas.Font().Style.Bold = true;
  canvas.TextRect({0, 0, 10, 10}, 3, 3, "Montagem");
  ASSERT_EQ(sink.Ops().size(), 2u);
  EXPECT_EQ(sink.Ops()[0].kind, CanvasOp::Kind::FillRect);
  EXPECT_EQ(sink.Ops()[0].brush.Color, clHighlight);
  EXPECT_EQ(sink.Ops()[1].text, "Montagem");
  EXPECT_EQ(sink.Ops()[1].x, 3);
  EXPECT_TRUE(sink.Ops()[1].font.Style.Bold);
  TCanvas nowhere;
  nowhere.FillRect({0, 0, 1, 1});  // no sink: nothing to do, no crash
}

}  // namespace
}  // namespace platform::test
