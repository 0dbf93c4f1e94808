// WindowProbe: what the desktop window shows, written to a file for a program that
// drives the window from outside (the X-driven tests), as an accessibility reader
// would read it. One `key: value` line each, in this order, a line left out when it has
// nothing to say:
//   window: <title of the active top-level window>
//   subwindow: <title of the active window of the main window's area>
//   focus: <name of the screen's control that has the keyboard focus>
//   cell: <text of that grid's current cell>
//   tab: <caption of the current page of each visible page control>
//   message: <text of the message box up, line breaks as \n>
// The file is replaced whole (written beside it, then renamed), so a reader never sees
// half of it, and only when what it says changes; it is looked at ten times a second.
#pragma once

#include <string>

#include <QObject>
#include <QString>
#include <QTimer>

namespace host::planner {

class MainWindow;

// The snapshot of `window` and of the application's windows, as the file says.
std::string DescribeWindow(const MainWindow& window);

class WindowProbe : public QObject {
 public:
  // Starts writing `path` for `window`, which must outlive the probe.
  WindowProbe(const MainWindow& window, QString path);

 private:
  void Write();

  const MainWindow& window_;
  QString path_;
  std::string last_;
  QTimer timer_;
};

}  // namespace host::planner
