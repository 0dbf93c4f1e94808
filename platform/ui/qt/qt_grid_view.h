// The data grid's widget: a table view over an item model of the grid's shown rows,
// painted by the model's own Paint, with the cell editor on top and the clicks and
// double clicks handed to the model.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include "platform/ui/dbgrid.h"
#include "platform/ui/keys.h"
#include "platform/ui/qt/qt_widget_host.h"

class QLineEdit;

namespace platform::qt {

// The model's grid geometry: rows of 18 pixels and a one-pixel line.
inline constexpr int kLine = 19;
inline constexpr int kButtonWidth = 16;
inline constexpr int kIndicator = 11;

// The grid's item model: the shown rows and the columns, for the header and for
// whoever reads the view's items; painting goes through the model's own Paint.
class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(TDBGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

  // The grid is going: the model shows nothing from now on.
  void Detach() {
    beginResetModel();
    alive_ = false;
    endResetModel();
  }
  bool Alive() const { return alive_; }

  int rowCount(const QModelIndex& parent) const override;
  // With a row indicator, the view's first column is the indicator's; the grid's
  // columns follow.
  int Lead() const { return grid_.HasOption(dgIndicator) ? 1 : 0; }
  int columnCount(const QModelIndex& parent) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  TDBGrid& grid_;
  bool alive_ = true;
};

// The grid's view: draws through the model's Paint on the back end's canvas, places the
// cell editor over the current cell and hands clicks, double clicks and column widths
// dragged in the header to the model. Takes no focus of its own: the model decides it.
class GridView : public QTableView {
 public:
  // `host` and `grid` must outlive the view.
  GridView(WidgetHost& host, TDBGrid& grid, QWidget* parent);

  TDBGrid& Grid() const { return grid_; }
  QLineEdit* Editor() const { return editor_; }
  GridModel* Model() const { return model_; }
  int TitleHeight() const { return grid_.HasOption(dgTitles) ? kLine : 0; }
  // The row indicator's column, left of the data cells, with its line.
  int IndicatorWidth() const { return grid_.HasOption(dgIndicator) ? kIndicator + 1 : 0; }

  // The header from the grid's columns (titles, widths, hidden ones), then the editor.
  void SyncColumns();
  // The shown rows again from the dataset, then the editor.
  void SyncData();
  // Columns without a width of their own (none in the design, none dragged) take the
  // width of their title or their widest shown text, whichever is wider, up to
  // kMaxFittedWidth; the others keep theirs.
  void FitColumns();
  static constexpr int kMaxFittedWidth = 400;

  // The current cell in viewport coordinates, or an empty rectangle.
  QRect CurrentCell() const;
  // Whether the current cell's column shows an ellipsis button.
  bool CurrentHasButton() const;
  // The ellipsis button of the current cell while the grid has the focus, or empty.
  QRect ButtonRect() const;
  // The cell editor shown over the current cell with the model's text in editor mode,
  // hidden otherwise.
  void SyncEditor();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // A left click at `at` with `shift` held: the button, a row, a column or just the
  // focus, in that order. On a multi-selecting grid every row click reaches the model,
  // which picks rows with Ctrl and Shift.
  void Click(QPoint at, TShiftState shift);

  WidgetHost& host_;
  TDBGrid& grid_;
  GridModel* model_;
  QLineEdit* editor_;
};

}  // namespace platform::qt
