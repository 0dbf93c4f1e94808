/*
 * Keeps the tree of menu items and tells the back end when a property or the list under an item
 * changes. Each link is held twice, in the parent's items_ and the child's parent_, and Insert and
 * Remove update both together. A user's click passes the checks in UserClick before it reaches
 * Click, which fires the event unconditionally.
 */
#include "platform/ui/menu.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"

namespace platform {

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
  if (Application) Application->Backend().ComponentDestroying(*this);
  while (!items_.empty()) delete items_.back();
  // Leaving the parent's list here is also what lets the loop above end when the parent is the one
  // deleting.
  if (parent_) parent_->Remove(this);
}

void TMenuItem::Changed(const char* property) {
  if (Application) Application->Backend().PropertyChanged(*this, property);
}

void TMenuItem::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Changed("Caption");
}

void TMenuItem::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  Changed("Checked");
}

void TMenuItem::SetShortCut(TShortCut shortcut) {
  if (shortcut_ == shortcut) return;
  shortcut_ = shortcut;
  Changed("ShortCut");
}

void TMenuItem::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Changed("Enabled");
}

void TMenuItem::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Changed("Visible");
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item == this) throw Exception("Invalid menu item");
  for (TMenuItem* p = this; p; p = p->parent_) {
    if (p == item) throw Exception("A menu item cannot be placed under itself");
  }
  // Taking the item out comes before the clamp because it can shorten this same list: with A, B,
  // C, Add(A) asks for index 3, two items remain, and 2 gives B, C, A.
  if (item->parent_) item->parent_->Remove(item);
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  Changed("Items");
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
}

void TMenuItem::Click() { OnClick(*this); }

void TMenuItem::UserClick() {
  RunUserAction([this] {
    if (IsSeparator()) return;
    // The walk starts at the item itself and ends at the root.
    for (const TMenuItem* p = this; p; p = p->parent_) {
      if (!p->enabled_ || !p->visible_) return;
    }
    Click();
  });
}

TMainMenu::TMainMenu(TComponent* owner)
    : TComponent(owner), root_(std::make_unique<TMenuItem>(nullptr)) {}

TMainMenu::~TMainMenu() = default;

}  // namespace platform
