// TPageControl and TTabSheet: pages with tabs; only the active page shows.
//   OnChanging(sender, allow)  the user is about to change the page; clear `allow`
//                              to refuse.
//   OnChange                   the user changed the page. Never for SetActivePage.
//   OnEnter / OnExit           as for every windowed control.
// A click on a tab (UserSelectPage, TTabSheet::UserClick) of a page that is disabled
// or has no visible tab does nothing. Otherwise the page control takes the focus
// first; if the focus does not end up in the page control (an exit veto, or a handler
// that moved it elsewhere) the click ends there; the page is then checked again,
// OnChanging may refuse, the page changes and OnChange fires.
// When the page changes while the focused control is on the old page, the focus goes
// to the page control (exit events fire; a veto stops the change).
#pragma once

#include <vector>

#include "platform/ui/control.h"

namespace platform {

class TPageControl;

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return page_control_; }
  // Makes the sheet the last page of `pc` (null: of none) and its parent.
  void SetPageControl(TPageControl* pc);
  int PageIndex() const;

  bool TabVisible() const { return tab_visible_; }
  void SetTabVisible(bool visible);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index) { image_index_ = index; }

  // The user clicks the sheet's tab.
  void UserClick() override;

 private:
  friend class TPageControl;
  TPageControl* page_control_ = nullptr;
  bool tab_visible_ = true;
  int image_index_ = -1;
};

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;

  bool AcceptsFocus() const override { return true; }

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const { return pages_.at(static_cast<size_t>(index)); }

  TTabSheet* ActivePage() const { return active_; }
  // By program: no OnChanging/OnChange; a disabled page or one without a visible tab
  // may be set. Throws Exception for a sheet of another page control.
  void SetActivePage(TTabSheet* sheet);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);

  Event<TObject&, bool& /*allow_change*/> OnChanging;
  Event<TObject&> OnChange;

  // The user clicks the tab of `sheet` (see the header comment).
  void UserSelectPage(TTabSheet* sheet);

 private:
  friend class TTabSheet;
  void AddPage(TTabSheet* sheet);
  void RemovePage(TTabSheet* sheet);
  void ChangeActivePage(TTabSheet* sheet);

  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
};

}  // namespace platform
