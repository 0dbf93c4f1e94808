// Unit Cli_kdm05800: the package's own unit. It opens the planning screen, a single
// instance per loaded package, as a child window of the host's main window.
//
// Both procedures run on the user-interface thread and need the host's application
// object (platform::Application) with an MDI main form.
#pragma once

extern "C" {

// The host's entry: calls CriaPlanEquip. Errors are not caught here; they reach the
// host.
void IniProc();

// Create once, show every time, in this order: hourglass cursor (-11); when
// boIdCriado is false, create the screen through Application->CreateForm (which fills
// frmPlanejEquip before construction begins and clears it again when construction
// fails) and set boIdCriado; show the screen; normal window state; default cursor (0).
// A failing step raises and leaves the hourglass cursor in place; after a failed
// creation frmPlanejEquip is null and boIdCriado false, so the next call tries again.
void CriaPlanEquip();

// The unit's initialization and finalization, run by the package's Initialize and
// Finalize through the initialization table. The initialization sets boIdCriado to
// false and boHabPlanej to true. The finalization destroys the screen when it still
// exists, since its code is unloaded with the package.
void Cli_kdm05800_Initialization();
void Cli_kdm05800_Finalization();
}
