// The dialog services as real dialogs:
//   ShowMessage / ShowError  modal message boxes with the text exactly as given; a text
//                            taller than the screen scrolls inside a box that fits it;
//   Confirm                  a modal yes/no question ("Sim" / "Não"), "Não" the default,
//                            since what is confirmed (a deletion) cannot be taken back;
//   SearchList               the modal search list (SearchListDialog);
//   ShowTable                a modal read-only table (TableDialog), or the empty
//                            message as an information box when it has no rows;
//   SaveFileName             the platform's save-file dialog, which asks before
//                            replacing an existing file;
//   ShowWait / HideWait      the wait animation over the main window (WaitOverlay).
// RunCall is the host's call runner: while the wait animation is up, a remote call's
// blocking part runs on a worker thread and the UI thread keeps painting (the animation
// turns) without taking user input, which waits until the call is done; the caller
// still sees a synchronous call.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "platform/ui/dialogs.h"

class QLineEdit;
class QMessageBox;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace platform::qt {

// The modal search list: the request's title, a filter box that narrows the rows to
// those with a cell containing the typed text (case-insensitive), the columns and
// rows. Enter or a double click chooses the current row, Escape cancels; Up and Down in
// the filter box move through the rows.
class SearchListDialog : public QDialog {
 public:
  SearchListDialog(const SearchListRequest& request, QWidget* parent);

  // The chosen row as an index into the request's rows, or nothing (cancelled, or no
  // row shown when Enter was pressed).
  std::optional<size_t> Chosen() const { return chosen_; }

  // Makes the row with index `row` of the request current, as a click would.
  void SelectRow(size_t row);

  QLineEdit* FilterBox() const { return filter_; }
  QTableView* View() const { return view_; }
  // Rows shown under the current filter.
  int ShownRows() const;

  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* filter_;
  QTableView* view_;
  QStandardItemModel* model_;
  QSortFilterProxyModel* proxy_;
  std::optional<size_t> chosen_;
};

// The wait animation: a veil over the window with a turning arc and the kind's text.
class WaitOverlay : public QWidget {
 public:
  explicit WaitOverlay(QWidget* over);

  void Start(int kind);
  void Stop();
  bool Running() const;
  // What the overlay says for a kind ("Carregando..." for 6).
  static QString KindText(int kind);
  int Angle() const { return angle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimer* timer_;
  int angle_ = 0;
  int kind_ = 0;
};

class QtDialogs : public DialogService {
 public:
  // `window`: the main window the dialogs and the animation belong to; may be set
  // later (SetWindow), before the first dialog.
  explicit QtDialogs(QWidget* window = nullptr);
  ~QtDialogs() override;

  void SetWindow(QWidget* window);
  QWidget* Window() const { return window_; }

  void ShowMessage(MessageKind kind, const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  std::optional<size_t> SearchList(const SearchListRequest& request) override;
  void ShowTable(const TableRequest& request) override;
  std::optional<std::string> SaveFileName(const SaveFileRequest& request) override;
  void ShowWait(int kind) override;
  void HideWait() override;

  bool WaitRunning() const;
  WaitOverlay* Overlay() const { return overlay_; }

  // Runs `work` (a remote call's blocking part) as the class comment says; its
  // exception is rethrown here.
  void RunCall(const std::function<void()>& work);

  // The dialogs as built for showing, for the scripted host that shows them without
  // waiting.
  static std::unique_ptr<QMessageBox> BuildMessage(MessageKind kind, const std::string& text,
                                                   QWidget* parent);
  static std::unique_ptr<QMessageBox> BuildConfirm(const std::string& text, QWidget* parent);

 private:
  QPointer<QWidget> window_;
  QPointer<WaitOverlay> overlay_;
};

}  // namespace platform::qt
