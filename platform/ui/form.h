// Forms: windows holding controls, with one focused control each. The host's main
// form is an MDI form; the screens are its MDI children.
//
// Focus moves (FocusControl): the exit events of the controls being left fire from
// the inside out (the focused control first, then each container that does not also
// hold the target), then the enter events of the controls being entered from the
// outside in (the outermost new container first, the target last). Containers that
// hold both see nothing. While the exit events run, ActiveControl is still the control
// being left; while the enter events run, it is already the target. A move started by
// a handler starts from the controls entered so far (an enter handler of a container
// that focuses a control inside it does not make the container be entered twice).
// - An exception from an exit handler stops the move: the focus stays where the
//   handlers left it (where it was, unless a handler moved it) and the exception
//   propagates to whoever moved the focus (a user action: the error display).
// - A handler that moves the focus during a move wins: the interrupted move stops.
// - An exception from an enter handler leaves the focus on the target; the remaining
//   enter events do not fire; the exception propagates.
//
// Activation: a form becomes the active one through Show or the user's activation;
// OnActivate fires each time it becomes active (not when it already is), after the
// previously active MDI child's OnDeactivate. Activation events run as window events:
// their exceptions go to Application->HandleException and do not escape Show. After
// OnActivate, a form without a focused control focuses its first control in tab order.
#pragma once

#include <string_view>
#include <vector>

#include "platform/ui/control.h"

namespace platform {

enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm };
enum class TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TCustomForm : public TWinControl {
 public:
  // Forms start hidden.
  explicit TCustomForm(TComponent* owner);
  // Fires OnDestroy, then destroys every component and control of the form without
  // focus events. This runs after a derived form's own destructor: OnDestroy handlers
  // may use the TCustomForm part and data outside the form only, and a derived form
  // whose components call back into it calls DestroyComponents() in its destructor.
  ~TCustomForm() override;

  TCustomForm* ParentForm() const override;

  // Runs the creation event; TApplication::CreateForm calls it once the constructor
  // is complete. A form built with new calls it itself if it wants the event.
  void AfterConstruction();

  TFormStyle FormStyle() const { return form_style_; }
  void SetFormStyle(TFormStyle style) { form_style_ = style; }
  TWindowState WindowState() const { return window_state_; }
  void SetWindowState(TWindowState state);

  // Makes the form visible (OnShow on the first showing after being hidden), brings
  // it to the front and makes it the active form. An MDI child needs
  // Application->MainForm to be an MDI form (else Exception).
  void Show();
  void Hide();
  // Asks CloseQuery first and does nothing more when it refuses; then asks OnClose
  // what to do: MDI children minimise by default, other forms hide; caFree releases
  // the form at the next Application->ProcessMessages().
  void Close();
  // Whether the form may close: an MDI form asks each of its MDI children first (in
  // order of creation, stopping at the first refusal), then its own OnCloseQuery,
  // whose CanClose starts true. An exception of a handler propagates: the close is
  // refused and the caller's error display shows why.
  bool CloseQuery();
  bool Active() const { return active_; }

  // The focused control, or null.
  TWinControl* ActiveControl() const { return focused_; }
  // Focuses `control` (FocusControl) when the form is showing; a hidden form only
  // remembers it, to focus it when it is activated.
  void SetActiveControl(TWinControl* control);

  // Moves the focus to `target` (see the header comment). `target` must be on this
  // form and CanFocus() (else Exception). Moving to the focused control does nothing,
  // but still stops a move in progress.
  void FocusControl(TWinControl* target, bool by_tab = false);
  // Moves the focus to the next (or previous) control in tab order that can take it,
  // cyclically, starting after `current` (null: from the start).
  void SelectNext(TWinControl* current, bool forward);
  // The controls that take part in Tab, in tab order.
  std::vector<TWinControl*> TabList() const;

  // MDI form side: the children in order of creation, the active one.
  int MDIChildCount() const { return static_cast<int>(mdi_children_.size()); }
  TCustomForm* MDIChildren(int index) const { return mdi_children_.at(static_cast<size_t>(index)); }
  TCustomForm* ActiveMDIChild() const { return active_child_; }

  Event<TObject&> OnCreate;
  Event<TObject&> OnShow;
  Event<TObject&> OnActivate;
  Event<TObject&> OnDeactivate;
  Event<TObject&, TCloseAction&> OnClose;
  Event<TObject&, bool&> OnCloseQuery;
  Event<TObject&> OnDestroy;

  // The user brings the form to the front / switches to another window.
  void UserActivate();
  void UserDeactivate();
  // Keys and text typed by the user go to the focused control; a key the form takes
  // as a shortcut (ShortCutKey) goes no further.
  void UserKey(uint16_t vk, TShiftState shift = {}, char32_t ch = 0);
  void UserType(std::string_view utf8);

 protected:
  // Runs OnCreate. Screens built on a standard form override it.
  virtual void DoCreate();
  // Whether the key is one of the form's command shortcuts, run by it (the default has
  // none). A shortcut of a command that cannot run now is still taken, doing nothing.
  virtual bool ShortCutKey(uint16_t vk, TShiftState shift);

 private:
  friend class TControl;
  friend class TWinControl;

  void Activate();
  void Deactivate();
  void FireWindowEvent(Event<TObject&>& event);
  void ControlRemoved(TControl* control);
  // The two halves of a FocusControl move numbered `serial`: the exit events of the
  // controls being left, then the enter events down to `target`. Each says false when a
  // handler moved the focus (the move stops there); a handler's exception propagates
  // with the focus left as "Focus moves" at the top of this file says.
  bool ExitTowards(TWinControl* target, uint64_t serial);
  bool EnterDownTo(TWinControl* target, uint64_t serial);
  TCustomForm* MdiParent() const;

  TFormStyle form_style_ = TFormStyle::fsNormal;
  TWindowState window_state_ = TWindowState::wsNormal;
  bool active_ = false;
  bool destroying_ = false;
  bool shown_once_ = false;
  TWinControl* focused_ = nullptr;
  TWinControl* chain_ = nullptr;  // deepest control entered while a move runs
  TWinControl* pending_active_ = nullptr;
  uint64_t move_serial_ = 0;
  int move_depth_ = 0;
  std::vector<TWinControl*> exited_;  // exits fired by the moves now running
  std::vector<TCustomForm*> mdi_children_;
  TCustomForm* active_child_ = nullptr;
  TCustomForm* mdi_parent_ = nullptr;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
};

}  // namespace platform
