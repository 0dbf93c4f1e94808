// The wait animation shown over the application while a screen waits for the server
// or the database.
//
// Showings nest: ActiveShowAvi pushes a showing, DeactiveShowAvi pops one, and the
// animation stays visible until the last showing is closed, so a load that contains
// another load keeps it up throughout. The kind shown is that of the innermost open
// showing. A DeactiveShowAvi without an open showing does nothing: failure paths close
// the animation once more without harm.
#pragma once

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

}  // namespace framework
