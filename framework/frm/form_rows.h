// The rows a form is built from: window, controls, pages, grids and their columns, menu
// items, the screen's own commands, datasets and fields, data sources, queries with their
// SQL, connections, the message table and the event wiring. A screen writes its design
// as constant tables of these rows and hands them to the builder (form_builder.h), which
// applies them to a new form derived from the standard grid form. The standard grid form
// is itself written in these rows (frmpadrgrid_design.h) and built by the same builder
// from an empty form. The rows have no behaviour of their own.
//
// Conventions of the rows:
// - A name refers to a component of the form (its Name), inherited or its own.
// - The row that creates an own component names the member of the screen's component
//   set (a struct of component pointers the form derives from) that receives it:
//   `Member<Components>`, a pointer to that member.
// - An empty label means the display label is the column name.
// - A width of 0 means the platform's default width.
#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "framework/frm/form_events.h"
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
class TIntegerField;
class TDataSource;
class TDBChart;
class TDBNavigator;
class TDBText;
class TMainMenu;
}  // namespace platform

namespace framework {
class TBtnPesquisa;
class TNetConnection;
class TADOIBQuery;
class TADOIBStringField;
class TMenuItem;
class TTabSheet;
class TPageControl;
class TButtonFlat;
class TMessages;
}  // namespace framework

namespace framework::form {

// A member of the screen's component set: one alternative per component type the
// builder creates. std::monostate: the row creates no component (it adjusts an
// inherited one). A member of a type the builder never creates does not compile.
template <class Components, class T>
using Slot = T* Components::*;
template <class C>
using Member = std::variant<
    std::monostate, Slot<C, platform::TPanel>, Slot<C, platform::TLabel>, Slot<C, platform::TEdit>,
    Slot<C, platform::TComboBox>, Slot<C, platform::TSpinEdit>, Slot<C, platform::TScrollBox>,
    Slot<C, platform::TTabSheet>, Slot<C, platform::TDBGrid>, Slot<C, platform::TMenuItem>,
    Slot<C, platform::TSpeedButton>, Slot<C, platform::TClientDataSet>,
    Slot<C, platform::TStringField>, Slot<C, platform::TFloatField>,
    Slot<C, platform::TDateTimeField>, Slot<C, platform::TIntegerField>,
    Slot<C, platform::TDataSource>, Slot<C, framework::TBtnPesquisa>,
    Slot<C, framework::TNetConnection>, Slot<C, framework::TADOIBQuery>,
    Slot<C, framework::TADOIBStringField>, Slot<C, platform::TDBChart>,
    Slot<C, platform::TDBNavigator>, Slot<C, platform::TDBText>, Slot<C, platform::TMainMenu>,
    Slot<C, framework::TMenuItem>, Slot<C, framework::TTabSheet>, Slot<C, framework::TPageControl>,
    Slot<C, framework::TButtonFlat>, Slot<C, framework::TMessages>>;

// The form's window: a child of the host's MDI main window. An empty screen code leaves
// lblCodTela as it is.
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
  BarChart,     // paired bars of a data source's rows (see ChartSpec)
  SpeedButton,  // a flat toolbar button; its text is both caption and hint
  FlatButton,   // the same, of the flat button class
  Navigator,    // the record navigator of its data source
  DBText,       // a label showing its data source's current row
};

enum class Align { None, Top, Bottom, Left, Client };

// A bound the design does not set.
inline constexpr int kUnset = -1;

// Background colours a design uses.
enum class Colour {
  Default,
  Input,       // the input background: information-tip yellow
  ButtonFace,  // display-only controls
};

// The font of bold labels.
inline constexpr std::string_view kLabelFont = "MS Sans Serif";
inline constexpr int kLabelFontSize = 8;

// A control of the form. `inherited` controls exist already in the standard grid form;
// for them only the settings given here are applied (position, size, caption, enabled)
// and `kind` says what they are. Own controls are created with every setting; their
// parent is the window (by its name) or a control made before them.
template <class Components>
struct ControlSpec {
  std::string_view name = {};
  Member<Components> member = {};  // own controls only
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
  bool bold = false;   // labels: bold in kLabelFont
  bool bevel = true;   // panels
  bool border = true;  // scroll boxes
  // Navigators and data texts: the data source they show, linked once the data sources
  // exist.
  std::string_view data_source = {};
};

// A component of the form with no place on the screen and no settings of its own.
enum class ComponentKind {
  MainMenu,  // the form's menu bar; menu items may name it as their parent
  Messages,  // a message table (see TMessages)
};

template <class Components>
struct ComponentSpec {
  std::string_view name = {};
  Member<Components> member = {};
  ComponentKind kind = ComponentKind::Messages;
};

// A spin edit's range.
struct SpinSpec {
  std::string_view name = {};
  int min_value = 0;
  int max_value = 0;
  int value = 0;
  int increment = 1;
};

// A combo box's list, in order; no item is selected at start.
struct ComboSpec {
  std::string_view name = {};
  std::span<const std::string_view> items = {};
};

// A search button: the edit it serves and the rows of its search list.
struct SearchButtonSpec {
  std::string_view name = {};
  std::string_view associate = {};
  std::string_view data_source = {};
};

// A page of pgcPadrao.
template <class Components>
struct PageSpec {
  std::string_view name = {};
  Member<Components> member = {};  // own pages only
  bool inherited = false;
  std::string_view caption = {};
  int image_index = -1;
  bool tab_visible = true;
};

// Options of a data grid, as a design sets them.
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
  bool apply_options = true;  // an inherited grid may keep the standard form's options
  GridOptions options = {};
};

// A grid column; an empty title shows the field's display label.
struct ColumnSpec {
  std::string_view grid = {};
  std::string_view field = {};  // column name of the field shown
  std::string_view title = {};
  int width = 0;
};

// A menu item inserted at the front of the menu `parent` (an item, or the main menu's
// bar), in table order: the rows of one parent are contiguous and keep their order
// ahead of the items it already has.
template <class Components>
struct MenuItemSpec {
  std::string_view name = {};
  Member<Components> member = {};
  std::string_view parent = {};
  std::string_view caption = {};
  bool checked = false;
};

// A command of the screen's own: a toolbar button and a menu item of Operação (see
// TfrmPadraoGrid::AddCommand), both kept in their members. The wiring binds their
// clicks; the screen sets when they are enabled.
template <class Components>
struct CommandSpec {
  std::string_view button = {};
  Member<Components> button_member = {};
  std::string_view item = {};
  Member<Components> item_member = {};
  std::string_view caption = {};  // the menu item's, '&' marking its access key
  platform::TShortCut shortcut = {};
  // The shortcut is also a standard command's, never enabled at the same time.
  bool shares_shortcut = false;
};

// What a BarChart control shows: a category a row of `data_source`'s dataset, a series
// a value field.
struct ChartSpec {
  std::string_view name = {};
  std::string_view data_source = {};
  std::string_view category_field = {};
  std::span<const std::string_view> value_fields = {};
  bool hours = false;  // the values are hours
};

// A client dataset.
template <class Components>
struct DataSetSpec {
  std::string_view name = {};
  Member<Components> member = {};
  // The remote method whose answer fills it; its fields are columns of that answer.
  std::string_view filled_by = {};
};

// A persistent field of a client dataset or of a query (a query's fields are all text
// fields of the query component).
template <class Components>
struct FieldSpec {
  std::string_view dataset = {};  // the client dataset or query that holds it
  std::string_view name = {};     // component name: dataset name + column
  Member<Components> member = {};
  std::string_view column = {};
  platform::FieldType type = platform::FieldType::String;
  int size = 0;  // characters, strings only
  std::string_view label = {};
  bool visible = true;
  // A calculated field: computed by the screen from the row's other fields on each read
  // (its OnCalcValue), so not a column of the answer that fills the dataset.
  bool derived = false;
};

// The size of a string field whose design gives none.
inline constexpr int kDefaultStringSize = 20;

template <class Components>
struct DataSourceSpec {
  std::string_view name = {};
  Member<Components> member = {};
  // A client dataset, or a query whose inner dataset is used; empty: none yet.
  std::string_view dataset = {};
  bool query = false;  // `dataset` names a query: use its inner dataset `Query`
};

// Settings shared by all queries of a form. The connection components are named
// "dtmDBGeral.component", components of the host's data module.
struct QuerySettings {
  std::string_view ado_connection = {};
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

// Parameter data types as a design gives them.
enum class ParamType { Unknown, String };

struct ParamSpec {
  std::string_view name = {};
  ParamType type = ParamType::Unknown;
};

template <class Components>
struct QuerySpec {
  std::string_view name = {};
  Member<Components> member = {};
  std::span<const std::string_view> sql = {};  // line by line, trailing lines included
  std::string_view data_source = {};           // the query's DataSource setting, may be empty
  std::span<const ParamSpec> params = {};      // exactly the SQL's parameters
};

// A connection to an application server. Host and port are left to its before-connect
// handler.
template <class Components>
struct ConnectionSpec {
  std::string_view name = {};
  Member<Components> member = {};
  std::string_view server_name = {};
  bool throw_exception = false;
};

// The event wiring: component, event property, the form's handler method. Rows marked
// `by_base` are bound by the standard grid form itself (its virtual handlers, which the
// screen overrides, so `method` is empty); the builder binds every other row.
template <class Form>
struct WiringSpec {
  std::string_view component = {};  // "" is the form itself
  std::string_view event = {};
  std::string_view handler = {};  // the method's name
  bool by_base = false;
  Handler<Form> method = {};
};

// A form's whole design, every table in the order the builder applies it (pages are made
// before the controls, which may sit on them, and join the page control after them,
// which may be one of them). Empty tables are allowed; `window` is required and
// `query_settings` applies to every query.
template <class Components>
struct FormTables {
  WindowSpec window = {};
  std::span<const ComponentSpec<Components>> components = {};
  std::span<const PageSpec<Components>> pages = {};        // in page order; the first is active
  std::span<const ControlSpec<Components>> controls = {};  // parents before children
  std::span<const SpinSpec> spins = {};
  std::span<const ComboSpec> combos = {};
  std::span<const MenuItemSpec<Components>> menu_items = {};
  std::span<const std::string_view> disabled_commands = {};  // inherited commands disabled
  std::span<const CommandSpec<Components>> commands = {};    // in toolbar and menu order
  std::span<const DataSetSpec<Components>> datasets = {};    // in creation order
  QuerySettings query_settings = {};
  std::span<const QuerySpec<Components>> queries = {};
  std::span<const FieldSpec<Components>> fields = {};  // grouped by dataset, in field order
  std::span<const DataSourceSpec<Components>> data_sources = {};
  std::span<const SearchButtonSpec> search_buttons = {};
  std::span<const GridSpec> grids = {};
  std::span<const ColumnSpec> columns = {};  // grouped by grid, in column order
  std::span<const ChartSpec> charts = {};
  std::span<const ConnectionSpec<Components>> connections = {};
  std::span<const std::string_view> messages = {};  // msgPadrao's entries, "key|text"
};

}  // namespace framework::form
