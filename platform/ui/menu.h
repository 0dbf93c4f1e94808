// Menus: TMainMenu holds a tree of TMenuItem. Menu items never take the focus.
//   OnClick  fires when the user clicks an enabled, visible item (UserClick) or a
//            program calls Click().
// An item destroys the items under it; an item destroyed first leaves its parent.
// Caption "-" makes a separator, which cannot be clicked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/ui/keys.h"

namespace platform {

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  // Properties; each setter tells the back end and fires nothing. A caption of "-"
  // makes the item a separator.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool IsSeparator() const { return caption_ == "-"; }
  // The key shown beside the caption. Showing only: the form that owns the command
  // runs it (TCustomForm::ShortCutKey).
  TShortCut ShortCut() const { return shortcut_; }
  void SetShortCut(TShortCut shortcut);

  // The item this one is under, or null.
  TMenuItem* Parent() const { return parent_; }
  // The items under this one, in menu order. Items throws std::out_of_range for an
  // index outside 0..Count()-1; IndexOf gives -1 for an item not directly under this.
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
  int IndexOf(const TMenuItem* item) const;
  // Puts `item` last / at `index` (0 = first; clamped) under this item, taking it from
  // its previous parent. Does not change its owner. Throws Exception for null, for this
  // item itself or for one of the items this one is under.
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes `item` from under this one (nothing when it is not there); its owner keeps it.
  void Remove(TMenuItem* item);

  Event<TObject&> OnClick;

  // Fires OnClick (by program).
  void Click();
  // The user clicks the item: fires OnClick when it and every parent item are
  // enabled and visible and it is no separator; exceptions go to the error display.
  void UserClick();

 private:
  void Changed(const char* property);

  std::string caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  TShortCut shortcut_;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
};

class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TComponent* owner);
  ~TMainMenu() override;

  // The root item; its children are the menu bar's items.
  TMenuItem& Items() { return *root_; }

 private:
  std::unique_ptr<TMenuItem> root_;
};

}  // namespace platform
