// UTF-8 text helpers: validation, lengths and conversion to and from code points.
// Text is stored as UTF-8, while text limits and caret positions count characters
// (code points), not bytes: "Março" is 5 characters and 6 bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no truncated or
// overlong sequences, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text) noexcept;

// Byte length (1 to 4) of the well-formed sequence that starts at byte `i` of `text`,
// or 0 when the bytes there are ill-formed or cut short. Precondition: i < text.size().
size_t Utf8SequenceLength(std::string_view text, size_t i) noexcept;

// Number of characters of `text`. Ill-formed input is not rejected: every byte that
// does not continue a sequence counts as one character.
size_t Utf8Length(std::string_view text) noexcept;

// Number of characters of `text` when it is well-formed UTF-8, nothing otherwise. One
// pass; for readers that must both validate and measure.
std::optional<size_t> CheckedUtf8Length(std::string_view text) noexcept;

// Byte length of the first `chars` characters of well-formed `text` (the whole text
// when it is shorter). Never cuts a sequence in two.
size_t Utf8PrefixBytes(std::string_view text, size_t chars) noexcept;

// The code points of `text`, read with Utf8SequenceLength; each byte that does not
// start a well-formed sequence becomes one U+FFFD and reading goes on with the next.
std::u32string Utf8Decode(std::string_view text);

// `text` as UTF-8; a surrogate or a value past U+10FFFF is written as U+FFFD.
std::string Utf8Encode(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace platform
