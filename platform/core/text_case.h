// Letter case of names and texts. Field, parameter and keyword names compare without
// regard to the case of ASCII letters, as the database and the dataset treat them;
// Locate's case-insensitive search also folds the accented Latin-1 letters that
// Portuguese uses. Texts are UTF-8; bytes outside the letters named stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether `a` and `b` are equal once ASCII letters are brought to one case.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) noexcept;

// `text` with its ASCII letters in upper (lower) case.
std::string AsciiUpperCase(std::string_view text);
std::string AsciiLowerCase(std::string_view text);

// `text` in lower case for the ASCII letters and the Latin-1 letters À to Þ (but not
// the multiplication sign), so that "AÇÃO" and "ação" fold alike.
std::string FoldCase(std::string_view text);

}  // namespace platform
