#include "platform/ui/qt/qt_table_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace platform::qt {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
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
      auto* item = new QStandardItem(c < row.size() ? Q(row[c]) : QString());
      item->setEditable(false);
      items << item;
    }
    model->appendRow(items);
  }
  proxy_->setSourceModel(model);
  proxy_->setFilterKeyColumn(-1);
  proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);

  view_->setModel(proxy_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setStretchLastSection(true);
  view_->resizeColumnsToContents();
  view_->setMinimumSize(560, 300);

  filter_->setPlaceholderText(QStringLiteral("Filtrar"));
  connect(filter_, &QLineEdit::textChanged, proxy_, &QSortFilterProxyModel::setFilterFixedString);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(filter_);
  layout->addWidget(view_);
  layout->addWidget(buttons);
  filter_->setFocus();
}

int TableDialog::ShownRows() const { return proxy_->rowCount(); }

}  // namespace platform::qt
