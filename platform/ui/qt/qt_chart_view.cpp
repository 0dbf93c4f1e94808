/*
 * Draws one set of bars per data series over shared categories, and skips the work when the data
 * has not changed. Show keeps a copy of the data, clears the chart, then builds series, axes and
 * title afresh, so nothing from the previous picture carries over.
 */
#include "platform/ui/qt/qt_chart_view.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QValueAxis>
#include <algorithm>

namespace platform::qt {

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
}  // namespace

ChartView::ChartView(QWidget* parent) : QChartView(parent) {
  setRenderHint(QPainter::Antialiasing);
  setFocusPolicy(Qt::NoFocus);
  chart()->legend()->setAlignment(Qt::AlignRight);
}

void ChartView::Show(const ChartData& shown, bool hours) {
  // The flag matters on the first call, when empty data would equal the default shown_.
  if (shown_once_ && shown == shown_) return;
  shown_ = shown;
  const ChartData& d = shown_;
  shown_once_ = true;
  QChart* c = chart();
  c->removeAllSeries();
  // removeAxis hands ownership back to the caller, hence the delete.
  for (QAbstractAxis* axis : c->axes()) {
    c->removeAxis(axis);
    delete axis;
  }
  if (d.categories.empty()) {
    c->setTitle(QString());
    return;
  }
  auto* series = new QBarSeries();
  double top = 0;
  for (size_t s = 0; s < d.series.size(); ++s) {
    auto* set = new QBarSet(Q(d.series[s]));
    for (double v : d.values[s]) {
      *set << v;
      top = std::max(top, v);
    }
    series->append(set);
  }
  c->addSeries(series);
  QStringList categories;
  for (const std::string& name : d.categories) categories << Q(name);
  auto* x = new QBarCategoryAxis();
  x->append(categories);
  c->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  auto* y = new QValueAxis();
  // Leaves a tenth of headroom: a tallest bar of 40 gives 0 to 44. With no positive value, 0 to 1
  // keeps the range from collapsing.
  y->setRange(0, top > 0 ? top * 1.1 : 1);
  y->setLabelFormat(hours ? "%.0f h" : "%.1f");
  c->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
  // The grid's current row, named so the chart follows it without colour alone.
  if (d.current >= 0 && d.current < static_cast<int>(d.categories.size())) {
    c->setTitle(QStringLiteral("▶ ") + Q(d.categories[static_cast<size_t>(d.current)]));
    for (QBarSet* set : series->barSets()) set->selectBar(d.current);
  } else {
    c->setTitle(QString());
  }
}

}  // namespace platform::qt
