// Containers: TPanel and TScrollBox hold controls and never take the focus
// themselves; their OnEnter/OnExit fire when the focus enters or leaves a control
// inside them (see form.h for the order).
#pragma once

#include "platform/ui/control.h"

namespace platform {

enum class TPanelBevel { bvNone, bvLowered, bvRaised };
enum class TBorderStyle { bsNone, bsSingle };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner) : TWinControl(owner) { SetColor(clBtnFace); }

  TPanelBevel BevelOuter() const { return bevel_outer_; }
  void SetBevelOuter(TPanelBevel bevel) { bevel_outer_ = bevel; }

 private:
  TPanelBevel bevel_outer_ = TPanelBevel::bvRaised;
};

class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* owner) : TWinControl(owner) {}

  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle style) { border_style_ = style; }

 private:
  TBorderStyle border_style_ = TBorderStyle::bsSingle;
};

}  // namespace platform
