// TComboBox: a text box with a drop-down list.
//   OnChange  fires when the user changes the choice: picking an item from the list,
//             stepping with Up/Down, or (csDropDown) editing the text. A choice or a
//             text set by program never fires it.
// With csDropDown the text may be typed and ItemIndex follows the item equal to it
// (exact comparison), -1 for none; csDropDownList shows list items only.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/edit_buffer.h"

namespace platform {

enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);

  bool AcceptsFocus() const override { return true; }

  // csDropDown (the default) lets the user type; changing it keeps Text and ItemIndex.
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style) { style_ = style; }

  // The list. Changing it by program keeps ItemIndex and Text as they are.
  std::vector<std::string>& Items() { return items_; }
  const std::vector<std::string>& Items() const { return items_; }

  // The chosen item, from 0; -1 for none.
  int ItemIndex() const { return item_index_; }
  // By program: shows that item (-1: none, text cleared). No OnChange. Throws
  // Exception for an index outside the list.
  void SetItemIndex(int index);

  std::string Text() const { return buffer_.Text(); }
  // By program: shows the text, ItemIndex follows it. No OnChange. csDropDownList
  // takes only a text of the list; any other clears the choice.
  void SetText(const std::string& text);

  Event<TObject&> OnChange;

  // The user opens the list and chooses `item` (by its text, or by index from 0):
  // the combo box takes the focus first (an exit veto cancels the choice), then the
  // item is chosen and OnChange fires. An item not in the list raises (shown).
  void UserPick(const std::string& item);
  void UserPick(int index);

 protected:
  bool KeyDownDefault(uint16_t vk, TShiftState shift) override;
  void KeyPressDefault(char32_t ch) override;
  void FocusArrived(bool by_tab) override;
  virtual void Change();

 private:
  void Choose(int index);  // a user choice
  void TextEdited();
  int IndexOf(const std::string& text) const;

  TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
  std::vector<std::string> items_;
  int item_index_ = -1;
  EditBuffer buffer_;
};

}  // namespace platform
