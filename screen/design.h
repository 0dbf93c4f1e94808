// The design of the planning screen TfrmPlanejEquip as data: window, controls, pages,
// grids and their columns, menu items, datasets and fields, data sources, queries with
// their SQL, the connection and the message table, and the list of the screen's own
// components. Everything here is read-only, lives for the whole program and is applied
// to a new screen by the framework's form builder (framework/frm/form_builder.h), whose
// row types (framework/frm/form_rows.h) the tables are written in. None of them knows
// the screen's class: the event wiring, which names its methods, sits beside the class
// (screen/wiring.h).
//
// The row that creates an own component names the member of Components that receives
// it; its name is that member's name, both written once (see design.cpp).
#pragma once

#include <span>
#include <string_view>

#include "framework/frm/form_rows.h"

namespace screen::design {

// The screen's own components, one member each, grouped as the design's tables are.
// The screen inherits these as its members. Each is set by the design row that creates
// the component of the member's name, owned by the screen; null before the build.
struct Components {
  // Filter panel.
  platform::TPanel* panFiltro = nullptr;
  platform::TLabel* lblEquipe = nullptr;
  platform::TEdit* edtCdEquip = nullptr;
  framework::TBtnPesquisa* btnEquipTrab = nullptr;
  platform::TEdit* edtNmEquip = nullptr;
  platform::TLabel* lblMes = nullptr;
  platform::TComboBox* cbbMes = nullptr;
  platform::TLabel* lblAno = nullptr;
  platform::TSpinEdit* speAno = nullptr;
  // Says why plans cannot change while the planning window is closed; empty while open.
  platform::TLabel* lblJanelaPlanej = nullptr;
  // Operator page.
  platform::TTabSheet* tshPlanOper = nullptr;
  platform::TPanel* panPlanejOper = nullptr;
  platform::TScrollBox* scbPlanejOper = nullptr;
  platform::TDBGrid* dbgTempPlanOper = nullptr;
  platform::TDBGrid* dbgPlanOper = nullptr;
  // The team plan page's total line, below its grid.
  platform::TPanel* panTotalEquip = nullptr;
  platform::TLabel* lblTotalEquip = nullptr;
  // Above it, estimated against realized of every process as paired bars.
  platform::TPanel* panGrafEquip = nullptr;
  platform::TDBChart* chtPlanEquip = nullptr;
  // Menu items.
  platform::TMenuItem* mnuPlanOper = nullptr;
  platform::TMenuItem* mnuPlanEquip = nullptr;
  platform::TMenuItem* mnuLinha4 = nullptr;
  // The screen's own commands (CommandSpec rows), each a toolbar button and a menu item.
  platform::TSpeedButton* sbtHistorico = nullptr;
  platform::TMenuItem* mnuHistorico = nullptr;
  platform::TSpeedButton* sbtDesfazer = nullptr;
  platform::TMenuItem* mnuDesfazer = nullptr;
  platform::TSpeedButton* sbtRefazer = nullptr;
  platform::TMenuItem* mnuRefazer = nullptr;
  platform::TSpeedButton* sbtPreencher = nullptr;
  platform::TMenuItem* mnuPreencher = nullptr;
  platform::TSpeedButton* sbtCopiarOutro = nullptr;
  platform::TMenuItem* mnuCopiarOutro = nullptr;
  platform::TSpeedButton* sbtAplicarVarios = nullptr;
  platform::TMenuItem* mnuAplicarVarios = nullptr;
  platform::TSpeedButton* sbtAusencias = nullptr;
  platform::TMenuItem* mnuAusencias = nullptr;
  platform::TSpeedButton* sbtOperProc = nullptr;
  platform::TMenuItem* mnuOperProc = nullptr;
  platform::TSpeedButton* sbtTendProc = nullptr;
  platform::TMenuItem* mnuTendProc = nullptr;
  // Client datasets and their fields.
  platform::TClientDataSet* cdsData = nullptr;
  platform::TClientDataSet* cdsDiasUteis = nullptr;
  platform::TClientDataSet* cdsTempPlanOper = nullptr;
  platform::TClientDataSet* cdsPlanOper = nullptr;
  platform::TClientDataSet* cdsAuxPlanOper = nullptr;
  platform::TClientDataSet* cdsPlanEquip = nullptr;
  platform::TClientDataSet* cdsVd_PlanOper = nullptr;
  platform::TStringField* cdsDataMES = nullptr;
  platform::TStringField* cdsDataANO = nullptr;
  platform::TDateTimeField* cdsDataDATA = nullptr;
  platform::TDateTimeField* cdsDiasUteisDTDATA = nullptr;
  platform::TStringField* cdsTempPlanOperCDOPERADOR = nullptr;
  platform::TStringField* cdsTempPlanOperNMOPERADOR = nullptr;
  platform::TFloatField* cdsTempPlanOperHORAS = nullptr;
  platform::TStringField* cdsPlanOperCDARVPROCESS = nullptr;
  platform::TStringField* cdsPlanOperCDOPERADOR = nullptr;
  platform::TStringField* cdsPlanOperCDPROCESSO = nullptr;
  platform::TStringField* cdsPlanOperNMPROCESSO = nullptr;
  platform::TFloatField* cdsPlanOperVRPERCTEMPOEST = nullptr;
  platform::TStringField* cdsPlanOperCDEQUIPETRAB = nullptr;
  platform::TDateTimeField* cdsPlanOperDTPLAMESEQUIPE = nullptr;
  platform::TStringField* cdsAuxPlanOperCDARVPROCESS = nullptr;
  platform::TStringField* cdsAuxPlanOperCDOPERADOR = nullptr;
  platform::TStringField* cdsAuxPlanOperCDPROCESSO = nullptr;
  platform::TStringField* cdsAuxPlanOperNMPROCESSO = nullptr;
  platform::TFloatField* cdsAuxPlanOperVRPERCTEMPOEST = nullptr;
  platform::TStringField* cdsAuxPlanOperCDEQUIPETRAB = nullptr;
  platform::TDateTimeField* cdsAuxPlanOperDTPLAMESEQUIPE = nullptr;
  platform::TStringField* cdsPlanEquipCDPROCESSO = nullptr;
  platform::TStringField* cdsPlanEquipNMPROCESSO = nullptr;
  platform::TFloatField* cdsPlanEquipESTIMADO = nullptr;
  platform::TFloatField* cdsPlanEquipREALIZADO = nullptr;
  platform::TFloatField* cdsPlanEquipDIFERENCA = nullptr;
  platform::TFloatField* cdsPlanEquipPERCREALIZ = nullptr;
  // Queries and their fields.
  framework::TADOIBQuery* qryEquipeTrab = nullptr;
  framework::TADOIBQuery* qryVd_EquipeTrab = nullptr;
  framework::TADOIBQuery* qryProcesso = nullptr;
  framework::TADOIBQuery* qryVd_Processo = nullptr;
  framework::TADOIBStringField* qryEquipeTrabCDEQUIPETRAB = nullptr;
  framework::TADOIBStringField* qryEquipeTrabNMEQUIPETRAB = nullptr;
  framework::TADOIBStringField* qryVd_EquipeTrabCDEQUIPETRAB = nullptr;
  framework::TADOIBStringField* qryVd_EquipeTrabNMEQUIPETRAB = nullptr;
  framework::TADOIBStringField* qryProcessoCDARVPROCESS = nullptr;
  framework::TADOIBStringField* qryProcessoNMPROCESSO = nullptr;
  framework::TADOIBStringField* qryProcessoCDPROCESSO = nullptr;
  framework::TADOIBStringField* qryVd_ProcessoCDPROCESSO = nullptr;
  framework::TADOIBStringField* qryVd_ProcessoNMPROCESSO = nullptr;
  framework::TADOIBStringField* qryVd_ProcessoCDARVPROCESS = nullptr;
  // Data sources.
  platform::TDataSource* dtsTempPlanOper = nullptr;
  platform::TDataSource* dtsPlanOper = nullptr;
  platform::TDataSource* dtsPlanEquip = nullptr;
  platform::TDataSource* dtsEquipeTrab = nullptr;
  platform::TDataSource* dtsProcesso = nullptr;
  // The connection to the planning service.
  framework::TNetConnection* netPlanejEquip = nullptr;
};

// A member of Components (see framework::form::Member).
using Member = framework::form::Member<Components>;

// The row types, over this screen's Components.
using framework::form::Align;
using framework::form::ChartSpec;
using framework::form::Colour;
using framework::form::ColumnSpec;
using framework::form::ComboSpec;
using framework::form::ControlKind;
using framework::form::GridOptions;
using framework::form::GridSpec;
using framework::form::kDefaultStringSize;
using framework::form::kUnset;
using framework::form::ParamSpec;
using framework::form::ParamType;
using framework::form::QuerySettings;
using framework::form::SearchButtonSpec;
using framework::form::SpinSpec;
using framework::form::WindowSpec;
using ControlSpec = framework::form::ControlSpec<Components>;
using PageSpec = framework::form::PageSpec<Components>;
using MenuItemSpec = framework::form::MenuItemSpec<Components>;
using CommandSpec = framework::form::CommandSpec<Components>;
using DataSetSpec = framework::form::DataSetSpec<Components>;
using FieldSpec = framework::form::FieldSpec<Components>;
using DataSourceSpec = framework::form::DataSourceSpec<Components>;
using QuerySpec = framework::form::QuerySpec<Components>;
using ConnectionSpec = framework::form::ConnectionSpec<Components>;

// The whole design, every table below, as the builder takes it.
const framework::form::FormTables<Components>& Tables();

// The screen's window: a child of the host's MDI main window.
const WindowSpec& Window();

// In creation order: parents before children.
std::span<const ControlSpec> Controls();

// The year selector's range.
const SpinSpec& YearSpin();

// The month selector's list, in order; no item is selected at start.
const ComboSpec& MonthCombo();

// The team search button: the edit it serves and the rows of its search list.
const SearchButtonSpec& TeamSearch();

// Pages of pgcPadrao, in page order; the first one is active at start.
std::span<const PageSpec> Pages();

std::span<const GridSpec> Grids();

// Grouped by grid, in column order within each grid.
std::span<const ColumnSpec> Columns();

// Menu items inserted at the front of the inherited menu `parent`, in this order.
std::span<const MenuItemSpec> MenuItems();

// The screen's own commands, in toolbar and menu order: each a toolbar button and a menu
// item of Operação (see TfrmPadraoGrid::AddCommand), both kept in their members of
// Components. The wiring binds their clicks; the screen sets when they are enabled.
std::span<const CommandSpec> Commands();

std::span<const ChartSpec> Charts();

// Inherited commands that this screen disables.
std::span<const std::string_view> DisabledCommands();

// The client datasets, in creation order.
std::span<const DataSetSpec> ClientDataSets();

// Grouped by dataset, in field order within each dataset. Datasets without a row here
// (cdsVd_PlanOper) take their fields from the packets they receive.
std::span<const FieldSpec> Fields();

// The screen's own data sources (dtsPadrao is the standard form's and follows the view).
std::span<const DataSourceSpec> DataSources();

// Settings shared by all four queries.
const QuerySettings& QueryDefaults();

std::span<const QuerySpec> Queries();

// The connection to the planning service. Host and port are left to the before-connect
// handler.
const ConnectionSpec& Connection();

// The message table's entries, each "key|text", in table order.
std::span<const std::string_view> Messages();

// The picture type of the process tree code.
inline constexpr int kProcessTreePicture = 13;

}  // namespace screen::design
