// TableDialog: a read-only table of rows for the user to look through (a history, a
// list of absences): the request's title, a filter box that narrows the rows to those
// with a cell containing the typed text (case-insensitive), the columns and rows, and
// "Fechar". Nothing in it can be edited or chosen; Escape or Enter closes it.
#pragma once

#include <QDialog>

#include "platform/ui/dialogs.h"

class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

namespace platform::qt {

class TableDialog : public QDialog {
 public:
  TableDialog(const TableRequest& request, QWidget* parent);

  QLineEdit* FilterBox() const { return filter_; }
  QTableView* View() const { return view_; }
  // Rows shown under the current filter.
  int ShownRows() const;

 private:
  QLineEdit* filter_;
  QTableView* view_;
  QSortFilterProxyModel* proxy_;
};

}  // namespace platform::qt
