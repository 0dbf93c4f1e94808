/*
 * Turns button clicks into dataset commands and tells observers when button states may have
 * changed. A data link reports dataset events, and each one raises the same "Buttons" change. No
 * enabled state is stored: ButtonEnabled works it out afresh from the dataset and the disallowed
 * mask. A user click passes that check and any delete question before reaching BtnClick, which
 * programs may also call directly.
 */
#include "platform/ui/dbnavigator.h"

#include "platform/data/datasource.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_texts.h"

namespace platform {

class TDBNavigator::Link : public TDataLink {
 public:
  explicit Link(TDBNavigator& owner) : owner_(owner) {}

 protected:
  void ActiveChanged() override { owner_.DataChanged(); }
  void DataSetChanged() override { owner_.DataChanged(); }
  // Scrolling matters because the four movement buttons depend on RecNo.
  void DataSetScrolled(int) override { owner_.DataChanged(); }
  void EditingChanged() override { owner_.DataChanged(); }

 private:
  TDBNavigator& owner_;
};

TDBNavigator::TDBNavigator(TComponent* owner)
    : TWinControl(owner), link_(std::make_unique<Link>(*this)) {
  SetTabStop(false);
}

// Drops the link first, while the navigator it refers to is still whole.
TDBNavigator::~TDBNavigator() { link_.reset(); }

TDataSource* TDBNavigator::DataSource() const { return link_->DataSource(); }

void TDBNavigator::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  DataChanged();
}

namespace {
// The enumerator's position picks the bit: nbDelete is 5, giving 32. Reordering is harmless, but a
// 17th button would not fit in 16 bits.
uint16_t Bit(TNavigateBtn button) { return static_cast<uint16_t>(1u << static_cast<int>(button)); }
}  // namespace

void TDBNavigator::SetButtonAllowed(TNavigateBtn button, bool allowed) {
  const uint16_t before = disallowed_;
  disallowed_ = allowed ? (disallowed_ & ~Bit(button)) : (disallowed_ | Bit(button));
  if (disallowed_ != before) DataChanged();
}

bool TDBNavigator::ButtonEnabled(TNavigateBtn button) const {
  TDataSet* ds = link_->DataSet();
  if (!EnabledChain() || !ds || !ds->Active()) return false;
  if ((disallowed_ & Bit(button)) != 0) return false;
  const bool editing = ds->State() == dsEdit || ds->State() == dsInsert;
  const bool browse = ds->State() == dsBrowse;
  const bool empty = ds->IsEmpty();
  switch (button) {
    case TNavigateBtn::nbFirst:
    case TNavigateBtn::nbPrior:
      // With a single row RecNo and RecordCount are both 1, so all four movement buttons are off.
      return !empty && ds->RecNo() > 1;
    case TNavigateBtn::nbNext:
    case TNavigateBtn::nbLast:
      return !empty && ds->RecNo() < ds->RecordCount();
    case TNavigateBtn::nbInsert:
    case TNavigateBtn::nbEdit:
      return browse && !ds->ReadOnly();
    case TNavigateBtn::nbDelete:
      // Unlike Insert and Edit, this does not require browse state.
      return !empty && !ds->ReadOnly();
    case TNavigateBtn::nbPost:
    case TNavigateBtn::nbCancel:
      return editing;
  }
  return false;
}

// Does not consult ButtonEnabled. An exception from BeforeAction skips the action, and one from
// either skips OnClick.
void TDBNavigator::BtnClick(TNavigateBtn button) {
  TDataSet* ds = link_->DataSet();
  if (!ds) return;
  BeforeAction(*this, button);
  switch (button) {
    case TNavigateBtn::nbFirst:
      ds->First();
      break;
    case TNavigateBtn::nbPrior:
      ds->Prior();
      break;
    case TNavigateBtn::nbNext:
      ds->Next();
      break;
    case TNavigateBtn::nbLast:
      ds->Last();
      break;
    case TNavigateBtn::nbInsert:
      ds->Insert();
      break;
    case TNavigateBtn::nbDelete:
      ds->Delete();
      break;
    case TNavigateBtn::nbEdit:
      ds->Edit();
      break;
    case TNavigateBtn::nbPost:
      ds->Post();
      break;
    case TNavigateBtn::nbCancel:
      ds->Cancel();
      break;
  }
  OnClick(*this, button);
}

void TDBNavigator::UserClickButton(TNavigateBtn button) {
  RunUserAction([&] {
    // Checked before the question, so a disabled Delete never prompts.
    if (!Showing() || !ButtonEnabled(button)) return;
    if (button == TNavigateBtn::nbDelete && confirm_delete_ && Application &&
        !Application->Dialogs().Confirm(std::string(ui_texts::kDeleteQuestion))) {
      return;
    }
    BtnClick(button);
  });
}

}  // namespace platform
