/*
 * Connects keyboard, mouse and program input to an edit buffer that holds the text, caret and
 * selection. Changes to the text raise the "Text" change first and then OnChange; caret and
 * selection moves raise neither.
 */
#include "platform/ui/edit.h"

#include "platform/ui/application.h"

namespace platform {

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {}

void TCustomEdit::SetText(const std::string& text) {
  // Equal text ends here, so an OnChange handler that sets the same text again does not loop.
  if (buffer_.Text() == text) return;
  buffer_.SetText(text);
  Changed("Text");
  Change();
}

void TCustomEdit::SetSelection(int start, int length) {
  // Negative values become 0 before the unsigned cast: (-3, 5) selects from 0 with length 5.
  buffer_.SetSelection(start > 0 ? static_cast<size_t>(start) : 0,
                       length > 0 ? static_cast<size_t>(length) : 0);
}

void TCustomEdit::Change() { OnChange(*this); }

bool TCustomEdit::KeyDownDefault(uint16_t vk, TShiftState shift) {
  switch (vk) {
    case VK_DELETE:
      if (!read_only_ && buffer_.DeleteForward()) {
        Changed("Text");
        Change();
      }
      // The key counts as handled even when read-only or nothing was deleted.
      return true;
    case VK_LEFT:
      buffer_.MoveLeft();
      return true;
    case VK_RIGHT:
      buffer_.MoveRight();
      return true;
    case VK_HOME:
      buffer_.Home();
      return true;
    case VK_END:
      buffer_.End();
      return true;
    case 'A':
      if (!shift.Has(TShiftState::Ctrl) || shift.Has(TShiftState::Shift)) break;
      buffer_.SelectAll();
      return true;
    default:
      break;
  }
  return TWinControl::KeyDownDefault(vk, shift);
}

void TCustomEdit::KeyPressDefault(char32_t ch) {
  if (read_only_) return;
  if (buffer_.Type(ch)) {
    Changed("Text");
    Change();
  }
}

void TCustomEdit::UserClick() {
  RunUserAction([this] {
    TWinControl::UserClick();
    // A MaxLength of 0 means no limit, so such an edit never counts as full.
    const bool full = buffer_.MaxLength() != 0 && buffer_.Length() >= buffer_.MaxLength();
    if (Focused() && full) buffer_.SelectAll();
  });
}

void TCustomEdit::FocusArrived(bool by_tab) {
  if (by_tab) {
    buffer_.SelectAll();
  } else {
    buffer_.End();
  }
}

}  // namespace platform
