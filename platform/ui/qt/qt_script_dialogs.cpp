/*
 * Takes each dialog's answer or record from HeadlessDialogs, then builds the matching real dialog
 * and hands it to Keep, which shows it without waiting. The base call comes first because a search
 * list's answer also decides the row shown as selected. Keep removes the previous dialog before
 * showing the next, so at most one is up.
 */
#include "platform/ui/qt/qt_script_dialogs.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/ui/qt/qt_table_dialog.h"

namespace platform::qt {

namespace {

// A dialog shown inside the main window, with a title bar of its own: it stays in the
// window's picture and never takes the keyboard from the screen.
class DialogFrame : public QFrame {
 public:
  DialogFrame(QWidget* dialog, QWidget* host) : QFrame(host) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto* title = new QLabel(dialog->windowTitle(), this);
    title->setAutoFillBackground(true);
    QPalette pal = title->palette();
    pal.setColor(QPalette::Window, QColor(0, 84, 153));
    pal.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(pal);
    title->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(title);
    // Qt::Widget makes the dialog an embedded child instead of a window of its own. The frame now
    // owns it, so deleting the frame deletes the dialog too.
    dialog->setParent(this, Qt::Widget);
    layout->addWidget(dialog);
  }
};

}  // namespace

QtScriptDialogs::~QtScriptDialogs() {
  // The QPointer is null if Qt has already destroyed the frame along with its host window, so
  // nothing is deleted twice.
  if (frame_) delete frame_.data();
}

// Takes ownership of `dialog`. frame_ holds the DialogFrame when there is a host window and the
// dialog itself when there is none, so deleting frame_ frees the dialog in both cases.
void QtScriptDialogs::Keep(QWidget* dialog) {
  if (frame_) delete frame_.data();
  QWidget* host = shown_.Window();
  // Read before the new dialog is shown, since showing it can move the focus.
  QPointer<QWidget> focus = QApplication::focusWidget();
  last_ = dialog;
  if (host) {
    auto* frame = new DialogFrame(dialog, host);
    frame_ = frame;
    // The frame needs its final size before it can be centred: 400 wide in a host of 1000 goes to
    // x = 300.
    frame->adjustSize();
    frame->move((host->width() - frame->width()) / 2, (host->height() - frame->height()) / 2);
    frame->show();
    frame->raise();
  } else {
    frame_ = dialog;
    // TableDialog makes itself modal, and modality has to be changed before the dialog is shown.
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
  }
  // Shown for the eye only: the scenario goes on, and the keyboard stays where it was.
  if (focus) focus->setFocus();
  // No event loop is entered here, so pending events are handled now to let the dialog be painted.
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

void QtScriptDialogs::ShowTable(const TableRequest& request) {
  HeadlessDialogs::ShowTable(request);
  if (request.rows.empty()) {
    Keep(QtDialogs::BuildMessage(MessageKind::Information, request.empty_message, shown_.Window())
             .release());
  } else {
    Keep(new TableDialog(request, shown_.Window()));
  }
}

void QtScriptDialogs::ShowWait(int kind) {
  HeadlessDialogs::ShowWait(kind);
  shown_.ShowWait(kind);
}

void QtScriptDialogs::HideWait() {
  HeadlessDialogs::HideWait();
  shown_.HideWait();
}

// grab() renders the widget with its children, which includes a dialog framed inside that window.
QImage QtScriptDialogs::Screenshot(QWidget& window) { return window.grab().toImage(); }

}  // namespace platform::qt
