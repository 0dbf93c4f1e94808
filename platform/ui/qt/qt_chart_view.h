// The paired-bar chart of a TDBChart: a Qt Charts view redrawn from the model's
// ChartData, the current row's category named in the title.
#pragma once

#include <QChartView>

#include "platform/ui/dbchart.h"

namespace platform::qt {

class ChartView : public QChartView {
 public:
  explicit ChartView(QWidget* parent);
  // Shows `data` (as TDBChart::Data says), hours on the value axis when `hours`.
  void Show(const ChartData& shown, bool hours);

 private:
  ChartData shown_;
  bool shown_once_ = false;
};

}  // namespace platform::qt
