// TDBText: a label showing one field of the current row of a data source. Its
// Caption follows the field's display text on every change of row, data or state;
// it is empty while there is no data source, no open dataset or no such field.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/control.h"

namespace platform {

class TDataSource;
class TField;

class TDBText : public TGraphicControl {
 public:
  explicit TDBText(TComponent* owner);
  ~TDBText() override;

  // The source followed (null: none); it must outlive the label or be unset first.
  // Setting it or DataField refreshes Caption at once.
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return data_field_; }
  void SetDataField(std::string field_name);
  // The field shown, or null.
  TField* Field() const;

 private:
  class Link;
  void Refresh();

  std::unique_ptr<Link> link_;
  std::string data_field_;
};

}  // namespace platform
