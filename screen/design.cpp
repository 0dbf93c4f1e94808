#include "screen/design.h"

#include <array>

#include "client/planning_client.h"

namespace screen::design {

namespace {

using platform::FieldType;

// A row that creates an own component names it by its member of Components: the
// component's name is the member's, written once.
#define OWN(m) .name = #m, .member = &Components::m
#define FIELD(dataset, m, column, type, size, label, visible) \
  FieldSpec { dataset, #m, &Components::m, column, type, size, label, visible }
#define DERIVED_FIELD(dataset, m, column, type, label) \
  FieldSpec { dataset, #m, &Components::m, column, type, 0, label, false, true }

// The name is repeated as the parent of panFiltro in kControls, so the two must change together.
// pixels_per_inch is not given and keeps its default of 96.
constexpr WindowSpec kWindow{
    .name = "frmPlanejEquip",
    .caption = "Planejamento de Equipe",
    .screen_code = "KDM05800",
    .left = 45,
    .top = 146,
    .width = 897,
    .height = 551,
};

// Shared by the page control, the navigator panel and the filter panel so that they keep one
// width, 8 less than the window's 897.
constexpr int kFullWidth = 889;

constexpr std::array kControls{
    // Inherited regions, top to bottom.
    ControlSpec{.name = "pgcPadrao",
                .kind = ControlKind::PageControl,
                .inherited = true,
                .left = 0,
                .top = 85,
                .width = kFullWidth,
                .height = 402},
    ControlSpec{.name = "panNavigator",
                .kind = ControlKind::Panel,
                .inherited = true,
                .left = 0,
                .top = 487,
                .width = kFullWidth},

    // Filter panel.
    ControlSpec{OWN(panFiltro), .kind = ControlKind::Panel, .parent = "frmPlanejEquip", .left = 0,
                .top = 28, .width = kFullWidth, .height = 57, .align = Align::Top},
    ControlSpec{OWN(lblEquipe), .kind = ControlKind::Label, .parent = "panFiltro", .left = 8,
                .top = 9, .width = 66, .height = 13, .text = "Equipe", .bold = true},
    ControlSpec{OWN(edtCdEquip), .kind = ControlKind::Edit, .parent = "panFiltro", .left = 76,
                .top = 5, .width = 121, .height = 21, .tab_order = 0, .max_length = 10,
                .colour = Colour::Input},
    ControlSpec{OWN(btnEquipTrab), .kind = ControlKind::SearchButton, .parent = "panFiltro",
                .left = 203, .top = 5, .width = 21, .height = 21, .text = "Pesquisar"},
    ControlSpec{OWN(edtNmEquip), .kind = ControlKind::Edit, .parent = "panFiltro", .left = 232,
                .top = 5, .width = 345, .height = 21, .tab_order = 2, .enabled = false,
                .colour = Colour::ButtonFace},
    ControlSpec{OWN(lblMes), .kind = ControlKind::Label, .parent = "panFiltro", .left = 8,
                .top = 34, .width = 66, .height = 13, .text = "Mês", .bold = true},
    ControlSpec{OWN(cbbMes), .kind = ControlKind::ComboBox, .parent = "panFiltro", .left = 76,
                .top = 30, .width = 145, .height = 21, .tab_order = 3, .colour = Colour::Input},
    ControlSpec{OWN(lblAno), .kind = ControlKind::Label, .parent = "panFiltro", .left = 232,
                .top = 34, .width = 39, .height = 13, .text = "Ano", .bold = true},
    ControlSpec{OWN(speAno), .kind = ControlKind::SpinEdit, .parent = "panFiltro", .left = 261,
                .top = 30, .width = 60, .height = 22, .tab_order = 4, .colour = Colour::Input},
    ControlSpec{OWN(lblJanelaPlanej), .kind = ControlKind::Label, .parent = "panFiltro",
                .left = 332, .top = 34, .width = 540, .height = 13},

    // Operator page: a panel holding a scroll box holding the two grids.
    ControlSpec{OWN(panPlanejOper), .kind = ControlKind::Panel, .parent = "tshPlanOper",
                .align = Align::Client, .bevel = false},
    ControlSpec{OWN(scbPlanejOper), .kind = ControlKind::ScrollBox, .parent = "panPlanejOper",
                .align = Align::Client, .border = false},
    ControlSpec{OWN(dbgTempPlanOper), .kind = ControlKind::DBGrid, .parent = "scbPlanejOper",
                .left = 0, .width = 440, .align = Align::Left, .colour = Colour::Input},
    ControlSpec{OWN(dbgPlanOper), .kind = ControlKind::DBGrid, .parent = "scbPlanejOper",
                .left = 440, .width = 441, .align = Align::Client, .colour = Colour::Input},

    // Team plan page: the inherited grid.
    ControlSpec{.name = "dbgPadrao",
                .kind = ControlKind::DBGrid,
                .inherited = true,
                .width = 875,
                .height = 368},
    // Below it, the whole team's total (not a row of the team plan).
    ControlSpec{OWN(panTotalEquip), .kind = ControlKind::Panel, .parent = "panDbgPadrao",
                .height = 22, .align = Align::Bottom, .bevel = false},
    ControlSpec{OWN(lblTotalEquip), .kind = ControlKind::Label, .parent = "panTotalEquip",
                .left = 8, .top = 4, .width = 860, .height = 13, .bold = true},
    ControlSpec{OWN(panGrafEquip), .kind = ControlKind::Panel, .parent = "panDbgPadrao",
                .height = 160, .align = Align::Bottom, .bevel = false},
    ControlSpec{OWN(chtPlanEquip), .kind = ControlKind::BarChart, .parent = "panGrafEquip",
                .align = Align::Client},
};

// The start value is also the lower bound, so the selector shows 2008 until something sets another
// year. Keep value between min_value and max_value when changing the range.
constexpr SpinSpec kYearSpin{
    .name = "speAno", .min_value = 2008, .max_value = 2030, .value = 2008, .increment = 1};

// Position gives the month: index 0 is January, so a month number is the index plus one, as
// "Março" at index 2 is month 3. The same names stand in kMessages under the keys "01" to "12"; a
// change of wording is needed in both.
constexpr std::array<std::string_view, 12> kMonthNames{
    "Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
    "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// Holds only a view of kMonthNames, which therefore has to be an object that lives as long as this
// one and not a temporary.
constexpr ComboSpec kMonthCombo{.name = "cbbMes", .items = kMonthNames};

// The list comes from dtsEquipeTrab, which reads qryEquipeTrab, so its rows appear in the order of
// that query's ORDER BY, by CDEQUIPETRAB.
constexpr SearchButtonSpec kTeamSearch{
    .name = "btnEquipTrab", .associate = "edtCdEquip", .data_source = "dtsEquipeTrab"};

// The operator page stands before the inherited one because the first row is the page shown at
// start; swapping the rows would change the opening page as well as the tab order.
constexpr std::array kPages{
    PageSpec{OWN(tshPlanOper), .caption = "Planejamento por Operador", .image_index = 1},
    PageSpec{.name = "tshPadrao", .inherited = true, .caption = "Planejamento por Equipe"},
};

constexpr std::array kGrids{
    // The planner picks the operators an apply-to-many goes to here.
    GridSpec{.name = "dbgTempPlanOper",
             .data_source = "dtsTempPlanOper",
             .colour = Colour::Input,
             .options = {.multi_select = true}},
    GridSpec{.name = "dbgPlanOper", .data_source = "dtsPlanOper", .colour = Colour::Input},
    GridSpec{.name = "dbgPadrao",
             .inherited = true,
             .data_source = "dtsPlanEquip",
             .apply_options = false},
};

constexpr std::array kColumns{
    ColumnSpec{.grid = "dbgTempPlanOper", .field = "NMOPERADOR", .width = 298},
    ColumnSpec{.grid = "dbgTempPlanOper", .field = "HORAS", .width = 75},
    ColumnSpec{.grid = "dbgPlanOper", .field = "CDARVPROCESS", .title = "Processo", .width = 345},
    ColumnSpec{.grid = "dbgPlanOper", .field = "VRPERCTEMPOEST"},
    ColumnSpec{.grid = "dbgPadrao", .field = "NMPROCESSO"},
    ColumnSpec{.grid = "dbgPadrao", .field = "ESTIMADO", .width = 86},
    ColumnSpec{.grid = "dbgPadrao", .field = "REALIZADO", .width = 86},
    ColumnSpec{.grid = "dbgPadrao", .field = "DIFERENCA", .width = 90},
    ColumnSpec{.grid = "dbgPadrao", .field = "PERCREALIZ", .width = 100},
};

constexpr std::array kMenuItems{
    MenuItemSpec{OWN(mnuPlanOper), .parent = "mnuOperacao", .caption = "&Planejamento por Operador",
                 .checked = true},
    MenuItemSpec{OWN(mnuPlanEquip), .parent = "mnuOperacao", .caption = "Planejamento por &Equipe"},
    MenuItemSpec{OWN(mnuLinha4), .parent = "mnuOperacao", .caption = "-"},
};

// A row's button and menu item are named by their members of Components, written once.
#define COMMAND(button_m, item_m)                                               \
  .button = #button_m, .button_member = &Components::button_m, .item = #item_m, \
  .item_member = &Components::item_m

constexpr std::array<CommandSpec, 9> kCommands{
    CommandSpec{COMMAND(sbtHistorico, mnuHistorico), .caption = "&Histórico de alterações",
                .shortcut = {'H', platform::ssCtrl | platform::ssShift}},
    // Ctrl+Z is Cancelar's while a line is edited, and undoes while browsing.
    CommandSpec{COMMAND(sbtDesfazer, mnuDesfazer), .caption = "&Desfazer",
                .shortcut = {'Z', platform::ssCtrl}, .shares_shortcut = true},
    CommandSpec{COMMAND(sbtRefazer, mnuRefazer), .caption = "&Refazer",
                .shortcut = {'Y', platform::ssCtrl}},
    CommandSpec{COMMAND(sbtPreencher, mnuPreencher), .caption = "Pree&ncher o restante",
                .shortcut = {'R', platform::ssCtrl | platform::ssShift}},
    CommandSpec{COMMAND(sbtCopiarOutro, mnuCopiarOutro), .caption = "Copiar de &outro mês",
                .shortcut = {'C', platform::ssCtrl | platform::ssShift}},
    CommandSpec{COMMAND(sbtAplicarVarios, mnuAplicarVarios),
                .caption = "Aplicar a &vários operadores",
                .shortcut = {'M', platform::ssCtrl | platform::ssShift}},
    CommandSpec{COMMAND(sbtAusencias, mnuAusencias), .caption = "A&usências do operador",
                .shortcut = {'U', platform::ssCtrl | platform::ssShift}},
    CommandSpec{COMMAND(sbtOperProc, mnuOperProc), .caption = "Operadores do &processo",
                .shortcut = {'O', platform::ssCtrl | platform::ssShift}},
    CommandSpec{COMMAND(sbtTendProc, mnuTendProc), .caption = "&Tendência do processo",
                .shortcut = {'T', platform::ssCtrl | platform::ssShift}},
};

#undef COMMAND

constexpr std::array<std::string_view, 2> kChartValues{"ESTIMADO", "REALIZADO"};
constexpr std::array kCharts{
    ChartSpec{.name = "chtPlanEquip",
              .data_source = "dtsPlanEquip",
              .category_field = "NMPROCESSO",
              .value_fields = kChartValues,
              .hours = true},
};

// Bare names suffice because these components are inherited and have no member in Components to
// fill.
constexpr std::array<std::string_view, 3> kDisabledCommands{"sbtImprimir", "mnuListagem",
                                                            "mnuConfigImpressora"};

// cdsAuxPlanOper is a copy of cdsPlanOper's data.
constexpr std::array kClientDataSets{
    DataSetSpec{OWN(cdsData), .filled_by = "GetDataAtual"},
    DataSetSpec{OWN(cdsDiasUteis), .filled_by = "GetDiasUteis"},
    DataSetSpec{OWN(cdsTempPlanOper), .filled_by = "GetTempPlanOper"},
    DataSetSpec{OWN(cdsPlanOper), .filled_by = "GetPlanOper"},
    DataSetSpec{OWN(cdsAuxPlanOper), .filled_by = "GetPlanOper"},
    DataSetSpec{OWN(cdsPlanEquip), .filled_by = "GetPlanEquip"},
    DataSetSpec{OWN(cdsVd_PlanOper), .filled_by = "GetVd_PlanOper"},
};

constexpr std::array kFields{
    // The period record.
    FIELD("cdsData", cdsDataMES, "MES", FieldType::String, 2, "", true),
    FIELD("cdsData", cdsDataANO, "ANO", FieldType::String, 4, "", true),
    FIELD("cdsData", cdsDataDATA, "DATA", FieldType::DateTime, 0, "", true),
    // The working days.
    FIELD("cdsDiasUteis", cdsDiasUteisDTDATA, "DTDATA", FieldType::DateTime, 0, "", true),
    // The operator list.
    FIELD("cdsTempPlanOper", cdsTempPlanOperCDOPERADOR, "CDOPERADOR", FieldType::String, 12,
          "Código", false),
    FIELD("cdsTempPlanOper", cdsTempPlanOperNMOPERADOR, "NMOPERADOR", FieldType::String, 40,
          "Operador", true),
    FIELD("cdsTempPlanOper", cdsTempPlanOperHORAS, "HORAS", FieldType::Float, 0, "Horas", false),
    // The operator plan.
    FIELD("cdsPlanOper", cdsPlanOperCDARVPROCESS, "CDARVPROCESS", FieldType::String,
          kDefaultStringSize, "Código", false),
    FIELD("cdsPlanOper", cdsPlanOperCDOPERADOR, "CDOPERADOR", FieldType::String, 12, "", false),
    FIELD("cdsPlanOper", cdsPlanOperCDPROCESSO, "CDPROCESSO", FieldType::String, 10, "Código",
          false),
    FIELD("cdsPlanOper", cdsPlanOperNMPROCESSO, "NMPROCESSO", FieldType::String, 100, "Processo",
          true),
    FIELD("cdsPlanOper", cdsPlanOperVRPERCTEMPOEST, "VRPERCTEMPOEST", FieldType::Float, 0,
          "Estimado (%)", true),
    FIELD("cdsPlanOper", cdsPlanOperCDEQUIPETRAB, "CDEQUIPETRAB", FieldType::String, 10, "", false),
    FIELD("cdsPlanOper", cdsPlanOperDTPLAMESEQUIPE, "DTPLAMESEQUIPE", FieldType::DateTime, 0, "",
          false),
    // The scratch copy of the operator plan: the same columns in the same order.
    FIELD("cdsAuxPlanOper", cdsAuxPlanOperCDARVPROCESS, "CDARVPROCESS", FieldType::String,
          kDefaultStringSize, "Código", false),
    FIELD("cdsAuxPlanOper", cdsAuxPlanOperCDOPERADOR, "CDOPERADOR", FieldType::String, 12, "",
          false),
    FIELD("cdsAuxPlanOper", cdsAuxPlanOperCDPROCESSO, "CDPROCESSO", FieldType::String, 10, "Código",
          false),
    FIELD("cdsAuxPlanOper", cdsAuxPlanOperNMPROCESSO, "NMPROCESSO", FieldType::String, 100,
          "Processo", true),
    FIELD("cdsAuxPlanOper", cdsAuxPlanOperVRPERCTEMPOEST, "VRPERCTEMPOEST", FieldType::Float, 0,
          "Estimado (%)", true),
    FIELD("cdsAuxPlanOper", cdsAuxPlanOperCDEQUIPETRAB, "CDEQUIPETRAB", FieldType::String, 10, "",
          false),
    FIELD("cdsAuxPlanOper", cdsAuxPlanOperDTPLAMESEQUIPE, "DTPLAMESEQUIPE", FieldType::DateTime, 0,
          "", false),
    // The team plan.
    FIELD("cdsPlanEquip", cdsPlanEquipCDPROCESSO, "CDPROCESSO", FieldType::String, 10, "", false),
    FIELD("cdsPlanEquip", cdsPlanEquipNMPROCESSO, "NMPROCESSO", FieldType::String, 100, "Processo",
          true),
    FIELD("cdsPlanEquip", cdsPlanEquipESTIMADO, "ESTIMADO", FieldType::Float, 0, "Estimado", false),
    FIELD("cdsPlanEquip", cdsPlanEquipREALIZADO, "REALIZADO", FieldType::Float, 0, "Realizado",
          false),
    DERIVED_FIELD("cdsPlanEquip", cdsPlanEquipDIFERENCA, "DIFERENCA", FieldType::Float,
                  "Diferença"),
    DERIVED_FIELD("cdsPlanEquip", cdsPlanEquipPERCREALIZ, "PERCREALIZ", FieldType::Float,
                  "Realizado (%)"),
    // The queries' fields, all text fields of the query component.
    FIELD("qryEquipeTrab", qryEquipeTrabCDEQUIPETRAB, "CDEQUIPETRAB", FieldType::String, 10,
          "Código", true),
    FIELD("qryEquipeTrab", qryEquipeTrabNMEQUIPETRAB, "NMEQUIPETRAB", FieldType::String, 50,
          "Equipe", true),
    FIELD("qryVd_EquipeTrab", qryVd_EquipeTrabCDEQUIPETRAB, "CDEQUIPETRAB", FieldType::String, 10,
          "", true),
    FIELD("qryVd_EquipeTrab", qryVd_EquipeTrabNMEQUIPETRAB, "NMEQUIPETRAB", FieldType::String, 50,
          "Equipe", true),
    FIELD("qryProcesso", qryProcessoCDARVPROCESS, "CDARVPROCESS", FieldType::String,
          kDefaultStringSize, "Código", true),
    FIELD("qryProcesso", qryProcessoNMPROCESSO, "NMPROCESSO", FieldType::String, 100, "Processo",
          true),
    FIELD("qryProcesso", qryProcessoCDPROCESSO, "CDPROCESSO", FieldType::String, 10, "Código",
          false),
    FIELD("qryVd_Processo", qryVd_ProcessoCDPROCESSO, "CDPROCESSO", FieldType::String, 10, "",
          true),
    FIELD("qryVd_Processo", qryVd_ProcessoNMPROCESSO, "NMPROCESSO", FieldType::String, 100, "",
          true),
    FIELD("qryVd_Processo", qryVd_ProcessoCDARVPROCESS, "CDARVPROCESS", FieldType::String,
          kDefaultStringSize, "", true),
};

// The last two sources and their queries refer to each other: dtsEquipeTrab reads qryEquipeTrab,
// whose row in kQueries names dtsEquipeTrab in turn. Both components must therefore exist before
// both links can be set.
constexpr std::array kDataSources{
    DataSourceSpec{OWN(dtsTempPlanOper), .dataset = "cdsTempPlanOper"},
    DataSourceSpec{OWN(dtsPlanOper), .dataset = "cdsPlanOper"},
    DataSourceSpec{OWN(dtsPlanEquip), .dataset = "cdsPlanEquip"},
    DataSourceSpec{OWN(dtsEquipeTrab), .dataset = "qryEquipeTrab", .query = true},
    DataSourceSpec{OWN(dtsProcesso), .dataset = "qryProcesso", .query = true},
};

// With active false the queries are not opened by these settings, so a query has to be opened
// before its rows can be read. The dotted names give a data module and a component in it. Settings
// not listed here, such as param_check, keep the defaults of QuerySettings.
constexpr QuerySettings kQueryDefaults{
    .ado_connection = "dtmDBGeral.adcGeral",
    .database = "dtmDBGeral.dtbGeral",
    .transaction = "dtmDBGeral.ibtGeral",
    .active = false,
    .cursor_location = "clUseClient",
    .cursor_type = "ctKeyset",
    .lock_type = "ltReadOnly",
    .cache_size = 1,
    .max_records = 0,
    .marshal_options = "moMarshalAll",
};

// The selected columns must match the rows of qryEquipeTrab in kFields. The array length is
// written out here and in the other SQL texts, so it must follow the number of lines.
constexpr std::array<std::string_view, 3> kSqlEquipeTrab{
    "SELECT CDEQUIPETRAB, NMEQUIPETRAB",
    "  FROM EQUIPETRAB",
    " ORDER BY CDEQUIPETRAB ",
};

// Looks up one team by its code and gives no row when the code does not exist. The name after the
// colon has to equal the one in kParamsVdEquipeTrab.
constexpr std::array<std::string_view, 3> kSqlVdEquipeTrab{
    "SELECT CDEQUIPETRAB, NMEQUIPETRAB",
    "  FROM EQUIPETRAB",
    " WHERE CDEQUIPETRAB = :P_CDEQUIPETRAB",
};

// The trailing blank lines belong to the stored text and are kept as they are.
constexpr std::array<std::string_view, 7> kSqlProcesso{
    "SELECT CDPROCESSO, CDARVPROCESS, NMPROCESSO",
    "  FROM PROCESSO",
    " WHERE CDNVPROCESSO = (SELECT MAX(CDNVPROCESSO) FROM PROCESSO)",
    " ORDER BY CDARVPROCESS",
    " ",
    " ",
    " ",
};

// Finds a process by its tree code, but only among rows with the highest CDNVPROCESSO in the
// table. If that highest value is 4, a matching code whose row has 3 gives no result. kSqlProcesso
// has the same condition, so the list and the lookup accept the same processes; change both
// together. The maximum is computed at each run, so a deeper process added later changes which
// rows qualify.
constexpr std::array<std::string_view, 9> kSqlVdProcesso{
    "SELECT CDARVPROCESS, CDPROCESSO, NMPROCESSO",
    "  FROM PROCESSO",
    " WHERE CDARVPROCESS = :P_CDARVPROCESS",
    "   AND CDNVPROCESSO = (SELECT MAX(CDNVPROCESSO) FROM PROCESSO)",
    " ",
    " ",
    " ",
    " ",
    " ",
};

// Parameter names are written without the colon they have in the SQL. The arrays stand apart from
// kQueries because QuerySpec keeps only a view of them.
constexpr std::array kParamsVdEquipeTrab{ParamSpec{"P_CDEQUIPETRAB", ParamType::String}};
constexpr std::array kParamsVdProcesso{ParamSpec{"P_CDARVPROCESS", ParamType::Unknown}};

// Two kinds of query: the lists have a data source and no parameters, while the lookups by code
// have a parameter and no data source. A lookup needs its parameter set before it is opened.
constexpr std::array kQueries{
    QuerySpec{OWN(qryEquipeTrab), .sql = kSqlEquipeTrab, .data_source = "dtsEquipeTrab"},
    QuerySpec{OWN(qryVd_EquipeTrab), .sql = kSqlVdEquipeTrab, .params = kParamsVdEquipeTrab},
    QuerySpec{OWN(qryProcesso), .sql = kSqlProcesso, .data_source = "dtsProcesso"},
    QuerySpec{OWN(qryVd_Processo), .sql = kSqlVdProcesso, .params = kParamsVdProcesso},
};

// The service name is taken from the client's constant instead of being written again, so a change
// there reaches this connection too.
constexpr ConnectionSpec kConnection{OWN(netPlanejEquip), .server_name = client::kServerName,
                                     .throw_exception = false};

constexpr std::array<std::string_view, 24> kMessages{
    "Excl|Confirma exclusão?",
    "01|Janeiro",
    "02|Fevereiro",
    "03|Março",
    "04|Abril",
    "05|Maio",
    "06|Junho",
    "07|Julho",
    "08|Agosto",
    "09|Setembro",
    "10|Outubro",
    "11|Novembro",
    "12|Dezembro",
    "EQUIP_INF|Equipe de trabalho deve ser informada",
    "EQUIP_N_CAD|Equipe de trabalho não cadastrado",
    "PROCESSO|Processo",
    "N_PROC_CAD|Não há processos cadastrados",
    "PROC_INF|Processo deve ser informado",
    "PROC_N_CAD|Processo não cadastrado",
    "PROC_CAD|Processo já planejado para o operador neste mês",
    "TEMPO_DISP|Tempo disponível para planejamento",
    "PERC_TEMPO_MEN|A soma do percentual do Tempo Estimado deve ser menor ou igual a cem",
    "PERC_INF|Tempo Estimado deve ser informado",
    "PERC_TEMPO_ZERO|Tempo Estimado deve ser maior que zero",
};

#undef OWN
#undef FIELD
#undef DERIVED_FIELD

constexpr framework::form::FormTables<Components> kTables{
    .window = kWindow,
    .pages = kPages,
    .controls = kControls,
    .spins = {&kYearSpin, 1},
    .combos = {&kMonthCombo, 1},
    .menu_items = kMenuItems,
    .disabled_commands = kDisabledCommands,
    .commands = kCommands,
    .datasets = kClientDataSets,
    .query_settings = kQueryDefaults,
    .queries = kQueries,
    .fields = kFields,
    .data_sources = kDataSources,
    .search_buttons = {&kTeamSearch, 1},
    .grids = kGrids,
    .columns = kColumns,
    .charts = kCharts,
    .connections = {&kConnection, 1},
    .messages = kMessages,
};

}  // namespace

const framework::form::FormTables<Components>& Tables() { return kTables; }
const WindowSpec& Window() { return kWindow; }
std::span<const ControlSpec> Controls() { return kControls; }
const SpinSpec& YearSpin() { return kYearSpin; }
const ComboSpec& MonthCombo() { return kMonthCombo; }
const SearchButtonSpec& TeamSearch() { return kTeamSearch; }
std::span<const PageSpec> Pages() { return kPages; }
std::span<const GridSpec> Grids() { return kGrids; }
std::span<const ColumnSpec> Columns() { return kColumns; }
std::span<const MenuItemSpec> MenuItems() { return kMenuItems; }
std::span<const CommandSpec> Commands() { return kCommands; }
std::span<const std::string_view> DisabledCommands() { return kDisabledCommands; }
std::span<const ChartSpec> Charts() { return kCharts; }
std::span<const DataSetSpec> ClientDataSets() { return kClientDataSets; }
std::span<const FieldSpec> Fields() { return kFields; }
std::span<const DataSourceSpec> DataSources() { return kDataSources; }
const QuerySettings& QueryDefaults() { return kQueryDefaults; }
std::span<const QuerySpec> Queries() { return kQueries; }
const ConnectionSpec& Connection() { return kConnection; }
std::span<const std::string_view> Messages() { return kMessages; }

}  // namespace screen::design
