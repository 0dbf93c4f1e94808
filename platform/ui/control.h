// TControl and TWinControl: the visual components. A control has an owner (who
// destroys it) and a parent (the container it shows in); a container destroys the
// child controls it still holds when it is destroyed itself.
//
// Events of every windowed control:
//   OnEnter / OnExit   the focus arrives in / leaves the control or, for a container,
//                      one of its descendants. See TCustomForm::FocusControl for the
//                      order (exits inside-out, then enters outside-in) and vetoes.
//   OnKeyDown          a key goes down while the control has the focus; the handler
//                      may set the key to 0 to discard it.
//   OnKeyPress         the character the key produces (a code point; UTF-8 text is
//                      typed one code point at a time); set it to 0 to discard it.
//   OnClick            the user clicked the control (controls that have a click).
// Key order for one key: OnKeyDown, the control's own key handling (arrows, Tab
// navigation, Delete ...), then, for a key that produces a character and was not
// handled, OnKeyPress and the control's own character handling. Nothing here fires for
// a change made by program unless the property's comment says so.
//
// User...() members are the user's actions: they behave as the user's click or key
// does and never throw; an exception raised on the way goes to
// Application->HandleException (the standard error display).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/ui/graphics.h"
#include "platform/ui/keys.h"

namespace platform {

class TWinControl;
class TCustomForm;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  // Moves the control into `parent` (null: detached), last among its children; a
  // windowed control gets the next TabOrder there (set TabOrder afterwards). Does not
  // change the owner. Throws Exception when `parent` lies inside the control.
  void SetParent(TWinControl* parent);
  // The form the control is on (itself for a form), or null.
  virtual TCustomForm* ParentForm() const;

  // The control's own properties. Each setter tells the back end (Changed) and does
  // nothing else: hiding or disabling the focused control leaves the focus where it is,
  // and no event fires.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Visible here and in every parent up to and including the form.
  bool Showing() const;
  // Enabled here and in every parent.
  bool EnabledChain() const;
  // Whether `control` is this control or lies inside it; false for null.
  bool Contains(const TControl* control) const;

  // Position in the parent's client area and size, in pixels; Align is kept for the
  // back end, the model lays nothing out.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint) { hint_ = std::move(hint); }
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }

  Event<TObject&> OnClick;

  // The user clicks the control: fires OnClick when the control is showing and
  // enabled. Windowed controls that take the focus take it first; a veto of that move
  // (an exit event raising) cancels the click.
  virtual void UserClick();

 protected:
  // Tells the back end that a visible property changed.
  void Changed(std::string_view property);
  // Runs OnClick; the default click behaviour of a control.
  virtual void Click();

 private:
  TWinControl* parent_ = nullptr;
  bool visible_ = true;
  bool enabled_ = true;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = TAlign::alNone;
  std::string caption_;
  std::string hint_;
  TColor color_ = clBtnFace;
  TFont font_;
};

// A control that draws itself and never takes the focus (labels, speed buttons).
class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  // Destroys the child controls still inside it.
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(children_.size()); }
  TControl* Controls(int index) const { return children_.at(static_cast<size_t>(index)); }

  // Position in the parent's tab order; lower first, ties by insertion order.
  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int order) { tab_order_ = order; }
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool stop) { tab_stop_ = stop; }

  // Whether this kind of control holds the keyboard focus (edits, lists, grids);
  // containers only pass it on to their children.
  virtual bool AcceptsFocus() const { return false; }
  // AcceptsFocus, on a form, showing and enabled all the way up.
  bool CanFocus() const;
  // Whether this control is its form's focused control.
  bool Focused() const;
  // Moves the focus here by program (TCustomForm::FocusControl). Throws Exception when
  // the control cannot take it; exceptions from exit and enter events propagate.
  void SetFocus();

  Event<TObject&> OnEnter;
  Event<TObject&> OnExit;
  Event<TObject&, uint16_t& /*key*/, TShiftState> OnKeyDown;
  Event<TObject&, char32_t& /*key*/> OnKeyPress;

  // The user clicks into the control, which takes the focus when it can.
  void UserFocus();
  // A click: a control that takes the focus takes it first; a veto cancels the click.
  void UserClick() override;
  // The user presses a key while this control has the focus (otherwise nothing
  // happens). `ch` is the character the key types, 0 for none; Enter, Escape,
  // Backspace and Tab produce theirs by themselves.
  void UserKey(uint16_t vk, TShiftState shift = {}, char32_t ch = 0);
  // The user types `utf8`, one key per code point, into the focused control of this
  // control's form (the focus may move while typing). Stops at the first key whose
  // handling raised.
  void UserType(std::string_view utf8);

  // Runs one key through the events and the control's own handling; throws what the
  // handlers throw. The back ends and tests use the User...() members instead.
  void DispatchKey(uint16_t vk, TShiftState shift, char32_t ch);

 protected:
  friend class TCustomForm;
  friend class TControl;

  // The control's own handling of a key that went down. Returns true when it used the
  // key (no character follows). The default moves the focus on Tab and Shift+Tab
  // unless WantsTab(), and on Ctrl+Tab and Ctrl+Shift+Tab always; Ctrl+PageDown and
  // Ctrl+PageUp select the next and previous page of the page control the control is
  // on (as a click on its tab, cyclically, skipping pages the user cannot select).
  virtual bool KeyDownDefault(uint16_t vk, TShiftState shift);
  // The control's own handling of a character that passed OnKeyPress.
  virtual void KeyPressDefault(char32_t ch);
  // True for controls that use Tab themselves (a grid moving between cells).
  virtual bool WantsTab() const { return false; }

  // Fire OnEnter / OnExit; controls add their own behaviour around them.
  virtual void DoEnter();
  virtual void DoExit();
  // The focus has arrived and the move is complete; `by_tab` when Tab brought it.
  virtual void FocusArrived(bool by_tab);
  // Destroys the child controls now (a form does this before its own parts go).
  void DestroyChildren();

 private:
  void AddChild(TControl* child);
  void RemoveChild(TControl* child);

  std::vector<TControl*> children_;
  int tab_order_ = 0;
  bool tab_stop_ = true;
};

}  // namespace platform
