/*
 * Validates, measures and converts UTF-8 around one strict decoder step, Utf8SequenceLength, which
 * the checked length and the decoder both use to advance. Utf8Length and Utf8PrefixBytes skip that
 * check and merely look for bytes that are not continuations, so they are meaningful as character
 * counts only on well-formed text.
 */
#include "platform/core/utf8.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// Whether the 8 bytes at p are all ASCII.
bool Ascii8(const char* p) noexcept {
  // memcpy allows any alignment of p; the mask then tests the top bit of every byte, so byte order
  // does not matter.
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return (w & 0x8080808080808080ULL) == 0;
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text, size_t i) noexcept {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t c = b(i);
  const size_t left = text.size() - i;
  if (c < 0x80) return 1;
  if (c < 0xC2) return 0;  // continuation byte or overlong two-byte lead
  if (c < 0xE0) {
    return left >= 2 && (b(i + 1) & 0xC0) == 0x80 ? 2 : 0;
  }
  if (c < 0xF0) {
    if (left < 3) return 0;
    const uint8_t c1 = b(i + 1);
    if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80) return 0;
    // After E0, a second byte below A0 would encode a value under U+0800, which fits in two bytes.
    if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
    if (c == 0xED && c1 >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c < 0xF5) {
    if (left < 4) return 0;
    const uint8_t c1 = b(i + 1);
    if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80 || (b(i + 3) & 0xC0) != 0x80) return 0;
    if (c == 0xF0 && c1 < 0x90) return 0;   // overlong
    if (c == 0xF4 && c1 >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

std::optional<size_t> CheckedUtf8Length(std::string_view text) noexcept {
  size_t chars = 0;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    // The index stands at the start of a sequence here, so eight ASCII bytes are exactly eight
    // characters.
    if (i + 8 <= n && Ascii8(text.data() + i)) {
      i += 8;
      chars += 8;
      continue;
    }
    const size_t len = Utf8SequenceLength(text, i);
    if (len == 0) return std::nullopt;
    i += len;
    ++chars;
  }
  return chars;
}

bool IsValidUtf8(std::string_view text) noexcept { return CheckedUtf8Length(text).has_value(); }

size_t Utf8Length(std::string_view text) noexcept {
  size_t chars = 0;
  for (char ch : text) {
    if ((static_cast<uint8_t>(ch) & 0xC0) != 0x80) ++chars;
  }
  return chars;
}

size_t Utf8PrefixBytes(std::string_view text, size_t chars) noexcept {
  size_t i = 0;
  while (i < text.size() && chars > 0) {
    // The first byte is taken unconditionally, which guarantees progress; its continuation bytes
    // follow. Four characters of "Março" give 5 bytes, as ç takes two.
    ++i;
    while (i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) ++i;
    --chars;
  }
  return i;
}

std::u32string Utf8Decode(std::string_view text) {
  // Lead-byte payload masks by sequence length.
  static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t len = Utf8SequenceLength(text, i);
    if (len == 0) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so E2 82 41 yields two U+FFFD and then "A".
      ++i;
      continue;
    }
    char32_t cp = static_cast<uint8_t>(text[i]) & kLeadMask[len];
    // Each continuation byte adds six bits: C3 A7 starts as 3, then 3 * 64 + 39 = 231, which is ç.
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t ch) {
  // Replaced before the length is chosen, so an invalid value is written as the three bytes of
  // U+FFFD.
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
  // A lower bound only; non-ASCII characters make the string grow beyond it.
  out.reserve(text.size());
  for (char32_t ch : text) AppendUtf8(out, ch);
  return out;
}

}  // namespace platform
