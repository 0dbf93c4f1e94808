// TApplication: the application object, owner of the forms, holder of the back end and
// the dialog services, and the standard error display. TScreen: the screen cursor and
// the active form. One application at a time; `Application` and `Screen` point at it
// while it lives.
#pragma once

#include <cstdint>

#include <exception>
#include <functional>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/backend.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

namespace platform {

inline constexpr int crDefault = 0;
inline constexpr int crHourGlass = -11;

class TScreen {
 public:
  explicit TScreen(UiBackend& backend) : backend_(backend) {}

  int Cursor() const { return cursor_; }
  // Tells the back end on every change.
  void SetCursor(int cursor);

  // The active form: the active MDI child when there is one, else the active form.
  TCustomForm* ActiveForm() const { return active_form_; }
  // The focused control of the active form, or null.
  TWinControl* ActiveControl() const;

 private:
  friend class TCustomForm;
  UiBackend& backend_;
  int cursor_ = crDefault;
  TCustomForm* active_form_ = nullptr;
};

class TApplication : public TComponent {
 public:
  // `backend` and `dialogs` must outlive the application. Throws Exception when an
  // application already exists. Installs FormatMaskText as the fields' edit-mask
  // formatter.
  TApplication(UiBackend& backend, DialogService& dialogs);
  // Destroys every form it owns, last created first.
  ~TApplication() override;

  UiBackend& Backend() const { return backend_; }
  DialogService& Dialogs() const { return dialogs_; }
  TScreen& Screen() { return screen_; }

  // The first form created through CreateForm.
  TCustomForm* MainForm() const { return main_form_; }

  // Creates a form of type T owned by the application. `reference` holds the new
  // form's address before its constructor starts, so handlers running during
  // construction can reach it; when the constructor or the creation event throws,
  // the form is destroyed, `reference` is set back to null and the exception
  // propagates.
  template <class T>
  void CreateForm(T*& reference);

  // The standard error display for the exception `error`: EAbort shows nothing, an
  // Exception already shown (Shown()) shows nothing, anything else is shown once
  // through Dialogs().ShowError and marked shown.
  void HandleException(std::exception_ptr error);

  // Releases the forms closed with caFree.
  void ProcessMessages();
  void Release(TCustomForm* form);

 protected:
  void Notification(TComponent* component) override;

 private:
  UiBackend& backend_;
  DialogService& dialogs_;
  TScreen screen_;
  TCustomForm* main_form_ = nullptr;
  std::vector<TCustomForm*> released_;
};

// The application while it lives, else null.
extern TApplication* Application;
// Its screen while it lives, else null.
extern TScreen* Screen;

// Runs a user action: an exception it raises goes to Application->HandleException
// (rethrown when there is no application).
void RunUserAction(const std::function<void()>& action);

// The user action under way: a number of its own for each outermost RunUserAction, 0
// while none runs. What a handler read from outside can be taken as unchanged while the
// number stays the same.
uint64_t CurrentUserAction();

template <class T>
void TApplication::CreateForm(T*& reference) {
  static_assert(std::is_base_of_v<TCustomForm, T>, "CreateForm makes forms");
  void* memory = ::operator new(sizeof(T));
  T* form = static_cast<T*>(memory);
  reference = form;
  try {
    ::new (memory) T(this);
  } catch (...) {
    reference = nullptr;
    ::operator delete(memory);
    throw;
  }
  try {
    form->AfterConstruction();
  } catch (...) {
    reference = nullptr;
    delete form;
    throw;
  }
  if (!main_form_) main_form_ = form;
}

}  // namespace platform
