// Key names of scenario files: Tab Enter Escape Delete Backspace Insert Up Down Left
// Right Home End F2, each with optional "Ctrl+" and "Shift+" in front
// ("Ctrl+Delete", "Shift+Tab").
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/keys.h"

namespace host {

struct NamedKey {
  uint16_t vk = 0;
  platform::TShiftState shift;
};

// Throws platform::Exception naming the key for an unknown name or modifier.
NamedKey ParseKeyName(std::string_view name);

}  // namespace host
