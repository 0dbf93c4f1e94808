/*
 * Turns requests from the platform's dialog interface into modal Qt dialogs, and keeps the window
 * painting while a slow call runs. The request text is converted to Qt strings, the dialog blocks
 * in exec(), and the answer goes back as a plain value, with nullopt for a cancelled one. The wait
 * overlay's timer doubles as the state that RunCall tests: with it active the work moves to a
 * worker thread, otherwise it runs in place. ShowWait therefore has to come before RunCall for the
 * animation to turn, and HideWait after it.
 */
#include "platform/ui/qt/qt_dialogs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/qt/qt_table_dialog.h"

namespace platform::qt {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The host's name for the application (Qt falls back on the program's name).
QString Title() { return QApplication::applicationDisplayName(); }

// A text taller than the screen leaves room for goes into a scroll area in the label's
// place, so the box and its buttons stay on the screen (a summary of every operator of a
// team is one line each).
void FitToScreen(QMessageBox& box, QWidget* parent) {
  QScreen* screen =
      parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  // This is the object name Qt gives the text label inside a message box. If no such child is
  // found, the box is left as it was built.
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (!screen || !label || !box.layout()) return;
  // The rest of the screen: the title bar, the buttons and the box's margins.
  const int room = std::max(120, screen->availableGeometry().height() - 220);
  // Wrapping makes a long line grow downwards instead of sideways. The height is then measured at
  // no more than half the screen's width: with 1920 by 1040 available, the width is capped at 960
  // and the text may be 820 high before it scrolls.
  label->setWordWrap(true);
  const int width = std::min(label->sizeHint().width(), screen->availableGeometry().width() / 2);
  if (label->heightForWidth(width) <= room) return;
  auto* scroll = new QScrollArea(&box);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // replaceWidget hands back the layout item that held the label, and the caller owns it. The
  // label itself survives and moves into the scroll area on the next line.
  delete box.layout()->replaceWidget(label, scroll);
  scroll->setWidget(label);
  // The scroll bar's width is added so that the text keeps the width it was measured for.
  scroll->setMinimumSize(width + scroll->verticalScrollBar()->sizeHint().width(), room);
}

}  // namespace

// ---------------------------------------------------------------- search list

SearchListDialog::SearchListDialog(const SearchListRequest& request, QWidget* parent)
    : QDialog(parent),
      filter_(new QLineEdit(this)),
      view_(new QTableView(this)),
      model_(new QStandardItemModel(this)),
      proxy_(new QSortFilterProxyModel(this)) {
  setWindowTitle(Q(request.title));
  setModal(true);

  model_->setColumnCount(static_cast<int>(request.columns.size()));
  QStringList headers;
  for (const std::string& c : request.columns) headers << Q(c);
  model_->setHorizontalHeaderLabels(headers);
  for (size_t r = 0; r < request.rows.size(); ++r) {
    QList<QStandardItem*> items;
    for (size_t c = 0; c < request.columns.size(); ++c) {
      // A row with fewer cells than there are columns is filled up with empty ones; cells beyond
      // the last column are ignored.
      auto* item = new QStandardItem(c < request.rows[r].size() ? Q(request.rows[r][c]) : "");
      item->setEditable(false);
      // The row's index in the request travels with its cells, because a row's position in the
      // view changes as soon as the filter hides something.
      item->setData(static_cast<qulonglong>(r), Qt::UserRole);
      items << item;
    }
    model_->appendRow(items);
  }
  proxy_->setSourceModel(model_);
  // A key column of -1 makes the proxy look for the text in all columns.
  proxy_->setFilterKeyColumn(-1);
  proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);

  view_->setModel(proxy_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setStretchLastSection(true);
  view_->resizeColumnsToContents();
  view_->setMinimumSize(460, 260);

  filter_->setPlaceholderText(QStringLiteral("Filtrar"));
  filter_->installEventFilter(this);
  // Filtering can hide the current row, so the first remaining one is selected and Enter still has
  // something to choose. With no match left, accept() finds no valid index and the dialog stays
  // open.
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    proxy_->setFilterFixedString(text);
    if (proxy_->rowCount() > 0) view_->selectRow(0);
  });
  connect(view_, &QTableView::doubleClicked, this, [this] { accept(); });

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  // accept is virtual, so the OK button also ends up in the override below, which records the
  // choice.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(filter_);
  layout->addWidget(view_);
  layout->addWidget(buttons);
  if (proxy_->rowCount() > 0) view_->selectRow(0);
  filter_->setFocus();
}

int SearchListDialog::ShownRows() const { return proxy_->rowCount(); }

// Looks for the request's index among the rows the filter lets through. A row that is filtered out
// is not found, and the selection stays as it was.
void SearchListDialog::SelectRow(size_t row) {
  for (int r = 0; r < proxy_->rowCount(); ++r) {
    if (proxy_->index(r, 0).data(Qt::UserRole).toULongLong() == row) {
      view_->selectRow(r);
      return;
    }
  }
}

void SearchListDialog::accept() {
  const QModelIndex current = view_->currentIndex();
  if (!current.isValid()) return;  // nothing shown to choose
  // Reads back the index stored with the cells. If the filter leaves rows 3 and 7 of the request
  // and the second shown row is current, the result is 7, not 1.
  chosen_ = static_cast<size_t>(current.siblingAtColumn(0).data(Qt::UserRole).toULongLong());
  QDialog::accept();
}

bool SearchListDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
        key->key() == Qt::Key_PageDown) {
      // The view handles the key while the typing focus stays in the filter box. Returning true
      // keeps the line edit from handling the same key again.
      QApplication::sendEvent(view_, event);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- wait animation

WaitOverlay::WaitOverlay(QWidget* over) : QWidget(over), timer_(new QTimer(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  setCursor(Qt::WaitCursor);
  hide();
  // A step of 15 degrees every 40 ms takes 24 ticks, or about one second, for a full turn.
  timer_->setInterval(40);
  connect(timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 15) % 360;
    update();
  });
  // As a child outside any layout, the overlay is not resized with its parent. It watches the
  // parent's resize events and follows them in eventFilter.
  over->installEventFilter(this);
}

QString WaitOverlay::KindText(int kind) {
  switch (kind) {
    case 1:
      return QStringLiteral("Excluindo...");
    case 2:
      return QStringLiteral("Gravando...");
    case 3:
      return QStringLiteral("Imprimindo...");
    case 4:
      return QStringLiteral("Pesquisando...");
    case 5:
      return QStringLiteral("Enviando...");
    case 6:
      return QStringLiteral("Carregando...");
    case 7:
      return QStringLiteral("Copiando...");
    default:
      return QStringLiteral("Aguarde...");
  }
}

// Calling this while the overlay is already running changes the text and restarts the timer; the
// arc goes on from its current angle.
void WaitOverlay::Start(int kind) {
  kind_ = kind;
  setGeometry(parentWidget()->rect());
  raise();
  show();
  timer_->start();
  // Draws the first frame at once instead of leaving it to the event loop, which may not get a
  // turn before the caller starts its work.
  repaint();
}

void WaitOverlay::Stop() {
  timer_->stop();
  hide();
}

bool WaitOverlay::Running() const { return timer_->isActive(); }

bool WaitOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
  }
  return QWidget::eventFilter(watched, event);
}

void WaitOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The alpha of 110 out of 255 leaves the window visible through the veil.
  p.fillRect(rect(), QColor(255, 255, 255, 110));
  const QRect box(width() / 2 - 110, height() / 2 - 45, 220, 90);
  p.setPen(QColor(90, 90, 90));
  p.setBrush(QColor(250, 250, 250));
  p.drawRoundedRect(box, 8, 8);
  const QRect ring(box.left() + 18, box.top() + 25, 40, 40);
  p.setPen(QPen(QColor(215, 215, 215), 5));
  p.drawEllipse(ring);
  p.setPen(QPen(QColor(0, 120, 215), 5, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise. Negating the start makes
  // the arc turn clockwise: at angle 15 it starts at -240 and spans 1600, which is 100 degrees.
  p.drawArc(ring, -angle_ * 16, 100 * 16);
  p.setPen(Qt::black);
  // The text starts 71 pixels into the 220 pixel box and is 142 wide, so 7 pixels stay free at the
  // right.
  p.drawText(QRect(ring.right() + 14, box.top(), box.right() - ring.right() - 20, box.height()),
             Qt::AlignVCenter | Qt::AlignLeft, KindText(kind_));
}

// ---------------------------------------------------------------- dialog services

namespace {

// Holds the user's input (keys, clicks, wheel) that reaches the application while a
// call runs, whatever way it came in, and hands it on in order afterwards.
class InputHold : public QObject {
 public:
  // A filter on the application object sees events before their receivers do, whichever window
  // they are meant for.
  InputHold() { qApp->installEventFilter(this); }
  ~InputHold() override { Release(); }
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

  void Release() {
    // The filter has to go first, or the events posted below would be caught and held again when
    // they are delivered. A second call, such as the destructor's after an explicit Release, finds
    // an empty list and does nothing.
    qApp->removeEventFilter(this);
    for (auto& [receiver, event] : held_) {
      // The receiver may have been destroyed during the call; its pointer is then null and the
      // event is freed with the list. Otherwise postEvent takes over ownership, hence release().
      if (receiver) {
        QCoreApplication::postEvent(receiver, event.release());
      }
    }
    held_.clear();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        if (event->type() != QEvent::ShortcutOverride) {
          // The event belongs to its sender and is gone after dispatch, so a copy is kept. A
          // ShortcutOverride is swallowed without one.
          held_.emplace_back(watched, std::unique_ptr<QEvent>(event->clone()));
        }
        return true;
      default:
        return false;
    }
  }

 private:
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

}  // namespace

QtDialogs::QtDialogs(QWidget* window) { SetWindow(window); }

QtDialogs::~QtDialogs() = default;

void QtDialogs::SetWindow(QWidget* window) {
  window_ = window;
  if (overlay_) overlay_->deleteLater();
  // The overlay is the window's child and dies with it. The guarded pointer then reads null, and
  // the wait methods do nothing.
  overlay_ = window ? new WaitOverlay(window) : nullptr;
}

std::unique_ptr<QMessageBox> QtDialogs::BuildMessage(MessageKind kind, const std::string& text,
                                                     QWidget* parent) {
  const QMessageBox::Icon icon = kind == MessageKind::Error     ? QMessageBox::Critical
                                 : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                : QMessageBox::Information;
  auto box = std::make_unique<QMessageBox>(icon, Title(), Q(text), QMessageBox::Ok, parent);
  // Plain text keeps markup characters in a message visible as typed. It is set before
  // FitToScreen, which measures the label.
  box->setTextFormat(Qt::PlainText);
  FitToScreen(*box, parent);
  return box;
}

std::unique_ptr<QMessageBox> QtDialogs::BuildConfirm(const std::string& text, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, Title(), Q(text),
                                           QMessageBox::Yes | QMessageBox::No, parent);
  box->setTextFormat(Qt::PlainText);
  box->button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
  box->button(QMessageBox::No)->setText(QStringLiteral("Não"));
  box->setDefaultButton(QMessageBox::No);
  // Escape and closing the box count as No, so Confirm returns true only for an explicit "Sim".
  box->setEscapeButton(QMessageBox::No);
  FitToScreen(*box, parent);
  return box;
}

void QtDialogs::ShowMessage(MessageKind kind, const std::string& text) {
  BuildMessage(kind, text, window_)->exec();
}

void QtDialogs::ShowError(const std::string& text) {
  BuildMessage(MessageKind::Error, text, window_)->exec();
}

bool QtDialogs::Confirm(const std::string& text) {
  return BuildConfirm(text, window_)->exec() == QMessageBox::Yes;
}

std::optional<size_t> QtDialogs::SearchList(const SearchListRequest& request) {
  if (request.rows.empty()) {
    ShowMessage(MessageKind::Information, request.empty_message);
    return std::nullopt;
  }
  SearchListDialog dialog(request, window_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Chosen();
}

void QtDialogs::ShowTable(const TableRequest& request) {
  if (request.rows.empty()) {
    ShowMessage(MessageKind::Information, request.empty_message);
    return;
  }
  TableDialog(request, window_).exec();
}

std::optional<std::string> QtDialogs::SaveFileName(const SaveFileRequest& request) {
  QFileDialog dialog(window_, Q(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (const SaveFileRequest::Filter& f : request.filters) {
    // Builds Qt's filter form: a description "Texto" with patterns "*.txt" becomes "Texto
    // (*.txt)".
    filters << Q(f.description) + QStringLiteral(" (") + Q(f.patterns) + QStringLiteral(")");
  }
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(Q(request.default_suffix));
  dialog.selectFile(Q(request.suggested_name));
  // Overwriting an existing file is asked by the dialog itself.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().first().toStdString();
}

void QtDialogs::ShowWait(int kind) {
  if (overlay_) overlay_->Start(kind);
}

void QtDialogs::HideWait() {
  if (overlay_) overlay_->Stop();
}

bool QtDialogs::WaitRunning() const { return overlay_ && overlay_->Running(); }

void QtDialogs::RunCall(const std::function<void()>& work) {
  // Without the animation there is nothing to keep painting, so the work runs on the caller's
  // thread and its exceptions pass straight through.
  if (!WaitRunning()) {
    work();
    return;
  }
  // Installed before the worker starts, so that input is held from the beginning of the call.
  InputHold hold;
  std::exception_ptr error;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      // An exception leaving a thread's function would end the program. It is stored here and
      // rethrown on the calling thread after the join, which also makes the read of `error` safe
      // without a lock.
      error = std::current_exception();
    }
    done = true;
  });
  // Painting and timers run (the poll wakes the loop to see the call done); the user's
  // input waits until the call is done.
  QTimer poll;
  // WaitForMoreEvents sleeps until an event arrives, and setting `done` is not an event. The 10 ms
  // timer bounds how long the loop can sleep past the end of the work.
  poll.start(10);
  while (!done) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
  }
  // The worker uses this function's locals by reference, so it must have ended before they go out
  // of scope.
  worker.join();
  // Held input is posted whether the work succeeded or failed, and before a possible rethrow
  // leaves the function.
  hold.Release();
  if (error) std::rethrow_exception(error);
}

}  // namespace platform::qt
