// The wait animation shown over the application while a screen waits for the server
// or the database.
//
// Showings nest: ActiveShowAvi pushes a showing, DeactiveShowAvi pops one, and the
// animation stays visible until the last showing is closed, so a load that contains
// another load keeps it up throughout. The kind shown is that of the innermost open
// showing. A DeactiveShowAvi without an open showing does nothing: failure paths close
// the animation once more without harm.
#pragma once

#include <functional>

namespace platform {
class TCustomForm;
}

namespace framework {

// Kinds of wait animation.
enum class TShowAvi : int {
  saAguarde = 0,    // a plain wait
  saExclusao = 1,   // sending a deletion
  saGravacao = 2,   // saving
  saImpressao = 3,  // printing
  saPesquisa = 4,   // searching
  saEnvio = 5,      // sending data
  saCarga = 6,      // loading data
  saCopia = 7,      // copying
};

// Opens a showing of `kind` over `form` (normally the application's main form; null
// is allowed). Precondition: an application exists (platform::Application).
void ActiveShowAvi(platform::TCustomForm* form, TShowAvi kind);

// Closes the innermost open showing; the animation disappears with the last one, or
// changes back to the kind of the showing that is now innermost.
void DeactiveShowAvi();

// Number of open showings (0: the animation is hidden).
int ShowAviDepth();

// One showing held by a handler, in the manner of a scoped lock: the constructor that
// takes a kind (or Open()) opens it; Close() closes it, once: a failure
// path may close it again, and one that comes after the showing was already closed
// (a load that hides the animation before its last call) closes nothing, so it never
// takes away a showing an outer caller still holds. The destructor closes a showing
// still open.
class ShowAviShowing {
 public:
  ShowAviShowing() = default;
  // Open(form, kind).
  ShowAviShowing(platform::TCustomForm* form, TShowAvi kind) { Open(form, kind); }
  ~ShowAviShowing();
  ShowAviShowing(const ShowAviShowing&) = delete;
  ShowAviShowing& operator=(const ShowAviShowing&) = delete;

  // ActiveShowAvi(form, kind). Precondition: not open.
  void Open(platform::TCustomForm* form, TShowAvi kind);
  void Close();
  bool IsOpen() const { return open_; }

 private:
  bool open_ = false;
};

// Trace of the showings, for hosts that report them (the scenario runner's `expect
// trace`); not for production use. Called once for every showing opened (`opened`
// true, with its kind) and once for every showing closed (`opened` false, with the
// kind of the showing closed), after the animation changed. A DeactiveShowAvi without
// an open showing closes nothing and is not reported. Set and cleared from the UI
// thread only; an empty observer removes it.
using ShowAviObserver = std::function<void(bool opened, TShowAvi kind)>;
void SetShowAviObserver(ShowAviObserver observer);

}  // namespace framework
