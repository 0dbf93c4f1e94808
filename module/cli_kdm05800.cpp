#include "module/cli_kdm05800.h"

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"

namespace {

platform::TApplication& App() {
  if (!platform::Application || !platform::Screen) {
    throw platform::Exception("A tela KDM05800 precisa da aplicação do host para abrir");
  }
  return *platform::Application;
}

}  // namespace

extern "C" {

void IniProc() { CriaPlanEquip(); }

void CriaPlanEquip() {
  using namespace screen;
  platform::TApplication& app = App();
  platform::Screen->SetCursor(platform::crHourGlass);
  if (!boIdCriado) {
    app.CreateForm(frmPlanejEquip);
    boIdCriado = true;
  }
  frmPlanejEquip->Show();
  frmPlanejEquip->SetWindowState(platform::TWindowState::wsNormal);
  platform::Screen->SetCursor(platform::crDefault);
}

void Cli_kdm05800_Initialization() {
  screen::boIdCriado = false;
  screen::boHabPlanej = true;
}

void Cli_kdm05800_Finalization() {
  // The screen's code goes away with the package: a screen still open would be left to
  // the application to destroy through code that is no longer there.
  delete screen::frmPlanejEquip;  // its destructor clears the globals
  screen::frmPlanejEquip = nullptr;
  screen::boIdCriado = false;
}
}
