/*
 * Maps typed characters to virtual keys, and a few keys back to characters. Both cases of a letter
 * share one key, so the caller must carry shift separately.
 */
#include "platform/ui/keys.h"

namespace platform {

uint16_t VirtualKeyForChar(char32_t ch) {
  if (ch >= U'0' && ch <= U'9') return static_cast<uint16_t>(ch);
  if (ch >= U'A' && ch <= U'Z') return static_cast<uint16_t>(ch);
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
      // Other characters, such as an accented letter, have no key of their own here.
      return VK_PACKET;
  }
}

// Not a full inverse: VK_SPACE or a letter key gives 0.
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

}  // namespace platform
