/*
 * Shows a TableRequest as a modal dialog. The constructor copies the cells into an item model, and
 * the view reads that model through a filtering proxy, so typing in the filter hides rows without
 * changing the data. When the request has both chart series and rows, a line chart is placed above
 * the filter. The request is read only during construction.
 */
#include "platform/ui/qt/qt_table_dialog.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace platform::qt {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The request's line chart: a line a series over the rows, labelled by their first cells.
QChartView* LineChart(const TableRequest& request, QWidget* parent) {
  auto* chart = new QChart();
  QStringList categories;
  for (const std::vector<std::string>& row : request.rows) {
    categories << (row.empty() ? QString() : Q(row[0]));
  }
  auto* x = new QBarCategoryAxis();
  x->append(categories);
  chart->addAxis(x, Qt::AlignBottom);
  auto* y = new QValueAxis();
  y->setLabelFormat(request.chart_hours ? "%.0f h" : "%.1f");
  chart->addAxis(y, Qt::AlignLeft);
  double top = 0;
  // Stops at the shorter of the names and the value lists: three names with two lists draw two
  // lines.
  for (size_t s = 0; s < request.chart_series.size() && s < request.chart_values.size(); ++s) {
    auto* line = new QLineSeries();
    line->setName(Q(request.chart_series[s]));
    const std::vector<double>& values = request.chart_values[s];
    for (size_t i = 0; i < values.size() && i < request.rows.size(); ++i) {
      // A category axis centres its categories on 0, 1, 2 and so on, so the row index serves as x.
      line->append(static_cast<double>(i), values[i]);
      top = std::max(top, values[i]);
    }
    // The series has to belong to the chart before axes can be attached to it.
    chart->addSeries(line);
    line->attachAxis(x);
    line->attachAxis(y);
  }
  // Leaves a tenth of headroom: a top of 160 gives 0 to 176. Without a positive value the range is
  // 0 to 1, so it never has zero height.
  y->setRange(0, top > 0 ? top * 1.1 : 1);
  chart->legend()->setAlignment(Qt::AlignRight);
  // The view takes ownership of the chart, which was created without a parent.
  auto* view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  view->setFocusPolicy(Qt::NoFocus);
  view->setMinimumHeight(180);
  return view;
}
}  // namespace

TableDialog::TableDialog(const TableRequest& request, QWidget* parent)
    : QDialog(parent),
      filter_(new QLineEdit(this)),
      view_(new QTableView(this)),
      proxy_(new QSortFilterProxyModel(this)) {
  setWindowTitle(Q(request.title));
  setModal(true);

  auto* model = new QStandardItemModel(this);
  model->setColumnCount(static_cast<int>(request.columns.size()));
  QStringList headers;
  for (const std::string& c : request.columns) headers << Q(c);
  model->setHorizontalHeaderLabels(headers);
  for (const std::vector<std::string>& row : request.rows) {
    QList<QStandardItem*> items;
    for (size_t c = 0; c < request.columns.size(); ++c) {
      // A row shorter than the header is padded with blank cells, and cells beyond the last column
      // are dropped.
      auto* item = new QStandardItem(c < row.size() ? Q(row[c]) : QString());
      item->setEditable(false);
      items << item;
    }
    model->appendRow(items);
  }
  proxy_->setSourceModel(model);
  // -1 matches the filter against every column instead of one.
  proxy_->setFilterKeyColumn(-1);
  proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);

  view_->setModel(proxy_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setStretchLastSection(true);
  // Runs after the rows are in the model, since the widths come from their contents; filtering
  // later does not resize them.
  view_->resizeColumnsToContents();
  view_->setMinimumSize(560, 300);

  filter_->setPlaceholderText(QStringLiteral("Filtrar"));
  // The text is matched literally, so a typed "." or "*" finds that character.
  connect(filter_, &QLineEdit::textChanged, proxy_, &QSortFilterProxyModel::setFilterFixedString);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
  // Being the default button lets Enter close the dialog even from the filter box.
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  if (!request.chart_series.empty() && !request.rows.empty()) {
    layout->addWidget(LineChart(request, this));
  }
  layout->addWidget(filter_);
  layout->addWidget(view_);
  layout->addWidget(buttons);
  filter_->setFocus();
}

int TableDialog::ShownRows() const { return proxy_->rowCount(); }

}  // namespace platform::qt
