// The rules a value of a packet keeps, shared by the packet readers and writers so
// that nothing is written that a reader would refuse. Internal to platform/data.
#pragma once

#include <string>

#include "platform/core/packet.h"
#include "platform/core/utf8.h"

namespace platform {

// Why `text` cannot be the value of the string field `field`, or null: it must be
// valid UTF-8 of at most `field.size` characters.
inline const char* StringValueFault(const FieldDef& field, const std::string& text) {
  const auto chars = CheckedUtf8Length(text);
  if (!chars) return "text is not valid UTF-8";
  if (*chars > static_cast<size_t>(field.size)) return "text longer than the field's size";
  return nullptr;
}

}  // namespace platform
