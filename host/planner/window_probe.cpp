/*
 * Turns the visible state of the application's windows into text lines and mirrors them to a file.
 * A timer on the GUI thread calls Write, which takes a fresh snapshot through DescribeWindow and
 * compares it with the last one committed, so an unchanged window costs no file write.
 */
#include "host/planner/window_probe.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSaveFile>
#include <QTabBar>

#include "host/planner/main_window.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/form.h"

namespace host::planner {
namespace {

// Keeps a multi-line text on one line of the output: a line break becomes a backslash followed by
// "n".
std::string OneLine(const QString& text) {
  QString s = text;
  s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
  return s.toStdString();
}

}  // namespace

std::string DescribeWindow(const MainWindow& window) {
  std::string out;
  auto line = [&out](const char* key, const std::string& value) {
    if (!value.empty()) out += std::string(key) + ": " + value + "\n";
  };
  if (QWidget* active = QApplication::activeWindow())
    line("window", OneLine(active->windowTitle()));
  QMdiSubWindow* sub = window.Area()->activeSubWindow();
  if (sub) line("subwindow", OneLine(sub->windowTitle()));
  if (platform::Screen) {
    if (platform::TCustomForm* form = platform::Screen->ActiveForm()) {
      if (platform::TWinControl* focused = form->ActiveControl()) {
        line("focus", focused->Name());
        auto* grid = dynamic_cast<platform::TDBGrid*>(focused);
        platform::TField* field = grid ? grid->SelectedField() : nullptr;
        // The cell's text is read only while the field's dataset is open.
        if (field && field->DataSet() && field->DataSet()->Active()) {
          line("cell", field->DisplayText());
        }
      }
    }
  }
  if (sub) {
    // The search covers all depths below the child, so nested visible tab bars give one line each.
    // A bar without tabs has index -1 and is skipped.
    for (QTabBar* bar : sub->findChildren<QTabBar*>()) {
      if (bar->isVisible() && bar->currentIndex() >= 0) {
        line("tab", OneLine(bar->tabText(bar->currentIndex())));
      }
    }
  }
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(top);
    if (box && box->isVisible()) line("message", OneLine(box->text()));
  }
  return out;
}

WindowProbe::WindowProbe(const MainWindow& window, QString path)
    : window_(window), path_(std::move(path)) {
  connect(&timer_, &QTimer::timeout, this, &WindowProbe::Write);
  // Ticks arrive only while an event loop runs; a message box's own loop counts, so its text is
  // reported while it is up.
  timer_.start(100);
  // Makes the first attempt at once, without waiting for a tick.
  Write();
}

void WindowProbe::Write() {
  std::string now = DescribeWindow(window_);
  // The existence check writes the file again if a reader has deleted it, even when the text is
  // the same.
  if (now == last_ && QFile::exists(path_)) return;
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return;  // the reader sees no change and times out
  file.write(now.data(), static_cast<qint64>(now.size()));
  // last_ changes only after a successful commit, so a failed write is tried again at the next
  // tick.
  if (file.commit()) last_ = std::move(now);
}

}  // namespace host::planner
