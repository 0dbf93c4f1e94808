// Text rules shared by every screen's validations: when a typed text counts as
// empty, and the normal form in which codes are stored and looked up.
#pragma once

#include <string>
#include <string_view>

namespace framework {

// `text` without the blanks (space, tab, line breaks) around it.
std::string_view Trim(std::string_view text);

// True when `text` holds no value: it is empty or consists only of blanks (space, tab,
// line breaks). A code of blanks is no code, so it is reported as missing rather than
// looked up. A null field read as text gives "" and is therefore empty.
bool EmptyString(std::string_view text);

// The normal form of a code: `text` without surrounding blanks, right-aligned in
// `width` characters (code points, not bytes) by filling with "0" on the left:
// Ajusta("5", 2) == "05", Ajusta("12", 10) == "0000000012".
// An empty text, or one of blanks only, stays "" (an absent code is not made into a
// code of zeros). A text already `width` characters or longer is returned trimmed but
// otherwise unchanged, never cut: cutting could turn it into another registered code.
// A width of 0 or less only trims.
std::string Ajusta(std::string_view text, int width);

}  // namespace framework
