#include "framework/mko/showavi.h"

#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"

namespace framework {
namespace {

// The open showings, innermost last. Owned by the application, so they end with it
// (and with its dialog services) instead of leaking into the next one.
class Showings : public platform::TComponent {
 public:
  explicit Showings(platform::TComponent* owner) : platform::TComponent(owner) {}
  ~Showings() override;
  std::vector<TShowAvi> kinds;
};

Showings* current = nullptr;

ShowAviObserver& Observer() {
  static ShowAviObserver observer;
  return observer;
}

void Notify(bool opened, TShowAvi kind) {
  if (const ShowAviObserver& o = Observer()) o(opened, kind);
}

Showings::~Showings() {
  if (current == this) current = nullptr;
}

Showings& Open() {
  if (current == nullptr) current = new Showings(platform::Application);
  return *current;
}

}  // namespace

void ActiveShowAvi(platform::TCustomForm* form, TShowAvi kind) {
  static_cast<void>(form);  // the dialog services place the animation themselves
  if (platform::Application == nullptr) {
    throw platform::Exception("Animação de espera sem aplicação");
  }
  Showings& showings = Open();
  const bool changes = showings.kinds.empty() || showings.kinds.back() != kind;
  if (changes) platform::Application->Dialogs().ShowWait(static_cast<int>(kind));
  showings.kinds.push_back(kind);
  Notify(true, kind);
}

void DeactiveShowAvi() {
  if (platform::Application == nullptr || current == nullptr) return;
  Showings& showings = *current;
  if (showings.kinds.empty()) return;
  const TShowAvi closed = showings.kinds.back();
  showings.kinds.pop_back();
  if (showings.kinds.empty()) {
    platform::Application->Dialogs().HideWait();
  } else if (showings.kinds.back() != closed) {
    platform::Application->Dialogs().ShowWait(static_cast<int>(showings.kinds.back()));
  }
  Notify(false, closed);
}

void ShowAviShowing::Open(platform::TCustomForm* form, TShowAvi kind) {
  ActiveShowAvi(form, kind);
  open_ = true;
}

ShowAviShowing::~ShowAviShowing() {
  try {
    Close();
  } catch (...) {
    // Unwinding from the error that left it open: that error is the one to report.
  }
}

void ShowAviShowing::Close() {
  if (!open_) return;
  open_ = false;
  DeactiveShowAvi();
}

void SetShowAviObserver(ShowAviObserver observer) { Observer() = std::move(observer); }

int ShowAviDepth() { return current ? static_cast<int>(current->kinds.size()) : 0; }

}  // namespace framework
