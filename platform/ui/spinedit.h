// TSpinEdit: an edit for a whole number with up and down buttons.
//   OnChange  fires on every change of the text: typed, stepped or set by program.
// A step (button, Up/Down key) moves Value by Increment and stays within MinValue ..
// MaxValue; a value outside them (set as text by program) goes to the nearer limit on
// the first step. MinValue = MaxValue = 0 means no limits. Only digits and '-' can be
// typed.
#pragma once

#include <cstdint>

#include "platform/ui/edit.h"

namespace platform {

class TSpinEdit : public TCustomEdit {
 public:
  explicit TSpinEdit(TComponent* owner);

  // Limits of Value; both 0 (the default) means no limits. Changing them does not
  // change the text. Increment is one step of the buttons and the Up/Down keys.
  int64_t MinValue() const { return min_; }
  void SetMinValue(int64_t v) { min_ = v; }
  int64_t MaxValue() const { return max_; }
  void SetMaxValue(int64_t v) { max_ = v; }
  int64_t Increment() const { return increment_; }
  void SetIncrement(int64_t v) { increment_ = v; }

  // The text read as a whole number; MinValue when it holds none.
  int64_t Value() const;
  // Shows `value` kept within the limits (OnChange when the text changes).
  void SetValue(int64_t value);

  // The user clicks the up or down button: the spin edit takes the focus first (an
  // exit veto cancels the step), then steps.
  void UserSpin(bool up);

 protected:
  bool KeyDownDefault(uint16_t vk, TShiftState shift) override;
  void KeyPressDefault(char32_t ch) override;

 private:
  bool Limited() const { return !(min_ == 0 && max_ == 0); }
  int64_t Clamp(int64_t v) const;
  void Step(bool up);

  int64_t min_ = 0;
  int64_t max_ = 0;
  int64_t increment_ = 1;
};

}  // namespace platform
