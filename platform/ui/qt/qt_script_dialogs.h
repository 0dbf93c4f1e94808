// QtScriptDialogs: the dialog services of the desktop host while it runs a scenario.
// Answers and records come from the headless dialogs (the scenario's `answer` and
// `expect message` lines work as under planner-script); each dialog is also shown as
// the real dialog, without waiting, inside the main window (a frame with its title),
// and the last one stays up until the next dialog, so a screenshot taken at the end of
// a scenario shows it. It never takes the keyboard focus. The wait animation is the
// real one over the main window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "platform/ui/headless.h"
#include "platform/ui/qt/qt_dialogs.h"

class QImage;

namespace platform::qt {

class QtScriptDialogs : public HeadlessDialogs {
 public:
  explicit QtScriptDialogs(QtDialogs& shown) : shown_(shown) {}
  ~QtScriptDialogs() override;

  void ShowMessage(MessageKind kind, const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  std::optional<size_t> SearchList(const SearchListRequest& request) override;
  void ShowTable(const TableRequest& request) override;
  void ShowWait(int kind) override;
  void HideWait() override;

  // The last dialog shown (a QMessageBox, a SearchListDialog or a TableDialog) while it is still
  // up, or null.
  QWidget* LastDialog() const { return last_; }
  // `window` as the user sees it now, the dialog still up included.
  static QImage Screenshot(QWidget& window);

 private:
  void Keep(QWidget* dialog);

  QtDialogs& shown_;
  QPointer<QWidget> last_;
  QPointer<QWidget> frame_;  // what holds it
};

}  // namespace platform::qt
