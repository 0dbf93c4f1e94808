/*
 * Holds text as code points with a caret and a selection, converting to and from UTF-8 only in
 * Text and SetText. Edits remove a selection first and otherwise work at sel_start_, which is the
 * caret when nothing is selected. The caret and selection are kept within the text.
 */
#include "platform/ui/edit_buffer.h"

#include <algorithm>

#include "platform/core/utf8.h"

namespace platform {

std::string EditBuffer::Text() const { return Utf8Encode(text_); }

void EditBuffer::SetText(std::string_view utf8) {
  text_ = Utf8Decode(utf8);
  sel_start_ = text_.size();
  sel_length_ = 0;
}

void EditBuffer::SetSelection(size_t start, size_t length) {
  sel_start_ = std::min(start, text_.size());
  sel_length_ = std::min(length, text_.size() - sel_start_);
}

bool EditBuffer::EraseSelection() {
  if (sel_length_ == 0) return false;
  text_.erase(sel_start_, sel_length_);
  sel_length_ = 0;
  return true;
}

bool EditBuffer::Insert(char32_t ch) {
  // The selection counts as already gone: with limit 5, five characters and two selected, 5 - 2 +
  // 1 = 4 fits. Testing before EraseSelection leaves a refused call without effect.
  if (max_length_ != 0 && text_.size() - sel_length_ + 1 > max_length_) return false;
  EraseSelection();
  text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(sel_start_), ch);
  ++sel_start_;
  return true;
}

bool EditBuffer::Type(char32_t ch) {
  if (ch == U'\b') return Backspace();
  if (ch >= 0x20 && ch != 0x7F) return Insert(ch);
  return false;
}

bool EditBuffer::Backspace() {
  if (EraseSelection()) return true;
  if (sel_start_ == 0) return false;
  --sel_start_;
  text_.erase(sel_start_, 1);
  return true;
}

bool EditBuffer::DeleteForward() {
  if (EraseSelection()) return true;
  if (sel_start_ >= text_.size()) return false;
  text_.erase(sel_start_, 1);
  return true;
}

void EditBuffer::MoveLeft() {
  size_t to = sel_length_ ? sel_start_ : (sel_start_ ? sel_start_ - 1 : 0);
  SetSelection(to, 0);
}

void EditBuffer::MoveRight() {
  // At the end of the text this is one too far; SetSelection clamps it.
  size_t to = sel_length_ ? sel_start_ + sel_length_ : sel_start_ + 1;
  SetSelection(to, 0);
}

}  // namespace platform
