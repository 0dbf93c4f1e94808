/*
 * Converts between UTF-8 bytes and code points, putting U+FFFD where the input is not valid
 * instead of reporting an error. Decoding leaves the checking of a sequence to Utf8SequenceLength
 * and only assembles the bits. Encoding sends code points one by one through AppendUtf8, which
 * picks the length from the value.
 */
#include "platform/ui/utf8.h"

#include <cstdint>

#include "platform/core/utf8.h"

namespace platform {

std::u32string Utf8Decode(std::string_view text) {
  // Lead-byte payload masks by sequence length.
  static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t len = Utf8SequenceLength(text, i);
    if (len == 0) {
      // One bad byte gives one U+FFFD, and decoding resumes at the next byte.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = static_cast<uint8_t>(text[i]) & kLeadMask[len];
    // For C3 A9: 0xC3 & 0x1F is 3, then (3 << 6) | 0x29 gives U+00E9.
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t ch) {
  // Surrogates and values past U+10FFFF have no UTF-8 form.
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::string Utf8Encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t ch : text) AppendUtf8(out, ch);
  return out;
}

}  // namespace platform
