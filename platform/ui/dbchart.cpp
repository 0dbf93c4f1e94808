/*
 * Keeps chart data in step with a dataset. The link turns the dataset's notifications into
 * Refresh, as do the setters for source and fields, and Refresh rebuilds the data from scratch and
 * tells the back end only when the result differs.
 */
#include "platform/ui/dbchart.h"

#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"

namespace platform {

class TDBChart::Link : public TDataLink {
 public:
  explicit Link(TDBChart& owner) : owner_(owner) {}

 protected:
  void ActiveChanged() override { owner_.Refresh(); }
  void DataSetChanged() override { owner_.Refresh(); }
  void DataSetScrolled(int) override { owner_.Refresh(); }
  void RecordChanged(TField*) override { owner_.Refresh(); }
  void EditingChanged() override { owner_.Refresh(); }

 private:
  TDBChart& owner_;
};

TDBChart::TDBChart(TComponent* owner)
    : TGraphicControl(owner), link_(std::make_unique<Link>(*this)) {}

// Ends the link first, so that no notification can reach Refresh while the other members are being
// destroyed.
TDBChart::~TDBChart() { link_.reset(); }

TDataSource* TDBChart::DataSource() const { return link_->DataSource(); }

void TDBChart::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  Refresh();
}

void TDBChart::SetCategoryField(std::string field_name) {
  category_field_ = std::move(field_name);
  Refresh();
}

void TDBChart::SetValueFields(std::vector<std::string> field_names) {
  value_fields_ = std::move(field_names);
  Refresh();
}

void TDBChart::Refresh() {
  ChartData next;
  TDataSet* ds = link_->DataSet();
  TField* category = ds && ds->Active() ? ds->FindField(category_field_) : nullptr;
  std::vector<TField*> values;
  // A null category also covers a missing or closed dataset, so ds is used here only when category
  // is set.
  for (const std::string& name : value_fields_) {
    if (TField* f = category ? ds->FindField(name) : nullptr) values.push_back(f);
  }
  // One unknown name empties the chart: of three names with one missing, two fields are found and
  // 2 != 3.
  if (category && !values.empty() && values.size() == value_fields_.size() &&
      ds->State() == dsBrowse && ds->DisplayedRow() == 0) {
    for (TField* f : values) next.series.push_back(f->DisplayLabel());
    next.values.resize(values.size());
    const int rows = ds->DisplayRowCount();
    for (int row = 1; row <= rows; ++row) {
      // While this guard lives, the fields read the given row instead of the current one.
      TDataSet::DisplayRow shown(*ds, row);
      next.categories.push_back(category->DisplayText());
      for (size_t s = 0; s < values.size(); ++s) next.values[s].push_back(values[s]->AsFloat());
    }
    // RecNo counts from 1 and categories from 0, so record 3 marks category 2.
    if (!ds->IsEmpty()) next.current = ds->RecNo() - 1;
  }
  if (next == data_) return;
  data_ = std::move(next);
  Changed("Chart");
}

}  // namespace platform
