/*
 * Builds the table that ties events of the screen's components to methods of TfrmPlanejEquip and
 * hands it out through Wiring. Two macros write the rows: one stores the method's name with a
 * pointer to it, the other the name alone, for events the base form binds itself. Nothing is bound
 * here; the rows are plain data for the code that builds the screen. The class header is included
 * because a pointer to a member needs the member's declaration.
 */
#include "screen/wiring.h"

#include <array>

#include "screen/frm_planej_equip.h"

namespace screen::design {

namespace {

// WIRE keeps a row's method name and its method together.
#define WIRE(component, event, method) \
  WiringSpec { component, event, #method, false, &TfrmPlanejEquip::method }
// Marks the row as bound by the base and leaves std::monostate where the other macro puts the
// method pointer. The method is only turned into text, so the compiler does not check that it
// exists: a misspelt name here still compiles, while in a WIRE row it stops the build.
#define BASE(component, event, method)                 \
  WiringSpec {                                         \
    component, event, #method, true, std::monostate {} \
  }

// Where a button and a menu item do the same task, both rows name the button's method, as
// sbtDesfazer and mnuDesfazer do with sbtDesfazerClick, so a change to it reaches both. No pair of
// component and event appears twice; keep it so, or two rows would compete for one event. The
// array's size is deduced from the rows, so a new one needs no count changed. Component and event
// names are plain text, which the compiler cannot check against the design.
const std::array kWiring{
    BASE("", "OnCreate", FormCreate),
    WIRE("", "OnActivate", FormActivate),
    WIRE("", "OnCloseQuery", FormCloseQuery),
    WIRE("panFiltro", "OnEnter", panFiltroEnter),
    WIRE("panFiltro", "OnExit", panFiltroExit),
    WIRE("edtCdEquip", "OnChange", edtCdEquipChange),
    WIRE("edtCdEquip", "OnExit", edtCdEquipExit),
    WIRE("edtCdEquip", "OnKeyDown", edtCdEquipKeyDown),
    WIRE("btnEquipTrab", "OnBeforePesq", btnEquipTrabBeforePesq),
    WIRE("btnEquipTrab", "OnAfterPesq", btnEquipTrabAfterPesq),
    WIRE("cbbMes", "OnChange", cbbMesChange),
    WIRE("cbbMes", "OnKeyDown", cbbMesKeyDown),
    WIRE("cbbMes", "OnKeyPress", cbbMesKeyPress),
    WIRE("speAno", "OnChange", speAnoChange),
    WIRE("speAno", "OnKeyDown", speAnoKeyDown),
    WIRE("speAno", "OnKeyPress", speAnoKeyPress),
    WIRE("pgcPadrao", "OnChange", pgcPadraoChange),
    WIRE("pgcPadrao", "OnEnter", pgcPadraoEnter),
    WIRE("dbgTempPlanOper", "OnEnter", dbgTempPlanOperEnter),
    WIRE("dbgTempPlanOper", "OnKeyDown", dbgTempPlanOperKeyDown),
    WIRE("dbgPlanOper", "OnEnter", dbgPlanOperEnter),
    WIRE("dbgPlanOper", "OnColEnter", dbgPlanOperColEnter),
    WIRE("dbgPlanOper", "OnColExit", dbgPlanOperColExit),
    WIRE("dbgPlanOper", "OnDrawColumnCell", dbgPlanOperDrawColumnCell),
    WIRE("dbgPlanOper", "OnEditButtonClick", dbgPlanOperEditButtonClick),
    WIRE("dbgPlanOper", "OnKeyPress", dbgPlanOperKeyPress),
    WIRE("dbgPlanOper", "OnDeleteQuery", dbgPlanOperDeleteQuery),
    WIRE("sbtAusencias", "OnClick", sbtAusenciasClick),
    WIRE("mnuAusencias", "OnClick", sbtAusenciasClick),
    WIRE("mnuPlanOper", "OnClick", mnuPlanOperClick),
    WIRE("mnuPlanEquip", "OnClick", mnuPlanEquipClick),
    WIRE("netPlanejEquip", "BeforeConnect", netPlanejEquipBeforeConnect),
    WIRE("cdsTempPlanOper", "BeforeInsert", cdsTempPlanOperBeforeInsert),
    WIRE("cdsTempPlanOper", "BeforeEdit", cdsTempPlanOperBeforeEdit),
    WIRE("cdsTempPlanOper", "AfterScroll", cdsTempPlanOperAfterScroll),
    WIRE("cdsTempPlanOperHORAS", "OnGetText", cdsTempPlanOperHORASGetText),
    WIRE("cdsPlanOper", "BeforeInsert", cdsPlanOperBeforeInsert),
    WIRE("cdsPlanOper", "BeforeEdit", cdsPlanOperBeforeEdit),
    WIRE("cdsPlanOper", "BeforePost", cdsPlanOperBeforePost),
    WIRE("cdsPlanOper", "AfterPost", cdsPlanOperAfterPost),
    WIRE("cdsPlanOper", "BeforeDelete", cdsPlanOperBeforeDelete),
    WIRE("cdsPlanOper", "AfterDelete", cdsPlanOperAfterDelete),
    WIRE("cdsPlanEquip", "BeforeInsert", cdsPlanEquipBeforeInsert),
    WIRE("cdsPlanEquip", "BeforeEdit", cdsPlanEquipBeforeEdit),
    WIRE("cdsPlanEquipESTIMADO", "OnGetText", cdsPlanEquipESTIMADOGetText),
    WIRE("cdsPlanEquipREALIZADO", "OnGetText", cdsPlanEquipREALIZADOGetText),
    WIRE("qryProcessoCDARVPROCESS", "OnGetText", qryProcessoCDARVPROCESSGetText),
    WIRE("sbtHistorico", "OnClick", sbtHistoricoClick),
    WIRE("mnuHistorico", "OnClick", sbtHistoricoClick),
    WIRE("cdsPlanEquipDIFERENCA", "OnCalcValue", cdsPlanEquipDIFERENCACalcValue),
    WIRE("cdsPlanEquipPERCREALIZ", "OnCalcValue", cdsPlanEquipPERCREALIZCalcValue),
    WIRE("cdsPlanEquipDIFERENCA", "OnGetText", cdsPlanEquipDIFERENCAGetText),
    WIRE("cdsPlanEquipPERCREALIZ", "OnGetText", cdsPlanEquipPERCREALIZGetText),
    WIRE("dbgPadrao", "OnDrawColumnCell", dbgPadraoDrawColumnCell),
    WIRE("dtsPlanEquip", "OnDataChange", dtsPlanEquipDataChange),
    WIRE("sbtOperProc", "OnClick", sbtOperProcClick),
    WIRE("mnuOperProc", "OnClick", sbtOperProcClick),
    WIRE("sbtTendProc", "OnClick", sbtTendProcClick),
    WIRE("mnuTendProc", "OnClick", sbtTendProcClick),
    WIRE("dbgPadrao", "OnKeyDown", dbgPadraoKeyDown),
    BASE("dtsPadrao", "OnStateChange", dtsPadraoStateChange),
    BASE("sbtExcluir", "OnClick", sbtExcluirClick),
    BASE("sbtVerificar", "OnClick", sbtVerificarClick),
    WIRE("sbtDesfazer", "OnClick", sbtDesfazerClick),
    WIRE("mnuDesfazer", "OnClick", sbtDesfazerClick),
    WIRE("sbtRefazer", "OnClick", sbtRefazerClick),
    WIRE("mnuRefazer", "OnClick", sbtRefazerClick),
    WIRE("sbtPreencher", "OnClick", sbtPreencherClick),
    WIRE("mnuPreencher", "OnClick", sbtPreencherClick),
    WIRE("sbtCopiarOutro", "OnClick", sbtCopiarOutroClick),
    WIRE("mnuCopiarOutro", "OnClick", sbtCopiarOutroClick),
    WIRE("sbtAplicarVarios", "OnClick", sbtAplicarVariosClick),
    WIRE("mnuAplicarVarios", "OnClick", sbtAplicarVariosClick),
};

#undef WIRE
#undef BASE

}  // namespace

// The span points into the constant table, which lasts as long as the program, so callers may keep
// it but neither own nor change the rows.
std::span<const WiringSpec> Wiring() { return kWiring; }

}  // namespace screen::design
