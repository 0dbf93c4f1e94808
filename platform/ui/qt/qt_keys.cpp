/*
 * Turns a Qt key event into a ModelKey: the modifiers become the shift state, NavigationKey is
 * asked next, and only a key it does not list is judged by the event's text. That order matters
 * because keys such as Enter, Tab and Escape can carry control characters as text, and their fixed
 * codes have to win.
 */
#include "platform/ui/qt/qt_keys.h"

#include <QKeyEvent>
#include <QString>

namespace platform::qt {
namespace {

// Returns 0 for a key outside the list, which sends TranslateKey on to the event's text.
uint16_t NavigationKey(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_F2:
      return VK_F2;
    case Qt::Key_F5:
      return VK_F5;
    case Qt::Key_Space:
      return VK_SPACE;
    default:
      return 0;
  }
}

}  // namespace

ModelKey TranslateKey(const QKeyEvent& event) {
  ModelKey out;
  const Qt::KeyboardModifiers m = event.modifiers();
  if (m & Qt::ShiftModifier) out.shift = out.shift | ssShift;
  if (m & Qt::ControlModifier) out.shift = out.shift | ssCtrl;
  if (m & Qt::AltModifier) out.shift = out.shift | ssAlt;
  // Shift+Tab arrives as Backtab, already shifted.
  if (event.key() == Qt::Key_Backtab) out.shift = out.shift | ssShift;

  const QString text = event.text();
  char32_t ch = 0;
  if (!text.isEmpty()) {
    // toUcs4 joins a surrogate pair, so U+1F600 arrives as one value. Only the first character of
    // the text is used.
    const char32_t first = text.toUcs4().value(0);
    if (first >= 0x20 && first != 0x7F) ch = first;
  }
  if (uint16_t vk = NavigationKey(event.key())) {
    out.vk = vk;
    out.ch = vk == VK_SPACE ? U' ' : 0;
    return out;
  }
  if (ch == 0) {
    // Ctrl+letter and the like: the key without a character.
    const int key = event.key();
    // Qt numbers these keys like ASCII '0'..'9' and 'A'..'Z', which are also their virtual key
    // codes, so the cast is enough: Ctrl+A gives vk 0x41 and no character.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
      out.vk = static_cast<uint16_t>(key);
    }
    return out;
  }
  out.ch = ch;
  out.vk = VirtualKeyForChar(ch);
  return out;
}

}  // namespace platform::qt
