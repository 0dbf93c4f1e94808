// TfrmPlanejEquip: the monthly team planning screen "Planejamento de Equipe"
// (KDM05800), built on the standard grid form.
//
// Construction builds the whole design (screen/design.h) through the builder: every
// own component is created, owned by the screen and named as in the design, the
// inherited ones are adjusted, and every event of the wiring table is bound to its
// handler below. The component members then point at the components of those names;
// they are owned by the screen and live as long as it does. Scenario runners and the
// host find the same components by name with FindComponent.
//
// The creation event runs FormCreate (after construction, through the application's
// CreateForm): the standard form's creation handler, then the connection to the
// planning service, then the edit mask of the process tree code. A failure there ends
// the creation and reaches the caller.
//
// Destroying the screen clears the unit globals frmPlanejEquip and boIdCriado when
// they refer to it, so the next IniProc creates a new screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/frm/frmpadrgrid.h"
#include "platform/core/datetime.h"

namespace platform {
class TClientDataSet;
class TDataSet;
class TDataSource;
class TField;
class TStringField;
class TFloatField;
class TDateTimeField;
class TPanel;
class TLabel;
class TEdit;
class TComboBox;
class TSpinEdit;
class TScrollBox;
class TTabSheet;
class TDBGrid;
class TColumn;
class TMenuItem;
struct TRect;
}  // namespace platform

namespace framework {
class TADOIBQuery;
class TADOIBStringField;
class TBtnPesquisa;
class TNetConnection;
}  // namespace framework

namespace service {
class PlanningClient;
}  // namespace service

namespace screen {

class TfrmPlanejEquip : public framework::TfrmPadraoGrid {
 public:
  // Builds the design; `owner` (the application) destroys the screen. Throws when
  // the design cannot be applied (a fault of the build, not of the user).
  explicit TfrmPlanejEquip(platform::TComponent* owner);
  ~TfrmPlanejEquip() override;

  // ---- components (owned by the screen; names as in the design) ----
  platform::TPanel* panFiltro = nullptr;
  platform::TLabel* lblEquipe = nullptr;
  platform::TEdit* edtCdEquip = nullptr;
  framework::TBtnPesquisa* btnEquipTrab = nullptr;
  platform::TEdit* edtNmEquip = nullptr;
  platform::TLabel* lblMes = nullptr;
  platform::TComboBox* cbbMes = nullptr;
  platform::TLabel* lblAno = nullptr;
  platform::TSpinEdit* speAno = nullptr;
  platform::TTabSheet* tshPlanOper = nullptr;
  platform::TPanel* panPlanejOper = nullptr;
  platform::TScrollBox* scbPlanejOper = nullptr;
  platform::TDBGrid* dbgTempPlanOper = nullptr;
  platform::TDBGrid* dbgPlanOper = nullptr;
  platform::TMenuItem* mnuPlanOper = nullptr;
  platform::TMenuItem* mnuPlanEquip = nullptr;
  platform::TMenuItem* mnuLinha4 = nullptr;
  framework::TNetConnection* netPlanejEquip = nullptr;

  platform::TClientDataSet* cdsData = nullptr;
  platform::TStringField* cdsDataMES = nullptr;
  platform::TStringField* cdsDataANO = nullptr;
  platform::TDateTimeField* cdsDataDATA = nullptr;
  platform::TClientDataSet* cdsDiasUteis = nullptr;
  platform::TDateTimeField* cdsDiasUteisDTDATA = nullptr;
  platform::TClientDataSet* cdsTempPlanOper = nullptr;
  platform::TStringField* cdsTempPlanOperCDOPERADOR = nullptr;
  platform::TStringField* cdsTempPlanOperNMOPERADOR = nullptr;
  platform::TFloatField* cdsTempPlanOperHORAS = nullptr;
  platform::TClientDataSet* cdsPlanOper = nullptr;
  platform::TStringField* cdsPlanOperCDARVPROCESS = nullptr;
  platform::TStringField* cdsPlanOperCDOPERADOR = nullptr;
  platform::TStringField* cdsPlanOperCDPROCESSO = nullptr;
  platform::TStringField* cdsPlanOperNMPROCESSO = nullptr;
  platform::TFloatField* cdsPlanOperVRPERCTEMPOEST = nullptr;
  platform::TStringField* cdsPlanOperCDEQUIPETRAB = nullptr;
  platform::TDateTimeField* cdsPlanOperDTPLAMESEQUIPE = nullptr;
  platform::TClientDataSet* cdsAuxPlanOper = nullptr;
  platform::TStringField* cdsAuxPlanOperCDARVPROCESS = nullptr;
  platform::TStringField* cdsAuxPlanOperCDOPERADOR = nullptr;
  platform::TStringField* cdsAuxPlanOperCDPROCESSO = nullptr;
  platform::TStringField* cdsAuxPlanOperNMPROCESSO = nullptr;
  platform::TFloatField* cdsAuxPlanOperVRPERCTEMPOEST = nullptr;
  platform::TStringField* cdsAuxPlanOperCDEQUIPETRAB = nullptr;
  platform::TDateTimeField* cdsAuxPlanOperDTPLAMESEQUIPE = nullptr;
  platform::TClientDataSet* cdsPlanEquip = nullptr;
  platform::TStringField* cdsPlanEquipCDPROCESSO = nullptr;
  platform::TStringField* cdsPlanEquipNMPROCESSO = nullptr;
  platform::TFloatField* cdsPlanEquipESTIMADO = nullptr;
  platform::TFloatField* cdsPlanEquipREALIZADO = nullptr;
  platform::TClientDataSet* cdsVd_PlanOper = nullptr;

  platform::TDataSource* dtsTempPlanOper = nullptr;
  platform::TDataSource* dtsPlanOper = nullptr;
  platform::TDataSource* dtsPlanEquip = nullptr;
  platform::TDataSource* dtsEquipeTrab = nullptr;
  platform::TDataSource* dtsProcesso = nullptr;

  framework::TADOIBQuery* qryEquipeTrab = nullptr;
  framework::TADOIBStringField* qryEquipeTrabCDEQUIPETRAB = nullptr;
  framework::TADOIBStringField* qryEquipeTrabNMEQUIPETRAB = nullptr;
  framework::TADOIBQuery* qryVd_EquipeTrab = nullptr;
  framework::TADOIBStringField* qryVd_EquipeTrabCDEQUIPETRAB = nullptr;
  framework::TADOIBStringField* qryVd_EquipeTrabNMEQUIPETRAB = nullptr;
  framework::TADOIBQuery* qryProcesso = nullptr;
  framework::TADOIBStringField* qryProcessoCDARVPROCESS = nullptr;
  framework::TADOIBStringField* qryProcessoNMPROCESSO = nullptr;
  framework::TADOIBStringField* qryProcessoCDPROCESSO = nullptr;
  framework::TADOIBQuery* qryVd_Processo = nullptr;
  framework::TADOIBStringField* qryVd_ProcessoCDPROCESSO = nullptr;
  framework::TADOIBStringField* qryVd_ProcessoNMPROCESSO = nullptr;
  framework::TADOIBStringField* qryVd_ProcessoCDARVPROCESS = nullptr;

  // ---- handlers bound by the standard form, by name ----
  // Creation: the standard form's creation handler, connecting netPlanejEquip (which
  // runs netPlanejEquipBeforeConnect), then the process tree code's edit mask from
  // DBPict(13). Catches nothing.
  void FormCreate(platform::TObject& Sender) override;
  void dtsPadraoStateChange(platform::TObject& Sender) override;
  void sbtExcluirClick(platform::TObject& Sender) override;
  void sbtVerificarClick(platform::TObject& Sender) override;

  // ---- handlers bound by this screen's design ----
  void FormActivate(platform::TObject& Sender);
  void panFiltroEnter(platform::TObject& Sender);
  void panFiltroExit(platform::TObject& Sender);
  void edtCdEquipChange(platform::TObject& Sender);
  void edtCdEquipExit(platform::TObject& Sender);
  void btnEquipTrabBeforePesq(platform::TObject& Sender, bool& Continue);
  void btnEquipTrabAfterPesq(platform::TObject& Sender);
  void cbbMesChange(platform::TObject& Sender);
  void cbbMesKeyDown(platform::TObject& Sender, uint16_t& Key, platform::TShiftState Shift);
  void cbbMesKeyPress(platform::TObject& Sender, char32_t& Key);
  void speAnoChange(platform::TObject& Sender);
  void speAnoKeyDown(platform::TObject& Sender, uint16_t& Key, platform::TShiftState Shift);
  void speAnoKeyPress(platform::TObject& Sender, char32_t& Key);
  void pgcPadraoChange(platform::TObject& Sender);
  void pgcPadraoEnter(platform::TObject& Sender);
  void dbgTempPlanOperEnter(platform::TObject& Sender);
  void dbgTempPlanOperKeyDown(platform::TObject& Sender, uint16_t& Key,
                              platform::TShiftState Shift);
  void dbgPlanOperEnter(platform::TObject& Sender);
  void dbgPlanOperColEnter(platform::TObject& Sender);
  void dbgPlanOperColExit(platform::TObject& Sender);
  void dbgPlanOperDrawColumnCell(platform::TObject& Sender, const platform::TRect& Rect,
                                 int DataCol, platform::TColumn& Column,
                                 platform::TGridDrawState State);
  void dbgPlanOperEditButtonClick(platform::TObject& Sender);
  void dbgPlanOperKeyPress(platform::TObject& Sender, char32_t& Key);
  void mnuPlanOperClick(platform::TObject& Sender);
  void mnuPlanEquipClick(platform::TObject& Sender);
  // Before every connect: host and port of the application server from WebURL and
  // WebPort.
  void netPlanejEquipBeforeConnect(platform::TObject* Sender);
  void cdsTempPlanOperBeforeInsert(platform::TDataSet& DataSet);
  void cdsTempPlanOperBeforeEdit(platform::TDataSet& DataSet);
  void cdsTempPlanOperAfterScroll(platform::TDataSet& DataSet);
  void cdsTempPlanOperHORASGetText(platform::TField& Sender, std::string& Text, bool DisplayText);
  void cdsPlanOperBeforeInsert(platform::TDataSet& DataSet);
  void cdsPlanOperBeforeEdit(platform::TDataSet& DataSet);
  void cdsPlanOperBeforePost(platform::TDataSet& DataSet);
  void cdsPlanOperAfterPost(platform::TDataSet& DataSet);
  void cdsPlanOperAfterDelete(platform::TDataSet& DataSet);
  void cdsPlanEquipBeforeInsert(platform::TDataSet& DataSet);
  void cdsPlanEquipBeforeEdit(platform::TDataSet& DataSet);
  void cdsPlanEquipESTIMADOGetText(platform::TField& Sender, std::string& Text, bool DisplayText);
  void cdsPlanEquipREALIZADOGetText(platform::TField& Sender, std::string& Text, bool DisplayText);
  void qryProcessoCDARVPROCESSGetText(platform::TField& Sender, std::string& Text,
                                      bool DisplayText);

  // ---- further methods ----
  void Vd_CdEquipe(bool Required);
  void Vd_Processo(bool Required);
  void Vd_Percent(bool Required);
  bool VerificaCds();
  bool HabilitaBotoes();
  bool HabilitaPlanej();
  std::string RealTostTime(double Hours);

  // The planning service, over netPlanejEquip.
  service::PlanningClient& Service() { return *service_; }

 private:
  // Points the component members at the components the builder made.
  void LocateComponents();

  std::unique_ptr<service::PlanningClient> service_;
};

}  // namespace screen
