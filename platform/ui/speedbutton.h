// TSpeedButton: a toolbar button. Never takes the focus, so clicking it leaves the
// focused control (and its pending edit) where it is. UserClick fires OnClick only
// while the button is showing and enabled.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/keys.h"

namespace platform {

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* owner) : TGraphicControl(owner) {}

  bool Flat() const { return flat_; }
  void SetFlat(bool flat) { flat_ = flat; }
  // The key shown in the tooltip beside the hint. Showing only, as for menu items.
  TShortCut ShortCut() const { return shortcut_; }
  void SetShortCut(TShortCut shortcut) {
    if (shortcut_ == shortcut) return;
    shortcut_ = shortcut;
    Changed("ShortCut");
  }

 private:
  bool flat_ = false;
  TShortCut shortcut_;
};

}  // namespace platform
