// The unit globals of the planning screen. They have C linkage so that the package
// exports them under their plain names (frmPlanejEquip, boIdCriado, boHabPlanej,
// inPercent) for a host or a scenario runner to find. Plain variables on the user
// interface thread, without locks.
//
// Before the package's unit initialization runs they hold their zero values; the
// initialization sets boIdCriado to false and boHabPlanej to true.
#pragma once

#include <cstdint>

namespace screen {

class TfrmPlanejEquip;

extern "C" {
// The single screen instance, or null. Set by the application's CreateForm before the
// screen's construction begins; cleared when the screen is destroyed.
extern TfrmPlanejEquip* frmPlanejEquip;
// The screen has been created (and not destroyed since).
extern bool boIdCriado;
// Changing the plan is allowed for the selected period.
extern bool boHabPlanej;
// The remaining percent budget of the plan row being inserted or edited.
extern std::int32_t inPercent;
}

}  // namespace screen
