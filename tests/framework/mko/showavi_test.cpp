#include "framework/mko/showavi.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/framework/mko/ui_fixture.h"

namespace {

using framework::ActiveShowAvi;
using framework::DeactiveShowAvi;
using framework::TShowAvi;

TEST(ShowAviTest, VisibleFromActiveToDeactive) {
  mkotest::HeadlessApp ui;
  EXPECT_FALSE(ui.dialogs.WaitVisible());
  ActiveShowAvi(ui.app.MainForm(), TShowAvi::saCarga);
  EXPECT_TRUE(ui.dialogs.WaitVisible());
  EXPECT_EQ(ui.dialogs.WaitKind(), 6);
  DeactiveShowAvi();
  EXPECT_FALSE(ui.dialogs.WaitVisible());
  EXPECT_EQ(framework::ShowAviDepth(), 0);
}

TEST(ShowAviTest, NestedShowingsKeepItUpUntilTheLastCloses) {
  // The team load: its own showing, an operator plan load inside, then the team plan.
  mkotest::HeadlessApp ui;
  ActiveShowAvi(nullptr, TShowAvi::saCarga);
  ActiveShowAvi(nullptr, TShowAvi::saCarga);
  EXPECT_EQ(framework::ShowAviDepth(), 2);
  DeactiveShowAvi();
  EXPECT_TRUE(ui.dialogs.WaitVisible());
  DeactiveShowAvi();
  EXPECT_FALSE(ui.dialogs.WaitVisible());
  EXPECT_EQ(ui.dialogs.WaitShowings(), 1u);
}

TEST(ShowAviTest, InnerKindShowsAndTheOuterComesBack) {
  mkotest::HeadlessApp ui;
  ActiveShowAvi(nullptr, TShowAvi::saCarga);
  ActiveShowAvi(nullptr, TShowAvi::saExclusao);
  EXPECT_EQ(ui.dialogs.WaitKind(), 1);
  DeactiveShowAvi();
  EXPECT_TRUE(ui.dialogs.WaitVisible());
  EXPECT_EQ(ui.dialogs.WaitKind(), 6);
  DeactiveShowAvi();
  EXPECT_FALSE(ui.dialogs.WaitVisible());
}

TEST(ShowAviTest, ExtraDeactiveIsHarmless) {
  mkotest::HeadlessApp ui;
  DeactiveShowAvi();  // nothing open
  EXPECT_FALSE(ui.dialogs.WaitVisible());
  ActiveShowAvi(nullptr, TShowAvi::saCarga);
  DeactiveShowAvi();
  DeactiveShowAvi();  // a failure path closing once more
  EXPECT_EQ(framework::ShowAviDepth(), 0);
  // and the next showing still works
  ActiveShowAvi(nullptr, TShowAvi::saExclusao);
  EXPECT_TRUE(ui.dialogs.WaitVisible());
  DeactiveShowAvi();
  EXPECT_FALSE(ui.dialogs.WaitVisible());
}

TEST(ShowAviTest, ShowingsOfAnApplicationThatIsGoneAreForgotten) {
  {
    mkotest::HeadlessApp ui;
    ActiveShowAvi(nullptr, TShowAvi::saCarga);  // never closed
  }
  mkotest::HeadlessApp ui;
  EXPECT_EQ(framework::ShowAviDepth(), 0);
  ActiveShowAvi(nullptr, TShowAvi::saCarga);
  DeactiveShowAvi();
  EXPECT_FALSE(ui.dialogs.WaitVisible());
}

// A handler's showing closes once: a failure path after the handler already closed it
// leaves the caller's showing up, and one left open closes when the handler unwinds.
TEST(ShowAviTest, HeldShowingClosesOnlyItself) {
  mkotest::HeadlessApp ui;
  ActiveShowAvi(nullptr, TShowAvi::saCarga);  // the caller's, a save around a reload
  {
    framework::ShowAviShowing mine;
    mine.Open(nullptr, TShowAvi::saCarga);
    EXPECT_EQ(framework::ShowAviDepth(), 2);
    mine.Close();
    mine.Close();  // the failure path after the last call
    EXPECT_EQ(framework::ShowAviDepth(), 1);
  }
  EXPECT_TRUE(ui.dialogs.WaitVisible());
  try {
    framework::ShowAviShowing mine;
    mine.Open(nullptr, TShowAvi::saCarga);
    throw std::runtime_error("call failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(framework::ShowAviDepth(), 1);
  DeactiveShowAvi();
  EXPECT_FALSE(ui.dialogs.WaitVisible());
}

TEST(ShowAviTest, ObserverHearsEveryShowingAndClosingInOrder) {
  mkotest::HeadlessApp ui;
  std::vector<std::string> heard;
  framework::SetShowAviObserver([&](bool opened, TShowAvi kind) {
    heard.push_back((opened ? "show " : "hide ") + std::to_string(static_cast<int>(kind)));
  });
  ActiveShowAvi(nullptr, TShowAvi::saCarga);
  ActiveShowAvi(nullptr, TShowAvi::saExclusao);
  DeactiveShowAvi();
  DeactiveShowAvi();
  DeactiveShowAvi();  // closes nothing: not heard
  framework::SetShowAviObserver({});
  ActiveShowAvi(nullptr, TShowAvi::saCarga);
  DeactiveShowAvi();
  EXPECT_EQ(heard, (std::vector<std::string>{"show 6", "show 1", "hide 1", "hide 6"}));
}

}  // namespace
