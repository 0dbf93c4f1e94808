#include "screen/frm_planej_equip.h"

#include <type_traits>

#include "framework/mko/adoibquery.h"
#include "framework/mko/btnpesquisa.h"
#include "framework/mko/hostcfg.h"
#include "framework/mko/netconnection.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/edit.h"
#include "platform/ui/label.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"
#include "platform/ui/panel.h"
#include "platform/ui/spinedit.h"
#include "screen/builder.h"
#include "screen/design.h"
#include "screen/globals.h"
#include "service/planning_client.h"

namespace screen {

using platform::TObject;

TfrmPlanejEquip::TfrmPlanejEquip(platform::TComponent* owner) : TfrmPadraoGrid(owner) {
  BuildDesign(*this);
  LocateComponents();
  service_ = std::make_unique<service::PlanningClient>(*netPlanejEquip);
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

void TfrmPlanejEquip::LocateComponents() {
#define LOCATE(member) \
  member = &DesignComponent<std::remove_pointer_t<decltype(member)>>(*this, #member)
  LOCATE(panFiltro);
  LOCATE(lblEquipe);
  LOCATE(edtCdEquip);
  LOCATE(btnEquipTrab);
  LOCATE(edtNmEquip);
  LOCATE(lblMes);
  LOCATE(cbbMes);
  LOCATE(lblAno);
  LOCATE(speAno);
  LOCATE(tshPlanOper);
  LOCATE(panPlanejOper);
  LOCATE(scbPlanejOper);
  LOCATE(dbgTempPlanOper);
  LOCATE(dbgPlanOper);
  LOCATE(mnuPlanOper);
  LOCATE(mnuPlanEquip);
  LOCATE(mnuLinha4);
  LOCATE(netPlanejEquip);
  LOCATE(cdsData);
  LOCATE(cdsDataMES);
  LOCATE(cdsDataANO);
  LOCATE(cdsDataDATA);
  LOCATE(cdsDiasUteis);
  LOCATE(cdsDiasUteisDTDATA);
  LOCATE(cdsTempPlanOper);
  LOCATE(cdsTempPlanOperCDOPERADOR);
  LOCATE(cdsTempPlanOperNMOPERADOR);
  LOCATE(cdsTempPlanOperHORAS);
  LOCATE(cdsPlanOper);
  LOCATE(cdsPlanOperCDARVPROCESS);
  LOCATE(cdsPlanOperCDOPERADOR);
  LOCATE(cdsPlanOperCDPROCESSO);
  LOCATE(cdsPlanOperNMPROCESSO);
  LOCATE(cdsPlanOperVRPERCTEMPOEST);
  LOCATE(cdsPlanOperCDEQUIPETRAB);
  LOCATE(cdsPlanOperDTPLAMESEQUIPE);
  LOCATE(cdsAuxPlanOper);
  LOCATE(cdsAuxPlanOperCDARVPROCESS);
  LOCATE(cdsAuxPlanOperCDOPERADOR);
  LOCATE(cdsAuxPlanOperCDPROCESSO);
  LOCATE(cdsAuxPlanOperNMPROCESSO);
  LOCATE(cdsAuxPlanOperVRPERCTEMPOEST);
  LOCATE(cdsAuxPlanOperCDEQUIPETRAB);
  LOCATE(cdsAuxPlanOperDTPLAMESEQUIPE);
  LOCATE(cdsPlanEquip);
  LOCATE(cdsPlanEquipCDPROCESSO);
  LOCATE(cdsPlanEquipNMPROCESSO);
  LOCATE(cdsPlanEquipESTIMADO);
  LOCATE(cdsPlanEquipREALIZADO);
  LOCATE(cdsVd_PlanOper);
  LOCATE(dtsTempPlanOper);
  LOCATE(dtsPlanOper);
  LOCATE(dtsPlanEquip);
  LOCATE(dtsEquipeTrab);
  LOCATE(dtsProcesso);
  LOCATE(qryEquipeTrab);
  LOCATE(qryEquipeTrabCDEQUIPETRAB);
  LOCATE(qryEquipeTrabNMEQUIPETRAB);
  LOCATE(qryVd_EquipeTrab);
  LOCATE(qryVd_EquipeTrabCDEQUIPETRAB);
  LOCATE(qryVd_EquipeTrabNMEQUIPETRAB);
  LOCATE(qryProcesso);
  LOCATE(qryProcessoCDARVPROCESS);
  LOCATE(qryProcessoNMPROCESSO);
  LOCATE(qryProcessoCDPROCESSO);
  LOCATE(qryVd_Processo);
  LOCATE(qryVd_ProcessoCDPROCESSO);
  LOCATE(qryVd_ProcessoNMPROCESSO);
  LOCATE(qryVd_ProcessoCDARVPROCESS);
#undef LOCATE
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
