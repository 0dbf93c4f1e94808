// The desktop host's menu entry opens the planning screen through the package: loaded
// on first use, one screen however often it is chosen, and a failed opening shown to
// the user and tried afresh the next time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "framework/mko/host_config.h"
#include "host/planner/desktop_host.h"
#include "host/server_process.h"
#include "host/temp_dir.h"
#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "tests/platform/ui/qt/qt_fixture.h"

namespace host::planner {
namespace {

using platform::qt::test::Activate;
using platform::qt::test::QtApp;

class DesktopHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtApp();
    ServerSettings s;
    s.executable = PLANNER_SERVER_EXE;
    s.db_url = "sqlite:" + (temp_.Path() / "planner.db").string();
    s.today = "2024-03-15";
    s.work_dir = temp_.Path();
    server_ = std::make_unique<ServerProcess>(s);
    server_->Start();
    framework::HostConfig config;
    config.Set("server.port", std::to_string(server_->Port()));
    config.Set("database.url", s.db_url);
    framework::SetCurrentHostConfig(config);
    desktop_ =
        std::make_unique<DesktopHost>(std::vector<std::filesystem::path>{PLANNER_PACKAGE_DIR});
    ASSERT_TRUE(Activate(desktop_->Window()));
  }
  void TearDown() override {
    desktop_.reset();
    framework::SetCurrentHostConfig(framework::HostConfig());
  }

  // Chooses "Planejamento de Equipe" in the main window's menu; `on_dialog` answers a
  // modal dialog that comes up meanwhile (its text is kept).
  void ChooseMenuEntry(bool expect_dialog = false) {
    dialog_text_.clear();
    if (expect_dialog) {
      QTimer::singleShot(0, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          dialog_text_ = box->text().toStdString();
          box->accept();
        }
      });
    }
    QAction* entry = desktop_->Window().OpenScreenAction();
    ASSERT_EQ(entry->text(), "Planejamento de Equipe");
    entry->trigger();
  }
  int VisibleSubWindows() {
    int n = 0;
    for (QMdiSubWindow* w : desktop_->Window().Area()->subWindowList()) n += w->isVisible();
    return n;
  }

  TempDir temp_{"desktop-host-test-"};
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<DesktopHost> desktop_;
  std::string dialog_text_;
};

TEST_F(DesktopHostTest, TheMenuEntryLoadsThePackageAndOpensOneScreen) {
  EXPECT_FALSE(desktop_->Package().Loaded());
  ChooseMenuEntry();
  ASSERT_TRUE(desktop_->Package().Loaded());
  EXPECT_TRUE(desktop_->Package().FormCreated());
  ASSERT_EQ(VisibleSubWindows(), 1);
  QMdiSubWindow* sub = desktop_->Window().Area()->activeSubWindow();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->windowTitle(), "Planejamento de Equipe");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the hourglass is gone again

  // Minimised by its close button, the screen comes back, the same one, at normal size.
  sub->close();
  EXPECT_TRUE(sub->isMinimized());
  ChooseMenuEntry();
  EXPECT_EQ(VisibleSubWindows(), 1);
  EXPECT_EQ(desktop_->Window().Area()->activeSubWindow(), sub);
  EXPECT_FALSE(sub->isMinimized());

  // The window menu lists it.
  QMenu* windows = desktop_->Window().WindowMenu();
  emit windows->aboutToShow();
  bool listed = false;
  for (QAction* a : windows->actions()) listed |= a->text().contains("Planejamento de Equipe");
  EXPECT_TRUE(listed);
}

// The main window's close (its button, or "Sair") first asks every window of the
// application: one that refuses keeps the host open, and a refusal by an error shows it.
TEST_F(DesktopHostTest, QuittingAsksEveryWindowFirst) {
  ChooseMenuEntry();
  ASSERT_TRUE(desktop_->Package().FormCreated());
  platform::TCustomForm* main = platform::Application->MainForm();
  ASSERT_EQ(main->MDIChildCount(), 1);
  platform::TCustomForm* screen = main->MDIChildren(0);

  screen->OnCloseQuery.Bind([](platform::TObject&, bool& can) { can = false; });
  EXPECT_FALSE(desktop_->Window().close());
  EXPECT_TRUE(desktop_->Window().isVisible());

  screen->OnCloseQuery.Bind(
      [](platform::TObject&, bool&) { throw platform::Exception("linha recusada"); });
  std::string shown;
  QTimer::singleShot(0, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text().toStdString();
      box->accept();
    }
  });
  EXPECT_FALSE(desktop_->Window().close());
  EXPECT_TRUE(desktop_->Window().isVisible());
  EXPECT_NE(shown.find("linha recusada"), std::string::npos) << shown;

  screen->OnCloseQuery.Bind([](platform::TObject&, bool&) {});
  EXPECT_TRUE(desktop_->Window().close());
}

TEST_F(DesktopHostTest, AFailedOpeningIsShownAndTriedAgainNextTime) {
  server_->Stop();
  ChooseMenuEntry(true);
  EXPECT_FALSE(dialog_text_.empty());  // the standard error display said why
  EXPECT_FALSE(desktop_->Package().FormCreated());
  EXPECT_EQ(VisibleSubWindows(), 0);

  server_->Start();
  ChooseMenuEntry();
  EXPECT_TRUE(desktop_->Package().FormCreated());
  EXPECT_EQ(VisibleSubWindows(), 1);
}

}  // namespace
}  // namespace host::planner
