// UTF-8 conversion for the text controls: text is stored as UTF-8, while lengths and
// caret positions count code points ("Março" is 5 characters). Lengths and validation
// are in platform/core/utf8.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Decodes UTF-8; each malformed byte becomes U+FFFD.
std::u32string Utf8Decode(std::string_view text);
std::string Utf8Encode(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace platform
