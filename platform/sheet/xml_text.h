// Texts as the XLSX package may hold them. XML allows only some characters (no control
// character but tab, line feed and carriage return, no U+FFFE or U+FFFF) and only
// well-formed UTF-8; the library writes what it is given, so every text passes here
// first.
#pragma once

#include <string>
#include <string_view>

namespace platform::sheet {

// A cell's text in the format's own escape, which a reader turns back into the text:
// a character XML does not allow becomes "_xHHHH_" (its code in hex), and a "_" that
// begins such a sequence in the text itself becomes "_x005F_", so "_x0041_" reads back
// as typed and not as "A". Bytes that are not UTF-8 become U+FFFD.
std::string CellXmlText(std::string_view text);

// `text` with every character XML does not allow, and every byte that is not UTF-8,
// replaced by `replacement` (for texts the format gives no escape: titles, formulas).
std::string XmlAllowedText(std::string_view text, std::string_view replacement = "\uFFFD");

// Whether `text` is well-formed UTF-8 of characters XML allows only.
bool IsXmlAllowed(std::string_view text);

}  // namespace platform::sheet
