// TDBNavigator: buttons that move through and edit the dataset of a data source. It
// never takes the focus, so a click leaves the focused control's pending edit to be
// written by the dataset's Post.
//   BeforeAction(sender, button)  before a button acts; raise (EAbort) to refuse.
//   OnClick(sender, button)       after it acted.
// A button acts only while enabled: First and Prior away from the first row, Next and
// Last away from the last, Insert and Edit in browse state, Delete with a current row
// (after Dialogs().Confirm when ConfirmDelete), Post and Cancel while editing; and only
// while the form has not disallowed it (SetButtonAllowed).
#pragma once

#include <memory>

#include "platform/ui/control.h"

namespace platform {

class TDataSource;

enum class TNavigateBtn {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel
};

class TDBNavigator : public TWinControl {
 public:
  explicit TDBNavigator(TComponent* owner);
  ~TDBNavigator() override;

  // The source whose dataset the buttons act on (null: none, every button disabled).
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);

  // Whether the Delete button asks Dialogs().Confirm first (the default: yes).
  bool ConfirmDelete() const { return confirm_delete_; }
  void SetConfirmDelete(bool confirm) { confirm_delete_ = confirm; }

  // Whether `button` acts now (see above); also false while the navigator is disabled
  // or the button is not allowed.
  bool ButtonEnabled(TNavigateBtn button) const;
  // Allows or disallows `button` whatever the dataset's state (all are allowed at
  // first): a form disables what its own rules would refuse, on a view that cannot be
  // changed.
  void SetButtonAllowed(TNavigateBtn button, bool allowed);

  // Runs the button's action by program (no confirmation); throws what the dataset
  // throws.
  void BtnClick(TNavigateBtn button);

  Event<TObject&, TNavigateBtn> BeforeAction;
  Event<TObject&, TNavigateBtn> OnClick;

  // The user clicks `button`.
  void UserClickButton(TNavigateBtn button);

 private:
  class Link;
  uint16_t disallowed_ = 0;  // one bit a button
  void DataChanged() { Changed("Buttons"); }

  std::unique_ptr<Link> link_;
  bool confirm_delete_ = true;
};

}  // namespace platform
