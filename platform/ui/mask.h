// Edit masks in the usual notation: "<mask>[;<keep literals>[;<blank>]]".
//   mask characters  0 digit, 9 digit or blank, # digit, sign or blank,
//                    L letter, l letter or blank, A letter or digit, a the same or
//                    blank, C any character, c any character or blank;
//                    > upper case from here, < lower case from here, <> neither;
//                    \ makes the next character a literal; _ is a blank literal;
//                    ! is accepted and ignored; every other character is a literal.
//   keep literals    0: the stored value holds the input characters only; 1 (the
//                    default): it holds the literals too.
//   blank            the character shown in an input position not yet filled ("_").
// Upper-case mask letters (0 L A C) are required positions, the others optional.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class EditMask {
 public:
  struct Position {
    bool input = false;     // an input position, else a literal
    char32_t symbol = 0;    // the mask character (input) or the literal itself
    bool required = false;  // input that must be filled
    int letter_case = 0;    // +1 upper, -1 lower, 0 as typed
  };

  // Parses `mask`; an empty text is "no mask".
  explicit EditMask(std::string_view mask = {});

  bool Empty() const { return positions_.empty(); }
  bool KeepLiterals() const { return keep_literals_; }
  char32_t Blank() const { return blank_; }
  const std::vector<Position>& Positions() const { return positions_; }

  // Whether `ch` may fill input position `index`, and the character stored then.
  bool Accepts(size_t index, char32_t ch) const;
  char32_t Convert(size_t index, char32_t ch) const;

  // The stored `value` laid out on the mask: literals in place, input positions
  // filled in order (converted to the position's case), missing ones blank, extra
  // characters dropped. With keep-literals the value's own literal characters are
  // skipped where the mask has its literals.
  std::u32string Layout(std::string_view value) const;
  // The stored value of an edited text laid out on the mask (as Layout gives it):
  // input characters (blank as space), the literals when kept, trailing spaces
  // removed; empty when no input position is filled.
  std::string ValueOf(std::u32string_view layout) const;
  // Whether every required position of `layout` is filled, or none at all is.
  bool Complete(std::u32string_view layout) const;

 private:
  std::vector<Position> positions_;
  bool keep_literals_ = true;
  char32_t blank_ = U'_';
};

// `value` formatted with `mask` for display: EditMask::Layout as UTF-8. An empty
// mask gives the value unchanged; an empty value gives the empty text.
std::string FormatMaskText(std::string_view mask, std::string_view value);

// The text of a masked editor: the layout of the mask, edited position by position.
class MaskedEditBuffer {
 public:
  explicit MaskedEditBuffer(EditMask mask = EditMask());

  // Lays out a stored value; the caret goes to the first input position.
  void SetValue(std::string_view value);
  std::string Value() const { return mask_.ValueOf(text_); }
  // The shown text (UTF-8), blanks included.
  std::string Text() const;
  bool Complete() const { return mask_.Complete(text_); }

  // Fills the next input position at or after the caret; false when the character
  // does not fit it or no position is left.
  bool Type(char32_t ch);
  // Blanks the input position before the caret and moves there.
  bool Backspace();
  // Blanks the input position at or after the caret.
  bool DeleteForward();

 private:
  size_t NextInput(size_t from) const;

  EditMask mask_;
  std::u32string text_;
  size_t caret_ = 0;
};

}  // namespace platform
