/*
 * Carries the behaviour the visual controls share: the parent tree, property notices to the back
 * end, focus checks and the route of a user's key or click. The tree is recorded on both sides, as
 * parent_ in the child and children_ in the container, so reparenting and destruction have to
 * update the two together. User actions run inside RunUserAction, test visibility, enabling or
 * focus there, and then reach the virtual hooks Click, KeyDownDefault and KeyPressDefault. The
 * focus move itself belongs to the form.
 */
#include "platform/ui/control.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/utf8.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/pagecontrol.h"

namespace platform {

// ---------------------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

// The form hears of the removal while the control is still in the tree; the parent drops it from
// its list afterwards.
TControl::~TControl() {
  if (Application) Application->Backend().ComponentDestroying(*this);
  if (parent_) {
    if (TCustomForm* form = parent_->ParentForm()) form->ControlRemoved(this);
    parent_->RemoveChild(this);
  }
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // The check walks up from the new parent. Without it, a control placed in its own descendant
  // would form a cycle, and upward walks such as Showing would not end. Null passes and detaches
  // the control.
  if (Contains(parent)) throw Exception("A control cannot be placed inside itself");
  if (parent_) {
    if (TCustomForm* form = parent_->ParentForm()) form->ControlRemoved(this);
    parent_->RemoveChild(this);
  }
  parent_ = parent;
  if (parent_) parent_->AddChild(this);
  Changed("Parent");
}

bool TControl::Contains(const TControl* control) const {
  for (const TControl* p = control; p; p = p->Parent()) {
    if (p == this) return true;
  }
  return false;
}

TCustomForm* TControl::ParentForm() const { return parent_ ? parent_->ParentForm() : nullptr; }

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Changed("Visible");
}

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Changed("Enabled");
}

// A detached control can still report true, which is why CanFocus asks for a form separately.
bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

bool TControl::EnabledChain() const {
  for (const TControl* c = this; c; c = c->parent_) {
    if (!c->enabled_) return false;
  }
  return true;
}

// Reports even when the numbers are unchanged, unlike the setters that compare first.
void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed("Bounds");
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  Changed("Align");
}

void TControl::SetCaption(std::string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  Changed("Caption");
}

void TControl::SetColor(TColor color) {
  color_ = color;
  Changed("Color");
}

// Without an Application the notice is dropped, so controls can be built and changed before one
// exists.
void TControl::Changed(std::string_view property) {
  if (Application) Application->Backend().PropertyChanged(*this, property);
}

void TControl::Click() { OnClick(*this); }

void TControl::UserClick() {
  RunUserAction([this] {
    if (!Showing() || !EnabledChain()) return;
    Click();
  });
}

// ------------------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) { SetColor(clWindow); }

// The children have to go here, while children_ still exists, because each child's destructor
// calls back into RemoveChild.
TWinControl::~TWinControl() { DestroyChildren(); }

void TWinControl::DestroyChildren() {
  while (!children_.empty()) delete children_.back();  // each removes itself
}

// The tab order is the number of windowed children already present: beside an edit, a label and a
// button, a new edit gets 2. Removal renumbers nothing, so a later child may share a number with
// an older one.
void TWinControl::AddChild(TControl* child) {
  if (auto* win = dynamic_cast<TWinControl*>(child)) {
    int count = 0;
    for (TControl* c : children_) {
      if (dynamic_cast<TWinControl*>(c)) ++count;
    }
    win->tab_order_ = count;
  }
  children_.push_back(child);
}

void TWinControl::RemoveChild(TControl* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
}

bool TWinControl::CanFocus() const {
  return AcceptsFocus() && ParentForm() != nullptr && Showing() && EnabledChain();
}

bool TWinControl::Focused() const {
  TCustomForm* form = ParentForm();
  return form && form->ActiveControl() == this;
}

// A program's request that cannot be met raises an exception, whereas UserFocus quietly ignores
// the same situation.
void TWinControl::SetFocus() {
  TCustomForm* form = ParentForm();
  if (!form || !CanFocus()) {
    throw Exception("Cannot focus a disabled or invisible control (" + Name() + ")");
  }
  form->FocusControl(this);
}

void TWinControl::UserFocus() {
  RunUserAction([this] {
    if (!CanFocus()) return;
    ParentForm()->FocusControl(this);
  });
}

void TWinControl::UserClick() {
  RunUserAction([this] {
    if (!Showing() || !EnabledChain()) return;
    if (AcceptsFocus() && CanFocus()) {
      if (!Focused()) ParentForm()->FocusControl(this);
      // FocusControl may return with the focus elsewhere, for instance when an event handler moved
      // it; the click is then dropped.
      if (!Focused()) return;
    }
    Click();
  });
}

void TWinControl::UserKey(uint16_t vk, TShiftState shift, char32_t ch) {
  RunUserAction([&] {
    if (!Focused()) return;
    DispatchKey(vk, shift, ch);
  });
}

void TWinControl::UserType(std::string_view utf8) {
  TCustomForm* form = ParentForm();
  if (!form) return;
  form->UserType(utf8);
}

// The handlers get the local vk and ch by reference, so a 0 stops the key here and a replaced vk
// is what KeyDownDefault sees.
void TWinControl::DispatchKey(uint16_t vk, TShiftState shift, char32_t ch) {
  OnKeyDown(*this, vk, shift);
  if (vk == 0) return;
  if (KeyDownDefault(vk, shift)) return;
  if (ch == 0) ch = CharForVirtualKey(vk);
  if (ch == 0) return;
  OnKeyPress(*this, ch);
  if (ch == 0) return;
  KeyPressDefault(ch);
}

namespace {

// The page control `control` is on, or null.
TPageControl* EnclosingPageControl(TWinControl* control) {
  // Starts at the control itself, so a page control counts as its own, and the innermost one wins
  // when they are nested.
  for (TWinControl* p = control; p; p = p->Parent()) {
    if (auto* pages = dynamic_cast<TPageControl*>(p)) return pages;
  }
  return nullptr;
}

// The next (or previous) page after the active one, cyclically, whose tab the user can
// click; null when there is none.
TTabSheet* NeighbourPage(const TPageControl& pages, bool forward) {
  const int count = pages.PageCount();
  const int from = pages.ActivePageIndex();
  for (int step = 1; step < count; ++step) {
    // Adding count before the second remainder keeps the index from going negative: from page 0 of
    // 3, one step back gives (-1 + 3) % 3 = 2.
    const int i = ((from + (forward ? step : -step)) % count + count) % count;
    TTabSheet* sheet = pages.Pages(i);
    if (sheet->TabVisible() && sheet->Enabled()) return sheet;
  }
  return nullptr;
}

}  // namespace

bool TWinControl::KeyDownDefault(uint16_t vk, TShiftState shift) {
  const bool ctrl = shift.Has(TShiftState::Ctrl);
  // Ctrl+Tab leaves even a control that uses Tab itself.
  if (vk == VK_TAB && (ctrl || !WantsTab())) {
    if (TCustomForm* form = ParentForm()) form->SelectNext(this, !shift.Has(TShiftState::Shift));
    return true;
  }
  // Ctrl+PageDown and Ctrl+PageUp switch the page, as a click on its tab.
  if ((vk == VK_NEXT || vk == VK_PRIOR) && ctrl) {
    TPageControl* pages = EnclosingPageControl(this);
    // Off a page control the key stays unhandled and may still produce a character; on one it is
    // used up even when no other page can be selected.
    if (!pages) return false;
    if (TTabSheet* sheet = NeighbourPage(*pages, vk == VK_NEXT)) pages->UserSelectPage(sheet);
    return true;
  }
  return false;
}

void TWinControl::KeyPressDefault(char32_t) {}

void TWinControl::DoEnter() { OnEnter(*this); }
void TWinControl::DoExit() { OnExit(*this); }
void TWinControl::FocusArrived(bool) {}

}  // namespace platform
