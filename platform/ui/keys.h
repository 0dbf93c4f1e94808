// Virtual key codes and the shift state of a key event. The codes are the usual ones
// of desktop keyboards, so handlers written against them read as users expect.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

inline constexpr uint16_t VK_BACK = 8;
inline constexpr uint16_t VK_TAB = 9;
inline constexpr uint16_t VK_RETURN = 13;
inline constexpr uint16_t VK_SHIFT = 16;
inline constexpr uint16_t VK_CONTROL = 17;
inline constexpr uint16_t VK_MENU = 18;
inline constexpr uint16_t VK_ESCAPE = 27;
inline constexpr uint16_t VK_SPACE = 32;
inline constexpr uint16_t VK_PRIOR = 33;
inline constexpr uint16_t VK_NEXT = 34;
inline constexpr uint16_t VK_END = 35;
inline constexpr uint16_t VK_HOME = 36;
inline constexpr uint16_t VK_LEFT = 37;
inline constexpr uint16_t VK_UP = 38;
inline constexpr uint16_t VK_RIGHT = 39;
inline constexpr uint16_t VK_DOWN = 40;
inline constexpr uint16_t VK_INSERT = 45;
inline constexpr uint16_t VK_DELETE = 46;
inline constexpr uint16_t VK_F1 = 112;
inline constexpr uint16_t VK_F2 = 113;
inline constexpr uint16_t VK_F5 = 116;
inline constexpr uint16_t VK_OEM_PLUS = 0xBB;
inline constexpr uint16_t VK_OEM_COMMA = 0xBC;
inline constexpr uint16_t VK_OEM_MINUS = 0xBD;
inline constexpr uint16_t VK_OEM_PERIOD = 0xBE;
// A character that has no key of its own (typed text, input methods).
inline constexpr uint16_t VK_PACKET = 0xE7;

// Modifier keys held during a key event. A small value type: combine with |, test
// with Has().
class TShiftState {
 public:
  enum Flag : uint8_t { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };

  constexpr TShiftState() = default;
  constexpr TShiftState(Flag f) : bits_(f) {}  // NOLINT: a flag is a shift state

  constexpr bool Has(Flag f) const { return (bits_ & f) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  friend constexpr TShiftState operator|(TShiftState a, TShiftState b) {
    TShiftState s;
    s.bits_ = static_cast<uint8_t>(a.bits_ | b.bits_);
    return s;
  }
  friend constexpr bool operator==(TShiftState, TShiftState) = default;

 private:
  uint8_t bits_ = 0;
};

inline constexpr TShiftState ssShift{TShiftState::Shift};
inline constexpr TShiftState ssCtrl{TShiftState::Ctrl};
inline constexpr TShiftState ssAlt{TShiftState::Alt};

// A key with its modifiers that runs a command wherever the focus is on the form;
// vk 0 is none.
struct TShortCut {
  uint16_t vk = 0;
  TShiftState shift;
  constexpr bool Empty() const { return vk == 0; }
  friend constexpr bool operator==(TShortCut, TShortCut) = default;
};

// How a shortcut reads in a menu or a tooltip: "Ctrl+Shift+E", "F5", "Ctrl+Delete";
// empty for none.
std::string ShortCutText(TShortCut shortcut);

// The virtual key that types `ch` on a plain keyboard: digits and letters have their
// own codes, a few punctuation keys theirs, everything else VK_PACKET.
uint16_t VirtualKeyForChar(char32_t ch);

// The character a non-printing key produces (Enter → 13, Escape → 27, Backspace → 8,
// Tab → 9), or 0 when it produces none (arrows, Delete, F2 ...).
char32_t CharForVirtualKey(uint16_t vk);

}  // namespace platform
