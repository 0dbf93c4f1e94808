/*
 * Walks a text one code point at a time and copies, replaces, escapes or refuses each, so that the
 * result can stand in XML. The public functions share one loop: Decode gives the code point and
 * its length, Allowed judges it, and the index moves on by that length. An invalid byte counts as
 * length 1, so the walk goes on at the next byte and cannot stall.
 */
#include "platform/sheet/xml_text.h"

#include <cstdio>

namespace platform::sheet {

namespace {

// Past U+10FFFF, so no decoded code point can equal it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point that begins `s` at `i` and its length in bytes; kInvalid (length 1)
// for a byte that does not begin a well-formed sequence (overlong forms, surrogates
// and values past U+10FFFF included).
char32_t Decode(std::string_view s, size_t i, size_t& length) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  length = 1;
  if (b < 0x80) return b;
  size_t n = 0;
  char32_t cp = 0, min = 0;
  if ((b & 0xE0) == 0xC0) {
    n = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return kInvalid;
  }
  if (i + n > s.size()) return kInvalid;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // `min` catches overlong forms: C0 80 decodes to 0, below the 0x80 where two-byte sequences
  // start. `length` is still 1 on this return.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  length = n;
  return cp;
}

bool Allowed(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether an escape "_xHHHH_" begins at `i`.
bool EscapeAt(std::string_view s, size_t i) {
  if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
  for (size_t k = i + 2; k < i + 6; ++k) {
    if (!IsHex(s[k])) return false;
  }
  return true;
}

std::string Escape(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "_x%04X_", static_cast<unsigned>(cp));
  return buffer;
}

}  // namespace

std::string CellXmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0, n = 0; i < text.size(); i += n) {
    const char32_t cp = Decode(text, i, n);
    if (cp == kInvalid) {
      // One for each bad byte: a text ending in the cut sequence E2 82 gets two.
      out += "\uFFFD";
    } else if (!Allowed(cp)) {
      out += Escape(cp);  // the disallowed ones are all below U+10000
    } else if (EscapeAt(text, i)) {
      // Only the "_" is replaced and the walk goes on after it, so "_x0041_" comes out as
      // "_x005F_x0041_".
      out += Escape('_');
    } else {
      out.append(text.substr(i, n));
    }
  }
  return out;
}

std::string XmlAllowedText(std::string_view text, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0, n = 0; i < text.size(); i += n) {
    const char32_t cp = Decode(text, i, n);
    if (cp == kInvalid || !Allowed(cp)) {
      out.append(replacement);
    } else {
      out.append(text.substr(i, n));
    }
  }
  return out;
}

bool IsXmlAllowed(std::string_view text) {
  for (size_t i = 0, n = 0; i < text.size(); i += n) {
    const char32_t cp = Decode(text, i, n);
    if (cp == kInvalid || !Allowed(cp)) return false;
  }
  return true;
}

}  // namespace platform::sheet
