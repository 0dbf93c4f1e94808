// The text of an edit-like control with its caret and selection, counted in
// characters (code points). Shared by edits, combo boxes, spin edits and the grid's
// cell editor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class EditBuffer {
 public:
  // UTF-8 text.
  std::string Text() const;
  // Replaces the text; the caret goes to the end, nothing selected.
  void SetText(std::string_view utf8);
  size_t Length() const { return text_.size(); }

  size_t SelStart() const { return sel_start_; }
  size_t SelLength() const { return sel_length_; }
  // Clamped to the text.
  void SetSelection(size_t start, size_t length);
  void SelectAll() { SetSelection(0, text_.size()); }

  // 0: no limit. Limits typing only; SetText is never cut.
  size_t MaxLength() const { return max_length_; }
  void SetMaxLength(size_t max_length) { max_length_ = max_length; }

  // Editing as typing does. Each returns true when the text changed.
  // Replaces the selection by `ch`; refused (false) when MaxLength would be exceeded.
  bool Insert(char32_t ch);
  // Deletes the selection, else the character before the caret.
  bool Backspace();
  // Deletes the selection, else the character after the caret.
  bool DeleteForward();
  // A typed character as a text box takes it: backspace erases as Backspace, a
  // printable character goes in as Insert, control characters are ignored.
  bool Type(char32_t ch);
  void MoveLeft();
  void MoveRight();
  void Home() { SetSelection(0, 0); }
  void End() { SetSelection(text_.size(), 0); }

 private:
  bool EraseSelection();

  std::u32string text_;
  size_t sel_start_ = 0;
  size_t sel_length_ = 0;
  size_t max_length_ = 0;
};

}  // namespace platform
