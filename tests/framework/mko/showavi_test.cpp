#include "framework/mko/showavi.h"

#include <gtest/gtest.h>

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

}  // namespace
