// The window menu's arrangements keep the screens usable: a child whose controls sit at
// fixed places (no layout, so its size hint is a stub) keeps its size when cascaded,
// and tiling many children shrinks none below a usable size.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "host/planner/main_window.h"
#include "tests/platform/ui/qt/qt_fixture.h"

namespace host::planner {
namespace {

using platform::qt::test::Activate;
using platform::qt::test::QtApp;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(1200, 860);
    ASSERT_TRUE(Activate(window_));
  }

  // A screen as the back end builds it: controls placed by coordinates, opened at
  // `width` x `height`.
  QMdiSubWindow* Open(int width, int height) {
    auto* client = new QWidget;
    (new QPushButton(QStringLiteral("Gravar"), client))->move(20, 20);
    QMdiSubWindow* sub = window_.Area()->addSubWindow(client);
    sub->resize(width, height);
    sub->show();
    window_.Area()->setActiveSubWindow(sub);
    return sub;
  }

  bool qt_ = (QtApp(), true);  // before any widget
  MainWindow window_{[] {}};
};

TEST_F(MainWindowTest, CascadingKeepsEachScreenAtTheSizeItOpenedWith) {
  QMdiSubWindow* first = Open(905, 640);
  QMdiSubWindow* second = Open(700, 500);
  window_.Cascade();
  EXPECT_EQ(first->size(), QSize(905, 640));
  EXPECT_EQ(second->size(), QSize(700, 500));
  EXPECT_NE(first->pos(), second->pos());  // still a cascade
  // A second cascade after tiling gives back the opened size, not the tile's.
  window_.Tile();
  window_.Cascade();
  EXPECT_EQ(first->size(), QSize(905, 640));
  // Taller than the area: cut to what the area shows below the child's corner.
  QMdiSubWindow* tall = Open(600, 3000);
  window_.Cascade();
  const QSize room = window_.Area()->viewport()->size();
  EXPECT_EQ(tall->width(), 600);
  EXPECT_EQ(tall->y() + tall->height(), room.height());
}

TEST_F(MainWindowTest, TilingShrinksNoScreenBelowAUsableSize) {
  QMdiSubWindow* only = Open(905, 640);
  window_.Tile();
  EXPECT_EQ(only->size(), window_.Area()->viewport()->size());  // one fills the area
  std::vector<QMdiSubWindow*> many{only};
  for (int i = 0; i < 8; ++i) many.push_back(Open(905, 640));
  QMdiSubWindow* small = Open(300, 200);  // smaller than usable: kept as it opened
  window_.Tile();
  for (QMdiSubWindow* w : many) {
    EXPECT_GE(w->width(), MainWindow::kUsableWidth);
    EXPECT_GE(w->height(), MainWindow::kUsableHeight);
  }
  EXPECT_GE(small->width(), 300);
  EXPECT_GE(small->height(), 200);
  // The planner may still shrink a child by hand afterwards.
  many.back()->resize(200, 150);
  EXPECT_EQ(many.back()->size(), QSize(200, 150));
}

}  // namespace
}  // namespace host::planner
