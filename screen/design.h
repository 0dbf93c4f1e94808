// The design of the planning screen TfrmPlanejEquip as data: window, controls, pages,
// grids and their columns, menu items, datasets and fields, data sources, queries with
// their SQL, the connection and the message table, and the list of the screen's own
// components. Everything here is read-only, lives for the whole program and is applied
// to a new screen by the builder (screen/builder.h). Nothing in these tables has
// behaviour of its own, and none of them knows the screen's class: the event wiring,
// which names its methods, sits beside the class (screen/wiring.h).
//
// Conventions of the tables:
// - A name refers to a component of the screen (its Name), inherited or its own.
// - The row that creates an own component names the member of Components that
//   receives it; its name is that member's name, both written once (see design.cpp).
// - An empty label means the display label is the column name.
// - A width of 0 means the platform's default width.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/packet.h"
#include "platform/ui/keys.h"

namespace platform {
class TPanel;
class TLabel;
class TEdit;
class TComboBox;
class TSpinEdit;
class TScrollBox;
class TTabSheet;
class TDBGrid;
class TMenuItem;
class TSpeedButton;
class TClientDataSet;
class TStringField;
class TFloatField;
class TDateTimeField;
class TDataSource;
class TDBChart;
}  // namespace platform

namespace framework {
class TBtnPesquisa;
class TNetConnection;
class TADOIBQuery;
class TADOIBStringField;
}  // namespace framework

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

// A member of Components: one alternative per component type the design creates.
// std::monostate: the row creates no component (it adjusts an inherited one).
template <class T>
using Slot = T* Components::*;
using Member = std::variant<
    std::monostate, Slot<platform::TPanel>, Slot<platform::TLabel>, Slot<platform::TEdit>,
    Slot<platform::TComboBox>, Slot<platform::TSpinEdit>, Slot<platform::TScrollBox>,
    Slot<platform::TTabSheet>, Slot<platform::TDBGrid>, Slot<platform::TMenuItem>,
    Slot<platform::TSpeedButton>, Slot<platform::TClientDataSet>, Slot<platform::TStringField>,
    Slot<platform::TFloatField>, Slot<platform::TDateTimeField>, Slot<platform::TDataSource>,
    Slot<framework::TBtnPesquisa>, Slot<framework::TNetConnection>, Slot<framework::TADOIBQuery>,
    Slot<framework::TADOIBStringField>, Slot<platform::TDBChart>>;

// The screen's window: a child of the host's MDI main window.
struct WindowSpec {
  std::string_view name = {};
  std::string_view caption = {};
  std::string_view screen_code = {};  // shown by the inherited label lblCodTela
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int pixels_per_inch = 96;
};
const WindowSpec& Window();

enum class ControlKind {
  Panel,
  Label,
  Edit,
  SearchButton,
  ComboBox,
  SpinEdit,
  ScrollBox,
  PageControl,
  DBGrid,
  BarChart,     // paired bars of a data source's rows (see Charts())
  SpeedButton,  // inherited toolbar button, only adjusted
  Navigator,    // inherited, only adjusted
};

enum class Align { None, Top, Bottom, Left, Client };

// A bound the design does not set.
inline constexpr int kUnset = -1;

// Background colours the design uses.
enum class Colour {
  Default,
  Input,       // the input background: information-tip yellow
  ButtonFace,  // display-only controls
};

// A control of the screen. `inherited` controls exist already in the standard grid
// form; for them only the settings given here are applied (position, size, caption,
// enabled) and `kind` says what they are. Own controls are created with every setting.
struct ControlSpec {
  std::string_view name = {};
  Member member = {};  // own controls only
  ControlKind kind = ControlKind::Panel;
  std::string_view parent = {};  // own controls only
  bool inherited = false;
  int left = kUnset;  // bounds left unset follow the alignment or the standard form
  int top = kUnset;
  int width = kUnset;
  int height = kUnset;
  Align align = Align::None;
  std::string_view text = {};  // caption of a label, hint of a button
  int tab_order = -1;          // -1: not a tab stop of its own
  int max_length = 0;          // edits: 0 means no limit
  bool enabled = true;
  Colour colour = Colour::Default;
  bool bold = false;   // labels: 8-point bold in the label font
  bool bevel = true;   // panels
  bool border = true;  // scroll boxes
};
// In creation order: parents before children.
std::span<const ControlSpec> Controls();

// The font of the filter panel's labels.
inline constexpr std::string_view kLabelFont = "MS Sans Serif";
inline constexpr int kLabelFontSize = 8;

// The year selector's range.
struct SpinSpec {
  std::string_view name = {};
  int min_value = 0;
  int max_value = 0;
  int value = 0;
  int increment = 1;
};
const SpinSpec& YearSpin();

// The month selector's list, in order; no item is selected at start.
struct ComboSpec {
  std::string_view name = {};
  std::span<const std::string_view> items = {};
};
const ComboSpec& MonthCombo();

// The team search button: the edit it serves and the rows of its search list.
struct SearchButtonSpec {
  std::string_view name = {};
  std::string_view associate = {};
  std::string_view data_source = {};
};
const SearchButtonSpec& TeamSearch();

// Pages of pgcPadrao, in page order; the first one is active at start.
struct PageSpec {
  std::string_view name = {};
  Member member = {};  // own pages only
  bool inherited = false;
  std::string_view caption = {};
  int image_index = -1;
  bool tab_visible = true;
};
std::span<const PageSpec> Pages();

// Options of the data grids, as the design sets them.
struct GridOptions {
  bool editing = true;
  bool titles = true;
  bool column_resize = true;
  bool column_lines = true;
  bool row_lines = true;
  bool tabs = true;                   // Tab moves between cells
  bool always_show_selection = true;  // selection kept when the grid has no focus
  bool confirm_delete = true;
  bool cancel_on_exit = true;  // an unchanged new row is dropped when the grid is left
  bool indicator = false;      // row-indicator column
  bool multi_select = false;   // Ctrl/Shift + click pick several rows
};

struct GridSpec {
  std::string_view name = {};
  bool inherited = false;
  std::string_view data_source = {};
  Colour colour = Colour::Default;
  bool apply_options = true;  // the inherited grid keeps the standard form's options
  GridOptions options = {};
};
std::span<const GridSpec> Grids();

// A grid column; an empty title shows the field's display label.
struct ColumnSpec {
  std::string_view grid = {};
  std::string_view field = {};  // column name of the field shown
  std::string_view title = {};
  int width = 0;
};
// Grouped by grid, in column order within each grid.
std::span<const ColumnSpec> Columns();

// Menu items inserted at the front of the inherited menu `parent`, in this order.
struct MenuItemSpec {
  std::string_view name = {};
  Member member = {};
  std::string_view parent = {};
  std::string_view caption = {};
  bool checked = false;
};
std::span<const MenuItemSpec> MenuItems();

// The screen's own commands, in toolbar and menu order: each a toolbar button and a menu
// item of Operação (see TfrmPadraoGrid::AddCommand), both kept in their members of
// Components. The wiring binds their clicks; the screen sets when they are enabled.
struct CommandSpec {
  std::string_view button = {};
  Member button_member = {};
  std::string_view item = {};
  Member item_member = {};
  std::string_view caption = {};  // the menu item's, '&' marking its access key
  platform::TShortCut shortcut = {};
  // The shortcut is also a standard command's, never enabled at the same time.
  bool shares_shortcut = false;
};
std::span<const CommandSpec> Commands();

// What a BarChart control shows: a category a row of `data_source`'s dataset, a series
// a value field.
struct ChartSpec {
  std::string_view name = {};
  std::string_view data_source = {};
  std::string_view category_field = {};
  std::span<const std::string_view> value_fields = {};
  bool hours = false;  // the values are hours
};
std::span<const ChartSpec> Charts();

// Inherited commands that this screen disables.
std::span<const std::string_view> DisabledCommands();

struct DataSetSpec {
  std::string_view name = {};
  Member member = {};
  // The remote method whose answer fills it; its fields below are columns of that answer.
  std::string_view filled_by = {};
};
// The client datasets, in creation order.
std::span<const DataSetSpec> ClientDataSets();

// A persistent field of a client dataset or of a query.
struct FieldSpec {
  std::string_view dataset = {};  // the client dataset or query that holds it
  std::string_view name = {};     // component name: dataset name + column
  Member member = {};
  std::string_view column = {};
  platform::FieldType type = platform::FieldType::String;
  int size = 0;  // characters, strings only
  std::string_view label = {};
  bool visible = true;
  // A calculated field: computed by the screen from the row's other fields on each read
  // (its OnCalcValue), so not a column of the answer that fills the dataset.
  bool derived = false;
};
// Grouped by dataset, in field order within each dataset. Datasets without a row here
// (cdsVd_PlanOper) take their fields from the packets they receive.
std::span<const FieldSpec> Fields();

// The size of a string field whose design gives none.
inline constexpr int kDefaultStringSize = 20;

struct DataSourceSpec {
  std::string_view name = {};
  Member member = {};
  std::string_view dataset = {};  // a client dataset, or a query whose inner dataset is used
  bool query = false;             // `dataset` names a query: use its inner dataset `Query`
};
// The screen's own data sources (dtsPadrao is the standard form's and follows the view).
std::span<const DataSourceSpec> DataSources();

// Settings shared by all four queries.
struct QuerySettings {
  std::string_view ado_connection = {};  // components of the host's data module
  std::string_view database = {};
  std::string_view transaction = {};
  bool active = false;
  std::string_view cursor_location = {};
  std::string_view cursor_type = {};
  std::string_view lock_type = {};
  int cache_size = 1;
  int max_records = 0;
  bool param_check = true;
  bool auto_calc_fields = true;
  bool cached_updates = false;
  bool prepared = false;
  bool filtered = false;
  bool enable_bcd = false;
  std::string_view marshal_options = {};
  bool object_view = false;
};
const QuerySettings& QueryDefaults();

// Parameter data types as the design gives them.
enum class ParamType { Unknown, String };

struct ParamSpec {
  std::string_view name = {};
  ParamType type = ParamType::Unknown;
};

struct QuerySpec {
  std::string_view name = {};
  Member member = {};
  std::span<const std::string_view> sql = {};  // line by line, trailing lines included
  std::string_view data_source = {};           // the query's DataSource setting, may be empty
  std::span<const ParamSpec> params = {};
};
std::span<const QuerySpec> Queries();

// The connection to the planning service. Host and port are left to the before-connect
// handler.
struct ConnectionSpec {
  std::string_view name = {};
  Member member = {};
  std::string_view server_name = {};
  bool throw_exception = false;
};
const ConnectionSpec& Connection();

// The message table's entries, each "key|text", in table order.
std::span<const std::string_view> Messages();

// The picture type of the process tree code.
inline constexpr int kProcessTreePicture = 13;

}  // namespace screen::design
