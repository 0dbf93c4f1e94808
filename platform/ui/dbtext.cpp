/*
 * Keeps a label's caption equal to one field's display text: link notifications and changes of
 * source or field name all end in Refresh, which finds the field again by name instead of keeping
 * a pointer.
 */
#include "platform/ui/dbtext.h"

#include "platform/data/datasource.h"

namespace platform {

class TDBText::Link : public TDataLink {
 public:
  explicit Link(TDBText& owner) : owner_(owner) {}

 protected:
  void ActiveChanged() override { owner_.Refresh(); }
  void DataSetChanged() override { owner_.Refresh(); }
  void DataSetScrolled(int) override { owner_.Refresh(); }
  // The field argument is ignored, so a change to another field also refreshes the caption.
  void RecordChanged(TField*) override { owner_.Refresh(); }
  void EditingChanged() override { owner_.Refresh(); }

 private:
  TDBText& owner_;
};

TDBText::TDBText(TComponent* owner)
    : TGraphicControl(owner), link_(std::make_unique<Link>(*this)) {}

TDBText::~TDBText() { link_.reset(); }

TDataSource* TDBText::DataSource() const { return link_->DataSource(); }

void TDBText::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  Refresh();
}

void TDBText::SetDataField(std::string field_name) {
  data_field_ = std::move(field_name);
  Refresh();
}

TField* TDBText::Field() const {
  TDataSet* ds = link_->DataSet();
  // Null here becomes an empty caption in Refresh, so text from a closed dataset does not linger.
  if (!ds || !ds->Active() || data_field_.empty()) return nullptr;
  return ds->FindField(data_field_);
}

void TDBText::Refresh() {
  TField* f = Field();
  SetCaption(f ? f->DisplayText() : std::string());
}

}  // namespace platform
