/*
 * Runs a form's life from creation to destruction, its activation, and the movement of the focus
 * among its controls. Show and UserActivate lead to Activate, which finds a first control for a
 * form that has no focus. SelectNext, SetActiveControl and Activate move the focus through
 * FocusControl, which runs ExitTowards and then EnterDownTo. These share focused_, chain_ and
 * move_serial_; a handler may start another move at any step, so each step compares the serial
 * again after calling one.
 */
#include "platform/ui/form.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/utf8.h"
#include "platform/ui/application.h"

namespace platform {
namespace {

// Depth first: a control comes before its own children, and its whole subtree before its next
// sibling. With panel P (TabOrder 0) holding edit E, and button B (TabOrder 1), the order is P, E,
// B. A container that is no tab stop itself still has its children collected.
void CollectTabList(const TWinControl& parent, std::vector<TWinControl*>& out) {
  std::vector<TWinControl*> children;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    if (auto* w = dynamic_cast<TWinControl*>(parent.Controls(i))) children.push_back(w);
  }
  // Stable, so siblings with the same TabOrder keep their order in Controls.
  std::stable_sort(children.begin(), children.end(),
                   [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TWinControl* c : children) {
    if (c->AcceptsFocus() && c->TabStop()) out.push_back(c);
    CollectTabList(*c, out);
  }
}

}  // namespace

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  SetVisible(false);
  SetColor(clBtnFace);
}

TCustomForm::~TCustomForm() {
  // An exception leaving a destructor would end the program, so it is reported here, or dropped
  // when there is no Application.
  try {
    OnDestroy(*this);
  } catch (...) {
    if (Application) Application->HandleException(std::current_exception());
  }
  destroying_ = true;
  ++move_serial_;
  // Cleared before the controls go, so that ControlRemoved finds no focus to take away.
  focused_ = chain_ = pending_active_ = nullptr;
  // Both directions of the MDI link are cut, so neither the parent nor a child keeps a pointer to
  // this form.
  if (mdi_parent_) {
    auto& list = mdi_parent_->mdi_children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (mdi_parent_->active_child_ == this) mdi_parent_->active_child_ = nullptr;
  }
  for (TCustomForm* child : mdi_children_) child->mdi_parent_ = nullptr;
  if (Screen && Screen->active_form_ == this) Screen->active_form_ = nullptr;
  // Done here while this class's members still exist; they are gone by the time the base
  // destructor runs.
  DestroyComponents();
  DestroyChildren();
}

TCustomForm* TCustomForm::ParentForm() const { return const_cast<TCustomForm*>(this); }

void TCustomForm::AfterConstruction() { DoCreate(); }

void TCustomForm::DoCreate() { OnCreate(*this); }

void TCustomForm::SetWindowState(TWindowState state) {
  if (window_state_ == state) return;
  window_state_ = state;
  Changed("WindowState");
}

TCustomForm* TCustomForm::MdiParent() const { return mdi_parent_; }

void TCustomForm::Show() {
  // Joins the main form on the first showing only. Hide keeps the link, so a child shown again
  // keeps its place in the list.
  if (form_style_ == TFormStyle::fsMDIChild && !mdi_parent_) {
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    if (!main || main == this || main->FormStyle() != TFormStyle::fsMDIForm) {
      throw Exception("Cannot show an MDI child form: the main form is not an MDI form");
    }
    mdi_parent_ = main;
    main->mdi_children_.push_back(this);
  }
  // Must be read before SetVisible, which would hide the difference between a first and a repeated
  // Show.
  bool was_hidden = !Visible();
  SetVisible(true);
  if (was_hidden) {
    FireWindowEvent(OnShow);
    if (Application) Application->Backend().FormShown(*this);
  }
  Activate();
}

void TCustomForm::Hide() {
  if (!Visible()) return;
  // Comes first, so OnDeactivate handlers still find the form visible.
  Deactivate();
  if (mdi_parent_ && mdi_parent_->active_child_ == this) mdi_parent_->active_child_ = nullptr;
  SetVisible(false);
}

bool TCustomForm::CloseQuery() {
  if (form_style_ == TFormStyle::fsMDIForm) {
    // A copy: a child's handler may create or free forms.
    const std::vector<TCustomForm*> children = mdi_children_;
    for (TCustomForm* child : children) {
      if (!child->CloseQuery()) return false;
    }
  }
  bool can_close = true;
  OnCloseQuery(*this, can_close);
  return can_close;
}

void TCustomForm::Close() {
  if (!CloseQuery()) return;
  TCloseAction action =
      form_style_ == TFormStyle::fsMDIChild ? TCloseAction::caMinimize : TCloseAction::caHide;
  OnClose(*this, action);
  switch (action) {
    case TCloseAction::caNone:
      break;
    case TCloseAction::caHide:
      Hide();
      break;
    case TCloseAction::caMinimize:
      SetWindowState(TWindowState::wsMinimized);
      break;
    case TCloseAction::caFree:
      Hide();
      // Deferred because Close may be running inside one of this form's own handlers; deleting the
      // form here would pull it from under the calls still on the stack.
      if (Application) Application->Release(this);
      break;
  }
}

void TCustomForm::FireWindowEvent(Event<TObject&>& event) {
  try {
    event(*this);
  } catch (...) {
    // With no Application there is nobody to report to, so the caller gets the exception.
    if (!Application) throw;
    Application->HandleException(std::current_exception());
  }
}

void TCustomForm::Activate() {
  if (mdi_parent_) {
    TCustomForm* old = mdi_parent_->active_child_;
    if (old == this && active_) return;
    // Set before the old child is told, so its OnDeactivate handler already sees the new active
    // child. With A active, B.Show() gives A's OnDeactivate, then B's OnActivate.
    mdi_parent_->active_child_ = this;
    if (old && old != this) old->Deactivate();
  } else if (active_) {
    return;
  }
  active_ = true;
  if (Screen) Screen->active_form_ = this;
  FireWindowEvent(OnActivate);
  // The OnActivate handler may have deactivated the form or focused a control itself. A form that
  // kept its focus from an earlier activation also stops here.
  if (!active_ || destroying_ || focused_) return;
  RunUserAction([this] {
    TWinControl* wanted = pending_active_;
    // Forgotten before the move, so it is used once. The control may have been disabled or moved
    // since it was remembered, hence the new checks.
    pending_active_ = nullptr;
    if (wanted && wanted->ParentForm() == this && wanted->CanFocus()) {
      FocusControl(wanted);
    } else {
      SelectNext(nullptr, true);
    }
  });
}

void TCustomForm::Deactivate() {
  if (!active_) return;
  // Cleared before the event, so a nested call returns at once. focused_ is left alone, so the
  // next activation finds the focus where it was.
  active_ = false;
  if (Screen && Screen->active_form_ == this) Screen->active_form_ = nullptr;
  FireWindowEvent(OnDeactivate);
}

void TCustomForm::UserActivate() {
  RunUserAction([this] {
    if (!Visible()) return;
    Activate();
  });
}

void TCustomForm::UserDeactivate() {
  if (mdi_parent_ && mdi_parent_->active_child_ == this) mdi_parent_->active_child_ = nullptr;
  Deactivate();
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control && control->ParentForm() != this) {
    throw Exception("ActiveControl must be a control of the form");
  }
  // Null only drops the remembered control; a control that has the focus keeps it.
  if (!control) {
    pending_active_ = nullptr;
    return;
  }
  if (Showing() && control->CanFocus()) {
    FocusControl(control);
  } else {
    pending_active_ = control;
  }
}

void TCustomForm::FocusControl(TWinControl* target, bool by_tab) {
  if (!target || target->ParentForm() != this) {
    throw Exception("Cannot focus a control of another form");
  }
  if (!target->CanFocus()) {
    throw Exception("Cannot focus a disabled or invisible control (" + target->Name() + ")");
  }
  // Numbers the move. If an exit handler of move 5 starts move 6, move 5 then sees 6 and stops.
  // Taken before the early return below, so that case stops a running move too.
  const uint64_t serial = ++move_serial_;
  if (chain_ == target) {
    focused_ = target;
    return;
  }
  // Controls whose exit already ran in an enclosing move are not exited again by a
  // move a handler starts.
  ++move_depth_;
  struct DepthGuard {
    TCustomForm& f;
    ~DepthGuard() {
      // Only the outermost move clears the list, whether it ends normally, early or by an
      // exception.
      if (--f.move_depth_ == 0) f.exited_.clear();
    }
  } guard{*this};
  if (!ExitTowards(target, serial) || !EnterDownTo(target, serial)) return;
  chain_ = focused_ = target;
  if (Application) Application->Backend().FocusChanged(*this, target);
  target->FocusArrived(by_tab);
}

// Walks chain_ upwards. From edit E in panel P to a target outside P, E exits, then P, and chain_
// ends null, meaning the form itself. For a target inside P the walk stops after E.
bool TCustomForm::ExitTowards(TWinControl* target, uint64_t serial) {
  TWinControl* const origin = focused_;
  // Inside-out, up to the first container that also holds the target.
  while (chain_ && !chain_->Contains(target)) {
    TWinControl* leaving = chain_;
    if (std::find(exited_.begin(), exited_.end(), leaving) == exited_.end()) {
      // Listed before DoExit, so a move started by this very handler does not exit the control
      // again.
      exited_.push_back(leaving);
      try {
        leaving->DoExit();
      } catch (...) {
        // Restores the start only when no handler moved the focus; otherwise the newer move's
        // result stands.
        if (move_serial_ == serial) chain_ = focused_ = origin;
        throw;
      }
    }
    if (move_serial_ != serial) return false;  // a handler moved the focus
    // Touches the control only after the serial check, because a handler may have removed it;
    // ControlRemoved then raised the serial.
    TWinControl* up = leaving->Parent();
    chain_ = (up == this) ? nullptr : up;
  }
  return true;
}

bool TCustomForm::EnterDownTo(TWinControl* target, uint64_t serial) {
  // Outside-in, from below the common container down to the target.
  std::vector<TWinControl*> path;
  // Collected from the target upwards, then reversed. With chain_ at P and the target E in Q in P,
  // this gives E, Q and then Q, E.
  for (TWinControl* p = target; p && p != chain_ && p != this; p = p->Parent()) path.push_back(p);
  std::reverse(path.begin(), path.end());
  focused_ = target;
  for (TWinControl* c : path) {
    chain_ = c;
    try {
      c->DoEnter();
    } catch (...) {
      // Containers not yet reached count as entered from now on, so leaving the target later fires
      // their exits.
      if (move_serial_ == serial) chain_ = focused_ = target;
      throw;
    }
    if (move_serial_ != serial) return false;  // a handler moved the focus
  }
  return true;
}

std::vector<TWinControl*> TCustomForm::TabList() const {
  std::vector<TWinControl*> list;
  CollectTabList(*this, list);
  return list;
}

void TCustomForm::SelectNext(TWinControl* current, bool forward) {
  std::vector<TWinControl*> list = TabList();
  // `current` stays even when it cannot take the focus, since its place is where the search
  // starts.
  std::erase_if(list, [current](TWinControl* c) { return c != current && !c->CanFocus(); });
  if (list.empty()) return;
  auto it = std::find(list.begin(), list.end(), current);
  size_t n = list.size();
  size_t next;
  if (it == list.end()) {
    next = forward ? 0 : n - 1;
  } else {
    size_t i = static_cast<size_t>(it - list.begin());
    // Adding n - 1 steps back without going below zero in unsigned arithmetic: with n = 3 and i =
    // 0 it gives 2.
    next = forward ? (i + 1) % n : (i + n - 1) % n;
  }
  if (list[next] == current) return;
  FocusControl(list[next], true);
}

void TCustomForm::ControlRemoved(TControl* control) {
  bool hit = false;
  if (focused_ && control->Contains(focused_)) {
    focused_ = nullptr;
    hit = true;
  }
  if (chain_ && control->Contains(chain_)) {
    chain_ = nullptr;
    hit = true;
  }
  if (pending_active_ && control->Contains(pending_active_)) pending_active_ = nullptr;
  // Drops pointers to controls that are going away, which a running move would otherwise still
  // compare with.
  std::erase_if(exited_, [control](TWinControl* c) { return control->Contains(c); });
  if (hit) {
    ++move_serial_;  // a move through a control that is going away stops
    focused_ = chain_ = nullptr;
    if (!destroying_ && Application) Application->Backend().FocusChanged(*this, nullptr);
  }
}

void TCustomForm::UserKey(uint16_t vk, TShiftState shift, char32_t ch) {
  bool taken = false;
  RunUserAction([&] { taken = ShortCutKey(vk, shift); });
  if (taken) return;
  // Read after the shortcut has run, since that may have moved the focus.
  if (focused_) focused_->UserKey(vk, shift, ch);
}

bool TCustomForm::ShortCutKey(uint16_t, TShiftState) { return false; }

void TCustomForm::UserType(std::string_view utf8) {
  for (char32_t cp : Utf8Decode(utf8)) {
    // Read again for each character: when a handler moves the focus, the rest of the text goes to
    // the new control.
    TWinControl* target = focused_;
    if (!target) return;
    bool failed = false;
    RunUserAction([&] {
      try {
        TShiftState shift = (cp >= U'A' && cp <= U'Z') ? ssShift : TShiftState{};
        target->DispatchKey(VirtualKeyForChar(cp), shift, cp);
      } catch (...) {
        // Rethrown for RunUserAction to handle, while the flag drops the rest of the text.
        failed = true;
        throw;
      }
    });
    if (failed) return;
  }
}

}  // namespace platform
