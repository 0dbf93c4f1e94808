/*
 * Shows a data grid in a Qt table view whose cells are drawn by the grid's own Paint. Changes flow
 * from the grid to the widget through SyncColumns and SyncData, which reset the item model, fit
 * the column widths and then place the editor. User input flows the other way: clicks and dragged
 * header widths become calls on the grid, and clicks end with the host's AfterUserAction. Two
 * offsets run through the code: Lead() shifts column indexes when there is a row indicator, and
 * TitleHeight() shifts the grid's coordinates to the viewport's.
 */
#include "platform/ui/qt/qt_grid_view.h"

#include <algorithm>
#include <exception>

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/keys.h"
#include "platform/ui/qt/qt_canvas.h"

namespace platform::qt {

// A valid parent means a cell, and cells of a flat table have no children. After Detach the count
// is 0 as well, without touching the grid.
int GridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !alive_ ? 0 : grid_.VisibleRowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !alive_ ? 0 : Lead() + grid_.Columns().Count();
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (!alive_ || o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // With an indicator, section 0 becomes -1 and gets no title, and section 1 becomes the grid's
  // column 0.
  section -= Lead();
  if (section < 0 || section >= grid_.Columns().Count()) return {};
  return Q(grid_.Columns()[section].TitleCaption());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!alive_ || role != Qt::DisplayRole || !index.isValid()) return {};
  TDataSet* ds = grid_.DataSet();
  const int column = index.column() - Lead();
  if (!ds || !ds->Active() || column < 0 || column >= grid_.Columns().Count()) return {};
  try {
    // View rows count from the top shown record: with TopRow at 11, view row 2 reads record 13.
    // `shown` has to stay in scope while the field's text is read.
    TDataSet::DisplayRow shown(*ds, grid_.TopRow() + index.row());
    TField* f = grid_.Columns()[column].Field();
    return f ? Q(f->DisplayText()) : QVariant();
  } catch (const std::exception&) {
    return {};
  }
}

GridView::GridView(WidgetHost& host, TDBGrid& grid, QWidget* parent)
    : QTableView(parent),
      host_(host),
      grid_(grid),
      model_(new GridModel(grid, this)),
      editor_(new QLineEdit(viewport())) {
  setModel(model_);
  // The grid decides through TopRow which records are shown, so the view must not scroll by
  // itself.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::NoFocus);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  verticalHeader()->hide();
  // The header has to be as high as TitleHeight() says, since painting and cell positions are
  // shifted by that amount.
  horizontalHeader()->setFixedHeight(kLine);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(8);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setShowGrid(false);
  setFrameShape(QFrame::StyledPanel);
  editor_->setFrame(false);
  editor_->setFocusPolicy(Qt::NoFocus);
  editor_->setContextMenuPolicy(Qt::NoContextMenu);
  editor_->setAcceptDrops(false);
  editor_->hide();
  connect(horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int section, int, int size) {
            const int index = section - model_->Lead();
            // Sections also resize when SyncColumns sets them. The sync depth tells those changes
            // from a user's drag, and the index test skips the indicator's section.
            if (host_.SyncDepth() || !model_->Alive() || index < 0 ||
                index >= grid_.Columns().Count()) {
              return;
            }
            // A section includes the column's one-pixel line: dragged to 81 it gives a width of
            // 80. The result is kept at 1 or more.
            grid_.Columns()[index].SetWidth(std::max(1, size - 1));
          });
}

void GridView::SyncColumns() {
  Syncing s(host_.SyncDepth());
  // The reset comes first so that the header has a section for each current column before sections
  // are addressed by index.
  model_->Reset();
  horizontalHeader()->setVisible(grid_.HasOption(dgTitles));
  const int lead = model_->Lead();
  if (lead) {
    horizontalHeader()->resizeSection(0, IndicatorWidth());
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  }
  for (int i = 0; i < grid_.Columns().Count(); ++i) {
    TColumn& col = grid_.Columns()[i];
    horizontalHeader()->resizeSection(lead + i, col.Width() + 1);
    horizontalHeader()->setSectionHidden(lead + i, !col.Visible());
  }
  // Fitting reads the texts of the freshly reset model, and the editor is placed last, once the
  // widths are settled.
  FitColumns();
  SyncEditor();
  viewport()->update();
}

void GridView::SyncData() {
  {
    Syncing s(host_.SyncDepth());
    model_->Reset();
  }
  FitColumns();
  SyncEditor();
  viewport()->update();
}

void GridView::FitColumns() {
  if (!model_->Alive()) return;
  const QFontMetrics title(horizontalHeader()->font());
  const QFontMetrics cell(ToQFont(grid_.Font()));
  // The header's margins either side of the title, and the cell's text inset.
  const int title_room = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 6;
  constexpr int kCellRoom = 8;
  const int lead = model_->Lead();
  const int rows = model_->rowCount({});
  for (int i = 0; i < grid_.Columns().Count(); ++i) {
    TColumn& col = grid_.Columns()[i];
    if (col.HasOwnWidth() || !col.Visible()) continue;
    int width = title.horizontalAdvance(Q(col.TitleCaption())) + title_room;
    const int button = col.ButtonStyle() == TColumnButtonStyle::cbsEllipsis ? kButtonWidth : 0;
    for (int r = 0; r < rows; ++r) {
      const QString text = model_->data(model_->index(r, lead + i), Qt::DisplayRole).toString();
      // Only the shown rows are measured. A text 120 pixels wide in a column with a button needs
      // 120 + 8 + 16 = 144, stored as 143; a need of 500 is cut to 400 and stored as 399.
      width = std::max(width, cell.horizontalAdvance(text) + kCellRoom + button);
    }
    // The model's width excludes the column's line.
    col.SetFittedWidth(std::min(width, kMaxFittedWidth) - 1);
  }
}

QRect GridView::CurrentCell() const {
  if (grid_.VisibleRowCount() == 0) return {};
  const int sel = grid_.SelectedIndex();
  if (sel < 0 || sel >= grid_.Columns().Count()) return {};
  const TRect r = grid_.CellRect(sel);
  // The grid's rectangles count from above the title row, while the viewport starts below the
  // header.
  return QRect(r.Left, r.Top - TitleHeight(), r.Width(), r.Height());
}

bool GridView::CurrentHasButton() const {
  const int sel = grid_.SelectedIndex();
  return sel >= 0 && sel < grid_.Columns().Count() &&
         grid_.Columns()[sel].ButtonStyle() == TColumnButtonStyle::cbsEllipsis;
}

QRect GridView::ButtonRect() const {
  const QRect cell = CurrentCell();
  // The button belongs to the cell the user works in: only while the grid has the focus.
  if (cell.isEmpty() || !CurrentHasButton() || !grid_.Focused()) return {};
  // QRect's right edge is inclusive, hence the + 1: a cell from 100 to 179 gets a button from 164
  // to 179.
  return QRect(cell.right() - kButtonWidth + 1, cell.top(), kButtonWidth, cell.height());
}

void GridView::SyncEditor() {
  if (!grid_.EditorMode()) {
    editor_->hide();
    return;
  }
  QRect cell = CurrentCell();
  if (cell.isEmpty()) {
    editor_->hide();
    return;
  }
  // Ends the editor just left of the button's place. The room is kept free even while the grid
  // lacks the focus and the button is not drawn.
  if (CurrentHasButton()) cell.setRight(cell.right() - kButtonWidth);
  editor_->setGeometry(cell);
  editor_->setFont(ToQFont(grid_.Font()));
  const QString text = Q(grid_.EditorText());
  // Setting an equal text again would needlessly reset the line edit's state. The caret goes to
  // the end either way.
  if (editor_->text() != text) editor_->setText(text);
  editor_->setCursorPosition(static_cast<int>(text.size()));
  editor_->show();
}

void GridView::paintEvent(QPaintEvent*) {
  if (!model_->Alive()) return;
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), ToQColor(grid_.Color()));
  p.save();
  // Moves the title row that the grid's coordinates include above the viewport's top edge, where
  // the header widget shows the titles.
  p.translate(0, -TitleHeight());
  QPainterCanvas canvas(p);
  host_.SetPainting(&grid_, &canvas);
  try {
    grid_.Paint();
  } catch (const std::exception& e) {
    // A draw handler that fails must not take the window down; what was drawn stays.
    qWarning("painting %s: %s", grid_.Name().c_str(), e.what());
  }
  // Reached after a caught exception too, so the host does not keep a pointer to the local canvas.
  host_.SetPainting(nullptr, nullptr);
  p.restore();

  const int rows = grid_.VisibleRowCount();
  p.setPen(QColor(192, 192, 192));
  int right = IndicatorWidth();
  if (right > 0) {
    const QColor face = ToQColor(clBtnFace);
    const int current = grid_.DataSet() ? grid_.DataSet()->RecNo() - grid_.TopRow() : -1;
    for (int line = 0; line < rows; ++line) {
      p.fillRect(QRect(0, line * kLine, kIndicator, kLine - 1), face);
      if (line == current) {
        const int mid = line * kLine + kLine / 2 - 1;
        const QPoint arrow[] = {{3, mid - 4}, {3, mid + 4}, {8, mid}};
        p.setBrush(Qt::black);
        p.drawPolygon(arrow, 3);
      }
    }
    p.setBrush(Qt::NoBrush);
    p.drawLine(kIndicator, 0, kIndicator, rows * kLine - 1);
  }
  for (int i = 0; i < grid_.Columns().Count(); ++i) {
    if (!grid_.Columns()[i].Visible()) continue;
    // `right` is the x just past the column's line: from 12 after the indicator, a width of 80
    // gives 93, and the line is drawn at 92.
    right += grid_.Columns()[i].Width() + 1;
    if (grid_.HasOption(dgColLines)) p.drawLine(right - 1, 0, right - 1, rows * kLine - 1);
  }
  if (grid_.HasOption(dgRowLines)) {
    for (int line = 1; line <= rows; ++line)
      p.drawLine(0, line * kLine - 1, right - 1, line * kLine - 1);
  }
  const QRect button = ButtonRect();
  if (!button.isEmpty()) {
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = button;
    opt.text = QStringLiteral("…");
    opt.state |= QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
  }
}

void GridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !model_->Alive()) return;
  TShiftState shift;
  if (event->modifiers() & Qt::ShiftModifier) shift = shift | ssShift;
  if (event->modifiers() & Qt::ControlModifier) shift = shift | ssCtrl;
  Click(event->position().toPoint(), shift);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !model_->Alive()) return;
  // The first press of the double click has already gone through Click, so the cell under the
  // mouse is normally current by now. F2 then asks the grid to open its editor.
  if (CurrentCell().contains(event->position().toPoint()) && !grid_.EditorMode()) {
    if (grid_.Focused()) grid_.UserKey(VK_F2);
    host_.AfterUserAction();
  }
}

void GridView::Click(QPoint at, TShiftState shift) {
  const int rows = grid_.VisibleRowCount();
  const int line = at.y() / kLine;
  int column = -1;
  int x = IndicatorWidth();
  for (int i = 0; i < grid_.Columns().Count(); ++i) {
    if (!grid_.Columns()[i].Visible()) continue;
    const int w = grid_.Columns()[i].Width() + 1;
    // The column's line counts as part of it: after a 12 pixel indicator, widths 80 and 50 cover
    // 12 to 92 and 93 to 143. A click on the indicator leaves -1 and ends as a plain focus
    // request.
    if (at.x() >= x && at.x() < x + w) column = i;
    x += w;
  }
  if (ButtonRect().contains(at) && grid_.Focused()) {
    grid_.UserEditButton();
  } else if (line < rows && column >= 0) {
    TDataSet* ds = grid_.DataSet();
    const int row = grid_.TopRow() + line;
    bool acted = false;
    const bool picking = grid_.HasOption(dgMultiSelect);
    // Without multi-select, a click on the current row is no row change. Lines past the last
    // record are left out in both cases.
    if (ds && (row != ds->RecNo() || picking) && row <= ds->RecordCount()) {
      grid_.UserClickRow(row, shift);
      acted = true;
    }
    // After a row click the column follows only if the grid has the focus; a click that changed no
    // row may move the column regardless.
    if (column != grid_.SelectedIndex() && (!acted || grid_.Focused())) {
      grid_.UserClickColumn(grid_.Columns()[column].FieldName());
      acted = true;
    }
    if (!acted) grid_.UserFocus();
  } else {
    grid_.UserFocus();
  }
  host_.AfterUserAction();
}

}  // namespace platform::qt
