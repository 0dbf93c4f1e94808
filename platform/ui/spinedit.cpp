/*
 * Keeps no number of its own: the edit's text is the store, parsed on each read and rewritten on
 * each step. Button clicks and the Up/Down keys both end in Step, which writes through SetText.
 * Typing is filtered by character alone, so text such as "1-2" can stand until Value reads it.
 */
#include "platform/ui/spinedit.h"

#include <charconv>
#include <limits>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace platform {

TSpinEdit::TSpinEdit(TComponent* owner) : TCustomEdit(owner) { SetText("0"); }

int64_t TSpinEdit::Value() const {
  std::string text = Text();
  size_t b = text.find_first_not_of(' ');
  size_t e = text.find_last_not_of(' ');
  if (b == std::string::npos) return min_;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data() + b, text.data() + e + 1, v);
  // The whole trimmed text must be one number that fits 64 bits; "12a" or a lone "-" gives min_.
  if (ec != std::errc() || p != text.data() + e + 1) return min_;
  return v;
}

int64_t TSpinEdit::Clamp(int64_t v) const {
  if (!Limited()) return v;
  if (v < min_) return min_;
  if (v > max_) return max_;
  return v;
}

void TSpinEdit::SetValue(int64_t value) { SetText(std::to_string(Clamp(value))); }

void TSpinEdit::Step(bool up) {
  if (ReadOnly()) return;
  int64_t v = Value();
  int64_t next;
  // With limits 1 to 12 and text "40", even Up lands on 12.
  if (Limited() && v > max_) {
    next = max_;
  } else if (Limited() && v < min_) {
    next = min_;
  } else {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    if (up) {
      // Compared before adding, since signed overflow is undefined; near the top the step stops at
      // kMax.
      next = (increment_ > 0 && v > kMax - increment_) ? kMax : v + increment_;
    } else {
      next = (increment_ > 0 && v < kMin + increment_) ? kMin : v - increment_;
    }
    next = Clamp(next);
  }
  SetText(std::to_string(next));
}

void TSpinEdit::UserSpin(bool up) {
  RunUserAction([&] {
    if (!CanFocus()) return;
    if (!Focused()) ParentForm()->FocusControl(this);
    if (!Focused()) return;
    Step(up);
  });
}

bool TSpinEdit::KeyDownDefault(uint16_t vk, TShiftState shift) {
  if (vk == VK_UP || vk == VK_DOWN) {
    Step(vk == VK_UP);
    return true;
  }
  return TCustomEdit::KeyDownDefault(vk, shift);
}

void TSpinEdit::KeyPressDefault(char32_t ch) {
  // Control codes such as Backspace must pass too.
  if (ch < 0x20 || (ch >= U'0' && ch <= U'9') || ch == U'-') TCustomEdit::KeyPressDefault(ch);
}

}  // namespace platform
