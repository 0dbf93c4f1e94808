#include "screen/frm_planej_equip.h"

#include "client/planning_client.h"
#include "framework/mko/hostcfg.h"
#include "framework/mko/netconnection.h"
#include "platform/data/field.h"
#include "platform/ui/menu.h"
#include "platform/ui/speedbutton.h"
#include "screen/builder.h"
#include "screen/design.h"
#include "screen/globals.h"

namespace screen {

using platform::TObject;

TfrmPlanejEquip::TfrmPlanejEquip(platform::TComponent* owner) : TfrmPadraoGrid(owner) {
  BuildDesign(*this);
  NameMonthCommands();
  // No team is loaded yet; the command pass decides from the first load on.
  sbtHistorico->SetEnabled(false);
  mnuHistorico->SetEnabled(false);
  service_ = std::make_unique<client::PlanningClient>(*netPlanejEquip);
}

TfrmPlanejEquip::~TfrmPlanejEquip() {
  // The components outlive this part of the screen; no event may reach it any more.
  UnwireDesign(*this);
  // The next IniProc must create a new screen instead of showing this one.
  if (frmPlanejEquip == this) {
    frmPlanejEquip = nullptr;
    boIdCriado = false;
  }
}

void TfrmPlanejEquip::FormCreate(TObject& Sender) {
  TfrmPadraoGrid::FormCreate(Sender);
  netPlanejEquip->SetConnected(true);
  cdsPlanOperCDARVPROCESS->SetEditMask(
      framework::DBPict(static_cast<framework::TPictType>(design::kProcessTreePicture)));
}

void TfrmPlanejEquip::netPlanejEquipBeforeConnect(TObject* /*Sender*/) {
  netPlanejEquip->SetHost(framework::WebURL());
  netPlanejEquip->SetPort(framework::WebPort());
}

}  // namespace screen
