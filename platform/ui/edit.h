// TCustomEdit / TEdit: a one-line text box.
//   OnChange  fires after every change of Text, typed or set by program (not when a
//             program sets the text it already has).
// Typing replaces the selection; MaxLength (characters, 0 = none) refuses characters
// typed beyond it but never cuts a text set by program. Tab into the edit selects all
// its text; a focus move by program or UserFocus puts the caret at the end; the user's
// click (UserClick) does too, but selects all the text of an edit that is full
// (MaxLength reached), so that typing replaces it. Ctrl+A selects all.
#pragma once

#include <string>

#include "platform/ui/control.h"
#include "platform/ui/edit_buffer.h"

namespace platform {

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* owner);

  bool AcceptsFocus() const override { return true; }

  std::string Text() const { return buffer_.Text(); }
  // Fires OnChange when the text differs.
  void SetText(const std::string& text);
  int MaxLength() const { return static_cast<int>(buffer_.MaxLength()); }
  void SetMaxLength(int length) {
    buffer_.SetMaxLength(length > 0 ? static_cast<size_t>(length) : 0);
  }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }

  int SelStart() const { return static_cast<int>(buffer_.SelStart()); }
  int SelLength() const { return static_cast<int>(buffer_.SelLength()); }
  void SetSelection(int start, int length);
  void SelectAll() { buffer_.SelectAll(); }

  // The user clicks into the edit (see the header comment).
  void UserClick() override;

  Event<TObject&> OnChange;

 protected:
  bool KeyDownDefault(uint16_t vk, TShiftState shift) override;
  void KeyPressDefault(char32_t ch) override;
  void FocusArrived(bool by_tab) override;
  // Runs after every change of the text; fires OnChange.
  virtual void Change();

 private:
  EditBuffer buffer_;
  bool read_only_ = false;
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
};

}  // namespace platform
