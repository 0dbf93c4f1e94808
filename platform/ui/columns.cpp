/*
 * Ties grid columns to dataset fields by name and reports changes to the grid. A column stores the
 * name and looks the field up at each call, so it holds no field pointer that could go stale.
 * Setters here store the value before calling ColumnChanged; adding or clearing columns ends in
 * ColumnsChanged.
 */
#include "platform/ui/columns.h"

#include "platform/core/exceptions.h"
#include "platform/core/text_case.h"
#include "platform/data/dataset.h"
#include "platform/ui/dbgrid.h"

namespace platform {

TColumn::TColumn(TDBGrid& grid) : grid_(grid) {}

int TColumn::Index() const {
  const auto& cols = grid_.Columns().columns_;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (cols[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void TColumn::SetFieldName(std::string name) {
  field_name_ = std::move(name);
  grid_.ColumnChanged(*this, "FieldName");
}

TField* TColumn::Field() const {
  TDataSet* ds = grid_.DataSet();
  if (!ds || !ds->Active() || field_name_.empty()) return nullptr;
  return ds->FindField(field_name_);
}

std::string TColumn::TitleCaption() const {
  // The flag decides, not the text: a title set to an empty string stays empty.
  if (has_title_) return title_;
  if (TField* f = Field()) return f->DisplayLabel();
  // A persistent field names its column before its dataset first opens too.
  TDataSet* ds = grid_.DataSet();
  if (TField* f = ds && !field_name_.empty() ? ds->FindField(field_name_) : nullptr) {
    return f->DisplayLabel();
  }
  return field_name_;
}

void TColumn::SetTitleCaption(std::string caption) {
  title_ = std::move(caption);
  has_title_ = true;
  grid_.ColumnChanged(*this, "Title");
}

void TColumn::SetWidth(int width) {
  // Set even when the number stays the same; SetFittedWidth leaves this mark alone.
  own_width_ = true;
  width_ = width;
  grid_.ColumnChanged(*this, "Width");
}

void TColumn::SetFittedWidth(int width) {
  if (width_ == width) return;
  width_ = width;
  grid_.ColumnChanged(*this, "Width");
}

void TColumn::SetButtonStyle(TColumnButtonStyle style) {
  if (button_style_ == style) return;
  button_style_ = style;
  grid_.ColumnChanged(*this, "ButtonStyle");
}

void TColumn::SetVisible(bool visible) {
  visible_ = visible;
  grid_.ColumnChanged(*this, "Visible");
}

TColumn& TDBGridColumns::Items(int index) const {
  // With 3 columns, 0 to 2 pass; the -1 IndexOfField gives for no match throws.
  if (index < 0 || index >= Count()) {
    throw Exception("Column index out of range (" + std::to_string(index) + ")");
  }
  return *columns_[static_cast<size_t>(index)];
}

TColumn& TDBGridColumns::Add() {
  // Each column is allocated on its own, so the returned reference survives growth of the vector,
  // until Clear.
  columns_.push_back(std::make_unique<TColumn>(grid_));
  grid_.ColumnsChanged();
  return *columns_.back();
}

void TDBGridColumns::Clear() {
  columns_.clear();
  grid_.ColumnsChanged();
}

int TDBGridColumns::IndexOfField(const std::string& field_name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    // Compares names, not fields, so no open dataset is needed.
    if (SameTextIgnoringCase(columns_[i]->FieldName(), field_name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace platform
