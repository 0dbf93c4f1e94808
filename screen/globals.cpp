/*
 * Defines the screen's shared variables, constant-initialized to null, false and zero.
 */
#include "screen/globals.h"

namespace screen {

extern "C" {
TfrmPlanejEquip* frmPlanejEquip = nullptr;
bool boIdCriado = false;
bool boHabPlanej = false;
std::int32_t inPercent = 0;
}

}  // namespace screen
