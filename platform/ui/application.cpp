/*
 * Keeps the one application object and its screen reachable through two globals, and turns
 * exceptions into error dialogs. RunUserAction numbers a handler's run and passes what it throws
 * to HandleException. Release queues a closed form, ProcessMessages deletes it later, and
 * Notification unqueues one destroyed sooner.
 */
#include "platform/ui/application.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/data/field.h"
#include "platform/ui/mask.h"
#include "platform/ui/ui_texts.h"

namespace platform {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

void TScreen::SetCursor(int cursor) {
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  backend_.CursorChanged(cursor);
}

TWinControl* TScreen::ActiveControl() const {
  return active_form_ ? active_form_->ActiveControl() : nullptr;
}

TApplication::TApplication(UiBackend& backend, DialogService& dialogs)
    : TComponent(nullptr), backend_(backend), dialogs_(dialogs), screen_(backend) {
  if (Application) throw Exception("An application object already exists");
  Application = this;
  platform::Screen = &screen_;
  // Fields format their display text through the mask notation of this layer.
  SetEditMaskFormatter(&FormatMaskText);
}

TApplication::~TApplication() {
  released_.clear();
  // Forms go while both globals still point here, so code run by their destruction can use them.
  DestroyComponents();
  main_form_ = nullptr;
  platform::Screen = nullptr;
  Application = nullptr;
}

void TApplication::Notification(TComponent* component) {
  if (component == main_form_) main_form_ = nullptr;
  std::erase(released_, component);
}

void TApplication::HandleException(std::exception_ptr error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    // the silent abort shows nothing
  } catch (const Exception& e) {
    if (e.Shown()) return;
    // Marked before the dialog opens, so the same exception handed in again stays silent.
    e.MarkShown();
    dialogs_.ShowError(e.Message());
  } catch (const std::exception& e) {
    dialogs_.ShowError(e.what());
  } catch (...) {
    dialogs_.ShowError(std::string(ui_texts::kUnknownError));
  }
}

void TApplication::Release(TCustomForm* form) {
  if (form && std::find(released_.begin(), released_.end(), form) == released_.end()) {
    released_.push_back(form);
  }
}

void TApplication::ProcessMessages() {
  while (!released_.empty()) {
    TCustomForm* form = released_.front();
    // Off the queue before the delete, so no dangling pointer stays in it; forms released
    // meanwhile are taken by the same loop.
    released_.erase(released_.begin());
    delete form;
  }
}

namespace {

uint64_t user_actions_begun = 0;
uint64_t current_user_action = 0;

}  // namespace

void RunUserAction(const std::function<void()>& action) {
  // The outermost call numbers the action; nested ones run inside it.
  const bool outermost = current_user_action == 0;
  // The first action gets 1 and a call nested in it keeps 1; afterwards the number is 0, and the
  // next gets 2.
  if (outermost) current_user_action = ++user_actions_begun;
  struct Ended {
    bool outermost;
    ~Ended() {
      if (outermost) current_user_action = 0;
    }
  } ended{outermost};
  try {
    action();
  } catch (...) {
    if (!Application) throw;
    // Runs before `ended` is destroyed, so the error display still belongs to the action.
    Application->HandleException(std::current_exception());
  }
}

uint64_t CurrentUserAction() { return current_user_action; }

}  // namespace platform
