// DesktopHost: the desktop application put together: the MDI main window, the
// application object on the Qt back end with its main form "frmPrincipal" and the
// general data module dtmDBGeral, and the screen package, loaded when the user first
// opens the screen. One at a time (the application object is process-wide).
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <QIcon>

#include "host/planner/main_window.h"
#include "host/screen_package.h"
#include "platform/ui/application.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_dialogs.h"

namespace platform {
class TSpeedButton;
}

namespace host::planner {

// The host's pictures for the standard toolbar's commands and the search button, by
// their hint, and for the two month commands, by their names; a null icon for the
// others (they show their caption).
QIcon ToolbarGlyph(const platform::TSpeedButton& button);
// The application's own picture, for its windows.
QIcon AppIcon();

// While it lives, remote calls made under the wait animation keep `window` painted
// (QtDialogs::RunCall) and closing it is refused.
class CallRunnerScope {
 public:
  CallRunnerScope(platform::qt::QtDialogs& dialogs, MainWindow& window);
  ~CallRunnerScope();
  CallRunnerScope(const CallRunnerScope&) = delete;
  CallRunnerScope& operator=(const CallRunnerScope&) = delete;
};

class DesktopHost {
 public:
  // `package_path`: folders searched for the screen package. Opens dtmDBGeral on the
  // configured database; a failure goes to the standard error display and the host
  // starts without it (the screen then reports what it cannot read). Throws
  // platform::Exception when an application exists already.
  explicit DesktopHost(std::vector<std::filesystem::path> package_path);
  // Destroys the application's forms, then unloads the package.
  ~DesktopHost();
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  MainWindow& Window() { return window_; }
  platform::qt::QtBackend& Backend() { return backend_; }
  ScreenPackage& Package() { return *package_; }

  // What "Planejamento de Equipe" does: loads the package when needed and calls its
  // IniProc, as a user action (an error reaches the standard error display).
  void OpenScreen();

 private:
  MainWindow window_;
  platform::qt::QtBackend backend_;
  platform::qt::QtDialogs dialogs_;
  CallRunnerScope calls_;
  std::unique_ptr<ScreenPackage> package_;
  std::unique_ptr<platform::TApplication> app_;
};

}  // namespace host::planner
