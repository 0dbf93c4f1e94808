#include "platform/ui/qt/qt_script_dialogs.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTableView>

namespace platform::qt {

QtScriptDialogs::~QtScriptDialogs() {
  if (last_) delete last_.data();
}

void QtScriptDialogs::Keep(QWidget* dialog) {
  if (last_) delete last_.data();
  last_ = dialog;
  dialog->setWindowModality(Qt::NonModal);
  dialog->show();
  QApplication::processEvents();
}

void QtScriptDialogs::ShowMessage(MessageKind kind, const std::string& text) {
  HeadlessDialogs::ShowMessage(kind, text);
  Keep(QtDialogs::BuildMessage(kind, text, shown_.Window()).release());
}

void QtScriptDialogs::ShowError(const std::string& text) {
  HeadlessDialogs::ShowError(text);
  Keep(QtDialogs::BuildMessage(MessageKind::Error, text, shown_.Window()).release());
}

bool QtScriptDialogs::Confirm(const std::string& text) {
  const bool yes = HeadlessDialogs::Confirm(text);
  Keep(QtDialogs::BuildConfirm(text, shown_.Window()).release());
  return yes;
}

std::optional<size_t> QtScriptDialogs::SearchList(const SearchListRequest& request) {
  const std::optional<size_t> answer = HeadlessDialogs::SearchList(request);
  auto* dialog = new SearchListDialog(request, shown_.Window());
  if (answer) dialog->SelectRow(*answer);
  Keep(dialog);
  return answer;
}

void QtScriptDialogs::ShowWait(int kind) {
  HeadlessDialogs::ShowWait(kind);
  shown_.ShowWait(kind);
}

void QtScriptDialogs::HideWait() {
  HeadlessDialogs::HideWait();
  shown_.HideWait();
}

QImage QtScriptDialogs::Screenshot(QWidget& window, QWidget* dialog) {
  QImage image = window.grab().toImage();
  if (dialog && dialog->isVisible()) {
    const QImage top = dialog->grab().toImage();
    QPainter p(&image);
    const QPoint at((image.width() - top.width()) / 2, (image.height() - top.height()) / 2);
    p.fillRect(QRect(at + QPoint(3, 3), top.size()), QColor(0, 0, 0, 60));  // its shadow
    p.drawImage(at, top);
    p.setPen(QColor(120, 120, 120));
    p.drawRect(QRect(at, top.size()).adjusted(0, 0, -1, -1));
  }
  return image;
}

}  // namespace platform::qt
