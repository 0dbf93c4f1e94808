/*
 * Translates between characters, virtual key codes and the text that names a shortcut. The two
 * character functions are not inverses: letters, digits and punctuation map to a code, but only
 * Return, Escape, Backspace and Tab map back to a character.
 */
#include "platform/ui/keys.h"

namespace platform {

uint16_t VirtualKeyForChar(char32_t ch) {
  if (ch >= U'0' && ch <= U'9') return static_cast<uint16_t>(ch);
  if (ch >= U'A' && ch <= U'Z') return static_cast<uint16_t>(ch);
  // Both cases give the upper-case code, so 'a' and 'A' are 65 and the case must travel separately
  // as a character.
  if (ch >= U'a' && ch <= U'z') return static_cast<uint16_t>(ch - U'a' + U'A');
  switch (ch) {
    case U' ':
      return VK_SPACE;
    case U',':
      return VK_OEM_COMMA;
    case U'.':
      return VK_OEM_PERIOD;
    case U'-':
      return VK_OEM_MINUS;
    case U'+':
      return VK_OEM_PLUS;
    case U'\b':
      return VK_BACK;
    case U'\t':
      return VK_TAB;
    case U'\r':
      return VK_RETURN;
    case 27:
      return VK_ESCAPE;
    default:
      return VK_PACKET;
  }
}

char32_t CharForVirtualKey(uint16_t vk) {
  switch (vk) {
    case VK_RETURN:
      return U'\r';
    case VK_ESCAPE:
      return 27;
    case VK_BACK:
      return U'\b';
    case VK_TAB:
      return U'\t';
    default:
      return 0;
  }
}

std::string ShortCutText(TShortCut shortcut) {
  if (shortcut.Empty()) return {};
  std::string text;
  if (shortcut.shift.Has(TShiftState::Ctrl)) text += "Ctrl+";
  if (shortcut.shift.Has(TShiftState::Alt)) text += "Alt+";
  if (shortcut.shift.Has(TShiftState::Shift)) text += "Shift+";
  const uint16_t vk = shortcut.vk;
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return text + static_cast<char>(vk);
  // F1 to F12 are consecutive codes: 123 gives 123 - 112 + 1, "F12".
  if (vk >= VK_F1 && vk <= VK_F1 + 11) return text + "F" + std::to_string(vk - VK_F1 + 1);
  switch (vk) {
    case VK_INSERT:
      return text + "Insert";
    case VK_DELETE:
      return text + "Delete";
    case VK_PRIOR:
      return text + "PageUp";
    case VK_NEXT:
      return text + "PageDown";
    default:
      // A key without a name here still shows something distinct: Home reads "#36".
      return text + "#" + std::to_string(vk);
  }
}

}  // namespace platform
