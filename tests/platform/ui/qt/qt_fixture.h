// The Qt application the tests share (offscreen unless the environment chose another
// platform), and helpers to reach a widget's top-level window.
#pragma once

#include <cstdlib>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace platform::qt::test {

inline QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "qt-test";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Shows `window` and waits until it is the active window, so that focus changes land.
inline bool Activate(QWidget& window) {
  window.show();
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

}  // namespace platform::qt::test
