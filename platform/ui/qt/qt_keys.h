// Translation of Qt key events into the model's keys: the virtual key code, the shift
// state and the character typed.
#pragma once

#include <cstdint>

#include "platform/ui/keys.h"

class QKeyEvent;

namespace platform::qt {

struct ModelKey {
  uint16_t vk = 0;  // 0: a key the model does not know (a lone modifier, a dead key)
  TShiftState shift;
  char32_t ch = 0;  // the character typed, 0 for none
};

// The model's key for a Qt key event. Enter, Escape, Backspace and Tab carry no
// character here: the model gives them theirs. Control characters other than those
// are dropped, so Ctrl+letter types nothing.
ModelKey TranslateKey(const QKeyEvent& event);

}  // namespace platform::qt
