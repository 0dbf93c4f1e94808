#include "server/name_order.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace server {

namespace {

struct CollatorClose {
  void operator()(UCollator* c) const { ucol_close(c); }
};

// One collator a thread: sort keys are made without locks, and opening one is cheap
// beside the rows a call sorts.
const UCollator* Collator() {
  thread_local const std::unique_ptr<UCollator, CollatorClose> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CollatorClose> c(ucol_open("pt_BR", &status));
    if (U_FAILURE(status)) {
      throw std::runtime_error(std::string("Portuguese collation unavailable: ") +
                               u_errorName(status));
    }
    ucol_setAttribute(c.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    return c;
  }();
  return collator.get();
}

std::u16string Utf16(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                       &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

}  // namespace

std::string NameKey(std::string_view name) {
  const std::u16string text = Utf16(name);
  const auto* chars = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  std::vector<uint8_t> key(text.size() * 4 + 16);
  int32_t size =
      ucol_getSortKey(Collator(), chars, length, key.data(), static_cast<int32_t>(key.size()));
  if (size > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<size_t>(size));
    size = ucol_getSortKey(Collator(), chars, length, key.data(), size);
  }
  // The key ends in a zero byte, which adds nothing to the order.
  return std::string(key.begin(), key.begin() + (size > 0 ? size - 1 : 0));
}

}  // namespace server
