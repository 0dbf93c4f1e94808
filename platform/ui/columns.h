// Grid columns: which field a data grid shows, under which title, how wide, with which
// button. A column names its field; it finds the field in the grid's dataset when
// asked, so it shows the field whatever the field's own Visible says.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/graphics.h"

namespace platform {

class TDBGrid;
class TField;

// cbsAuto: no button here (there are no pick lists in this model).
enum class TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

class TColumn {
 public:
  explicit TColumn(TDBGrid& grid);
  TColumn(const TColumn&) = delete;
  TColumn& operator=(const TColumn&) = delete;

  TDBGrid& Grid() const { return grid_; }
  // Position in the grid's column collection.
  int Index() const;

  // Setters of the column's properties tell the grid, which tells its back end; none
  // fires an event.
  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(std::string name);
  // The field of that name in the grid's dataset, or null (no dataset, not open, no
  // such field).
  TField* Field() const;

  // The title: the one set, else the field's display label, else the field name.
  std::string TitleCaption() const;
  void SetTitleCaption(std::string caption);

  // Pixels; 64 unless set.
  int Width() const { return width_; }
  void SetWidth(int width);

  // cbsEllipsis shows the edit button in the column's cells (OnEditButtonClick).
  TColumnButtonStyle ButtonStyle() const { return button_style_; }
  void SetButtonStyle(TColumnButtonStyle style);

  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }

 private:
  TDBGrid& grid_;
  std::string field_name_;
  std::string title_;
  bool has_title_ = false;
  int width_ = 64;
  TColumnButtonStyle button_style_ = TColumnButtonStyle::cbsAuto;
  bool read_only_ = false;
  bool visible_ = true;
  TColor color_ = clWindow;
};

// The grid's columns, in display order. The grid owns them.
class TDBGridColumns {
 public:
  explicit TDBGridColumns(TDBGrid& grid) : grid_(grid) {}

  int Count() const { return static_cast<int>(columns_.size()); }
  // Throws Exception for an index out of range.
  TColumn& Items(int index) const;
  TColumn& operator[](int index) const { return Items(index); }
  // A new column at the end; the collection keeps it.
  TColumn& Add();
  void Clear();
  // The index of the first column naming `field_name` (case-insensitive), or -1.
  int IndexOfField(const std::string& field_name) const;

 private:
  friend class TColumn;
  TDBGrid& grid_;
  std::vector<std::unique_ptr<TColumn>> columns_;
};

}  // namespace platform
