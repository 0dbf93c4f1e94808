/*
 * Keeps the chosen index and the edit text of a combo box in step. Program changes end in
 * SetItemIndex or SetText and tell just the back end, while picks, arrow keys and typing go on to
 * Change, which fires OnChange.
 */
#include "platform/ui/combobox.h"

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace platform {

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {}

int TComboBox::IndexOf(const std::string& text) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == text) return static_cast<int>(i);
  }
  return -1;
}

void TComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= static_cast<int>(items_.size())) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
  item_index_ = index;
  buffer_.SetText(index < 0 ? std::string() : items_[static_cast<size_t>(index)]);
  Changed("ItemIndex");
  Changed("Text");
}

// With the items "A" and "B", setting "b" finds no match: csDropDownList clears the choice, while
// csDropDown shows "b" with index -1.
void TComboBox::SetText(const std::string& text) {
  int index = IndexOf(text);
  if (style_ == TComboBoxStyle::csDropDownList && index < 0) {
    SetItemIndex(-1);
    return;
  }
  item_index_ = index;
  buffer_.SetText(text);
  Changed("ItemIndex");
  Changed("Text");
}

void TComboBox::Change() { OnChange(*this); }

void TComboBox::Choose(int index) {
  SetItemIndex(index);
  Change();
}

// The buffer already holds the new text, so just the index is recomputed. With an item "A", typing
// "AB" gives index 0 after the first key and -1 after the second.
void TComboBox::TextEdited() {
  item_index_ = IndexOf(buffer_.Text());
  Changed("Text");
  Changed("ItemIndex");
  Change();
}

void TComboBox::UserPick(const std::string& item) {
  RunUserAction([&] {
    int index = IndexOf(item);
    if (index < 0) throw Exception("The list of " + Name() + " has no item \"" + item + "\"");
    if (!CanFocus()) return;
    if (!Focused()) ParentForm()->FocusControl(this);
    // Exit and enter handlers may send the focus elsewhere, so it is checked again before
    // choosing.
    if (!Focused()) return;
    Choose(index);
  });
}

void TComboBox::UserPick(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) {
    RunUserAction([&] {
      throw Exception("The list of " + Name() + " has no item " + std::to_string(index));
    });
    return;
  }
  UserPick(items_[static_cast<size_t>(index)]);
}

bool TComboBox::KeyDownDefault(uint16_t vk, TShiftState shift) {
  switch (vk) {
    case VK_DOWN:
      // With no choice the index is -1, so Down picks item 0. On the last item the key is used up
      // without an OnChange.
      if (item_index_ + 1 < static_cast<int>(items_.size())) Choose(item_index_ + 1);
      return true;
    case VK_UP:
      if (item_index_ > 0) Choose(item_index_ - 1);
      return true;
    case VK_DELETE:
      if (style_ == TComboBoxStyle::csDropDown && buffer_.DeleteForward()) TextEdited();
      return true;
    case VK_LEFT:
      buffer_.MoveLeft();
      return true;
    case VK_RIGHT:
      buffer_.MoveRight();
      return true;
    default:
      return TWinControl::KeyDownDefault(vk, shift);
  }
}

void TComboBox::KeyPressDefault(char32_t ch) {
  if (style_ != TComboBoxStyle::csDropDown) return;
  if (buffer_.Type(ch)) TextEdited();
}

void TComboBox::FocusArrived(bool) { buffer_.SelectAll(); }

}  // namespace platform
