/*
 * Keeps the ordered sheets of a page control and the active one, and moves the focus off a page
 * before hiding it. Sheet and page control point at each other: SetPageControl drives RemovePage
 * and AddPage, and either destructor cuts the link. SetActivePage and UserSelectPage both end in
 * ChangeActivePage; the user's path adds checks and events around it.
 */
#include "platform/ui/pagecontrol.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace platform {

// --------------------------------------------------------------------------- TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  // Hidden until AddPage or ChangeActivePage makes it the active page.
  SetVisible(false);
  SetColor(clBtnFace);
}

TTabSheet::~TTabSheet() {
  if (page_control_) page_control_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pc) {
  if (pc == page_control_) return;
  if (page_control_) page_control_->RemovePage(this);
  page_control_ = nullptr;
  SetParent(pc);
  if (pc) pc->AddPage(this);
}

int TTabSheet::PageIndex() const {
  if (!page_control_) return -1;
  auto& pages = page_control_->pages_;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::SetTabVisible(bool visible) {
  if (tab_visible_ == visible) return;
  tab_visible_ = visible;
  Changed("TabVisible");
}

void TTabSheet::UserClick() {
  if (page_control_) page_control_->UserSelectPage(this);
}

// ------------------------------------------------------------------------ TPageControl

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) { SetColor(clBtnFace); }

TPageControl::~TPageControl() {
  // The sheets may outlive the page control; with a null link their destructors do not call
  // RemovePage on it.
  for (TTabSheet* sheet : pages_) sheet->page_control_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

void TPageControl::AddPage(TTabSheet* sheet) {
  sheet->page_control_ = this;
  pages_.push_back(sheet);
  // The first sheet added becomes active at once, without events.
  if (!active_) {
    active_ = sheet;
    sheet->SetVisible(true);
  } else {
    sheet->SetVisible(false);
  }
}

void TPageControl::RemovePage(TTabSheet* sheet) {
  std::erase(pages_, sheet);
  sheet->page_control_ = nullptr;
  if (active_ == sheet) {
    // No other page takes over, so ActivePageIndex is -1 until one is set or added.
    active_ = nullptr;
    Changed("ActivePage");
  }
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= PageCount()) {
    SetActivePage(nullptr);
  } else {
    SetActivePage(pages_[static_cast<size_t>(index)]);
  }
}

void TPageControl::SetActivePage(TTabSheet* sheet) {
  if (sheet && sheet->page_control_ != this) {
    throw Exception("The sheet is not a page of " + Name());
  }
  ChangeActivePage(sheet);
}

void TPageControl::ChangeActivePage(TTabSheet* sheet) {
  if (sheet == active_) return;
  if (active_) {
    TCustomForm* form = ParentForm();
    TWinControl* focused = form ? form->ActiveControl() : nullptr;
    // When the page control cannot take the focus, the page changes without moving it.
    if (focused && active_->Contains(focused) && CanFocus()) {
      form->FocusControl(this);
      if (form->ActiveControl() != this) return;  // a handler moved the focus elsewhere
    }
  }
  TTabSheet* old = active_;
  active_ = sheet;
  if (sheet) sheet->SetVisible(true);
  if (old) old->SetVisible(false);
  Changed("ActivePage");
}

void TPageControl::UserSelectPage(TTabSheet* sheet) {
  RunUserAction([&] {
    // A lambda because it is asked twice: handlers run by the focus change may disable the sheet
    // or take it away.
    auto selectable = [&] {
      return sheet && sheet->page_control_ == this && sheet->TabVisible() && sheet->Enabled() &&
             Showing() && EnabledChain();
    };
    if (!selectable()) return;
    if (CanFocus()) {
      TCustomForm* form = ParentForm();
      if (!Contains(form->ActiveControl())) form->FocusControl(this);
      if (!Contains(form->ActiveControl())) return;
    }
    // A click on the active page's tab still takes the focus but fires neither event.
    if (!selectable() || sheet == active_) return;
    bool allow = true;
    OnChanging(*this, allow);
    if (!allow) return;
    ChangeActivePage(sheet);
    // ChangeActivePage may have given up over the focus, and a handler may have chosen another
    // page; OnChange is then left out.
    if (active_ != sheet) return;
    OnChange(*this);
  });
}

}  // namespace platform
