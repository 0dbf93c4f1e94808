/*
 * Parses an edit mask into a flat list of positions, each either a literal or an input slot, and
 * then works on texts by index into that list. Layout turns a stored value into the shown text,
 * ValueOf turns it back, and Complete judges whether it is filled well enough. MaskedEditBuffer
 * holds a text with exactly one character per position, so caret, text and mask share one index;
 * typing and deleting overwrite characters and leave the length alone.
 */
#include "platform/ui/mask.h"

#include "platform/core/utf8.h"

namespace platform {
namespace {

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool IsLetter(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return true;
  // Latin-1 and Latin Extended-A/B letters, enough for Portuguese and its neighbours.
  return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

char32_t ToUpper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  // U+00FF is left out because its capital lies outside Latin-1. Like the letters above it, it
  // passes IsLetter but comes back unchanged.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

char32_t ToLower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

bool IsMaskSymbol(char32_t c) {
  switch (c) {
    case U'0':
    case U'9':
    case U'#':
    case U'L':
    case U'l':
    case U'A':
    case U'a':
    case U'C':
    case U'c':
      return true;
    default:
      return false;
  }
}

}  // namespace

EditMask::EditMask(std::string_view mask) {
  std::u32string m = Utf8Decode(mask);
  // Find the end of the mask proper: the first ';' not escaped by '\'.
  size_t end = m.size();
  // "00\;00;0;*" ends at its second ';', since the backslash skips the first. Then '0' turns
  // keep_literals_ off and '*' becomes the blank.
  for (size_t i = 0; i < m.size(); ++i) {
    if (m[i] == U'\\') {
      ++i;
    } else if (m[i] == U';') {
      end = i;
      break;
    }
  }
  if (end < m.size()) {
    size_t i = end + 1;
    // With an empty field, as in "00;;*", the default stays and the blank is still read.
    if (i < m.size() && m[i] != U';') {
      keep_literals_ = m[i] != U'0';
      ++i;
    }
    if (i < m.size() && m[i] == U';' && i + 1 < m.size()) blank_ = m[i + 1];
  }
  int letter_case = 0;
  for (size_t i = 0; i < end; ++i) {
    char32_t c = m[i];
    Position p;
    if (c == U'\\') {
      if (i + 1 >= end) break;
      p.symbol = m[++i];
    } else if (c == U'>') {
      letter_case = 1;
      continue;
    } else if (c == U'<') {
      // "<>" has to be read as a pair, or '>' would be taken next and switch to upper case.
      if (i + 1 < end && m[i + 1] == U'>') {
        ++i;
        letter_case = 0;
      } else {
        letter_case = -1;
      }
      continue;
    } else if (c == U'!') {
      continue;
    } else if (c == U'_') {
      p.symbol = U' ';
    } else if (IsMaskSymbol(c)) {
      p.input = true;
      p.symbol = c;
      p.required = c == U'0' || c == U'L' || c == U'A' || c == U'C';
      p.letter_case = letter_case;
    } else {
      p.symbol = c;
    }
    positions_.push_back(p);
  }
}

bool EditMask::Accepts(size_t index, char32_t ch) const {
  if (index >= positions_.size() || !positions_[index].input) return false;
  switch (positions_[index].symbol) {
    case U'0':
    case U'9':
      return IsDigit(ch);
    case U'#':
      return IsDigit(ch) || ch == U'+' || ch == U'-';
    case U'L':
    case U'l':
      return IsLetter(ch);
    case U'A':
    case U'a':
      return IsLetter(ch) || IsDigit(ch);
    case U'C':
    case U'c':
      return ch >= 0x20 && ch != 0x7F;
    default:
      return false;
  }
}

char32_t EditMask::Convert(size_t index, char32_t ch) const {
  if (index >= positions_.size()) return ch;
  int c = positions_[index].letter_case;
  return c > 0 ? ToUpper(ch) : c < 0 ? ToLower(ch) : ch;
}

// With "00/00" and literals kept, both "12/34" and "1234" give "12/34": a '/' in the value is
// passed over only where the mask has it. Input characters are placed without asking Accepts.
std::u32string EditMask::Layout(std::string_view value) const {
  std::u32string v = Utf8Decode(value);
  std::u32string out;
  out.reserve(positions_.size());
  size_t j = 0;
  for (size_t i = 0; i < positions_.size(); ++i) {
    const Position& p = positions_[i];
    if (!p.input) {
      out.push_back(p.symbol);
      if (keep_literals_ && j < v.size() && v[j] == p.symbol) ++j;
      continue;
    }
    if (j < v.size()) {
      out.push_back(Convert(i, v[j++]));
    } else {
      out.push_back(blank_);
    }
  }
  return out;
}

std::string EditMask::ValueOf(std::u32string_view layout) const {
  std::u32string out;
  bool any = false;
  for (size_t i = 0; i < positions_.size(); ++i) {
    const Position& p = positions_[i];
    char32_t c = i < layout.size() ? layout[i] : blank_;
    if (!p.input) {
      if (keep_literals_) out.push_back(p.symbol);
      continue;
    }
    // A gap is stored as a space so that later characters keep their place: "1_/34" without
    // literals gives "1 34". Layout brings that space back as a space, so it must count as
    // unfilled too.
    if (c == blank_ || c == U' ') {
      out.push_back(U' ');
    } else {
      out.push_back(c);
      any = true;
    }
  }
  if (!any) return {};
  while (!out.empty() && out.back() == U' ') out.pop_back();
  return Utf8Encode(out);
}

bool EditMask::Complete(std::u32string_view layout) const {
  bool any = false;
  bool missing = false;
  for (size_t i = 0; i < positions_.size(); ++i) {
    if (!positions_[i].input) continue;
    char32_t c = i < layout.size() ? layout[i] : blank_;
    bool filled = c != blank_ && c != U' ';
    any = any || filled;
    if (positions_[i].required && !filled) missing = true;
  }
  // For "00/00", "__/__" is complete because the field may be left empty, while "1_/__" is not.
  return !any || !missing;
}

std::string FormatMaskText(std::string_view mask, std::string_view value) {
  EditMask m(mask);
  if (m.Empty()) return std::string(value);
  if (value.empty()) return {};
  return Utf8Encode(m.Layout(value));
}

MaskedEditBuffer::MaskedEditBuffer(EditMask mask) : mask_(std::move(mask)) { SetValue({}); }

void MaskedEditBuffer::SetValue(std::string_view value) {
  text_ = mask_.Layout(value);
  caret_ = NextInput(0);
}

std::string MaskedEditBuffer::Text() const { return Utf8Encode(text_); }

size_t MaskedEditBuffer::NextInput(size_t from) const {
  const auto& pos = mask_.Positions();
  for (size_t i = from; i < pos.size(); ++i) {
    if (pos[i].input) return i;
  }
  // The size means that no input position is left; it equals text_.size(), which Type and
  // DeleteForward test against.
  return pos.size();
}

bool MaskedEditBuffer::Type(char32_t ch) {
  size_t p = NextInput(caret_);
  if (p >= text_.size() || !mask_.Accepts(p, ch)) return false;
  text_[p] = mask_.Convert(p, ch);
  caret_ = NextInput(p + 1);
  return true;
}

bool MaskedEditBuffer::Backspace() {
  const auto& pos = mask_.Positions();
  // Literals are stepped over: in "00/00" with the caret at 3, position 1 is blanked. At caret 0
  // the loop does not run.
  for (size_t i = caret_; i-- > 0;) {
    if (pos[i].input) {
      text_[i] = mask_.Blank();
      caret_ = i;
      return true;
    }
  }
  return false;
}

bool MaskedEditBuffer::DeleteForward() {
  size_t p = NextInput(caret_);
  if (p >= text_.size()) return false;
  text_[p] = mask_.Blank();
  return true;
}

}  // namespace platform
