// TDBChart: paired bars over the rows of a data source, a category a row (the display
// text of CategoryField) and a series a value field (named by its display label, its
// values as numbers), in the rows' view order, the current row marked. The model keeps
// what the chart shows and recomputes it on every change of row, data or state of the
// source; the back end draws it (the headless one draws nothing), told by the
// property "Chart".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace platform {

class TDataSource;

struct ChartData {
  std::vector<std::string> categories;      // a row each, in view order
  std::vector<std::string> series;          // a value field each
  std::vector<std::vector<double>> values;  // values[series][category]; null reads 0
  int current = -1;                         // the current row's category, -1 for none
  friend bool operator==(const ChartData&, const ChartData&) = default;
};

class TDBChart : public TGraphicControl {
 public:
  explicit TDBChart(TComponent* owner);
  ~TDBChart() override;

  // The source followed (null: none); it must outlive the chart or be unset first.
  // Setting it or the fields recomputes the chart at once.
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  void SetCategoryField(std::string field_name);
  void SetValueFields(std::vector<std::string> field_names);

  // Values are hours: the back end's axis reads them as such.
  bool HoursAxis() const { return hours_axis_; }
  void SetHoursAxis(bool hours) { hours_axis_ = hours; }

  // What the chart shows now: empty without a source, an open dataset or the fields
  // (a missing field shows no chart rather than a wrong one), or while the source's
  // dataset is editing (its rows are the grid's to show then).
  const ChartData& Data() const { return data_; }

 private:
  class Link;
  void Refresh();

  std::unique_ptr<Link> link_;
  std::string category_field_;
  std::vector<std::string> value_fields_;
  bool hours_axis_ = false;
  ChartData data_;
};

}  // namespace platform
