#include "framework/frm/form_builder.h"

#include <initializer_list>
#include <type_traits>
#include <utility>

#include "framework/mko/dtmdbgeral.h"
#include "framework/mko/mko_msg.h"
#include "platform/core/component.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbchart.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/dbtext.h"
#include "platform/ui/edit.h"
#include "platform/ui/label.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"
#include "platform/ui/panel.h"
#include "platform/ui/spinedit.h"

namespace framework::form::detail {

namespace {

using namespace platform;

std::string Str(std::string_view s) { return std::string(s); }

TColor ColourOf(Colour colour, TColor fallback) {
  switch (colour) {
    case Colour::Input:
      return clInfoBk;
    case Colour::ButtonFace:
      return clBtnFace;
    case Colour::Default:
      break;
  }
  return fallback;
}

TAlign AlignOf(Align align) {
  switch (align) {
    case Align::Top:
      return TAlign::alTop;
    case Align::Bottom:
      return TAlign::alBottom;
    case Align::Left:
      return TAlign::alLeft;
    case Align::Client:
      return TAlign::alClient;
    case Align::None:
      break;
  }
  return TAlign::alNone;
}

// A component of the host's data module named "module.component" in the design.
template <class T>
T& DataModuleComponent(std::string_view qualified, const WindowSpec& window) {
  const size_t dot = qualified.find('.');
  if (dot == std::string_view::npos || qualified.substr(0, dot) != "dtmDBGeral") {
    Fault(window, "componente de conexão desconhecido " + Str(qualified));
  }
  if (!dtmDBGeral) Fault(window, "o módulo de dados dtmDBGeral do host deve existir antes da tela");
  return Named<T>(*dtmDBGeral, qualified.substr(dot + 1));
}

template <class E>
E EnumSetting(std::string_view text, std::initializer_list<std::pair<std::string_view, E>> values,
              const WindowSpec& window) {
  for (const auto& [name, value] : values) {
    if (name == text) return value;
  }
  Fault(window, "valor de configuração de consulta desconhecido " + Str(text));
}

TDBGridOptions OptionsOf(const GridOptions& o) {
  TDBGridOptions options = 0;
  if (o.editing) options |= dgEditing;
  if (o.titles) options |= dgTitles;
  if (o.column_resize) options |= dgColumnResize;
  if (o.column_lines) options |= dgColLines;
  if (o.row_lines) options |= dgRowLines;
  if (o.tabs) options |= dgTabs;
  if (o.always_show_selection) options |= dgAlwaysShowSelection;
  if (o.confirm_delete) options |= dgConfirmDelete;
  if (o.cancel_on_exit) options |= dgCancelOnExit;
  if (o.indicator) options |= dgIndicator;
  if (o.multi_select) options |= dgMultiSelect;
  return options;
}

// The kinds of control that are toolbar buttons, page controls or data-aware.
TControl* NewToolbarOrDataControl(TComponent& owner, ControlKind kind) {
  switch (kind) {
    case ControlKind::SpeedButton: {
      auto* b = new TSpeedButton(&owner);
      b->SetFlat(true);
      return b;
    }
    case ControlKind::FlatButton:
      return new TButtonFlat(&owner);
    case ControlKind::PageControl:
      return new framework::TPageControl(&owner);
    case ControlKind::Navigator:
      return new TDBNavigator(&owner);
    case ControlKind::DBText:
      return new TDBText(&owner);
    default:
      return nullptr;
  }
}

}  // namespace

void Fault(const WindowSpec& window, const std::string& what) {
  throw Exception("Desenho da tela " + Str(window.screen_code) + ": " + what);
}

TComponent& Named(const TComponent& owner, std::string_view name) {
  TComponent* c = owner.FindComponent(Str(name));
  if (!c) throw Exception("A tela não tem o componente " + Str(name));
  return *c;
}

void BuildWindow(TfrmPadraoGrid& form, const WindowSpec& w) {
  form.SetName(Str(w.name));
  form.SetCaption(Str(w.caption));
  form.SetFormStyle(TFormStyle::fsMDIChild);
  form.SetBounds(w.left, w.top, w.width, w.height);
  if (!w.screen_code.empty()) form.lblCodTela->SetCaption(Str(w.screen_code));
}

TComponent* NewComponent(TComponent& owner, ComponentKind kind) {
  if (kind == ComponentKind::MainMenu) return new TMainMenu(&owner);
  return new TMessages(&owner);
}

void ArrangePages(TfrmPadraoGrid& form, const std::vector<platform::TTabSheet*>& sheets) {
  if (sheets.empty()) return;
  // Pages join at the end, so the design's order is made by joining them in turn.
  for (platform::TTabSheet* sheet : sheets) sheet->SetPageControl(nullptr);
  for (platform::TTabSheet* sheet : sheets) sheet->SetPageControl(form.pgcPadrao);
  form.pgcPadrao->SetActivePage(sheets.front());
}

TControl* NewControl(TComponent& owner, ControlKind kind, int max_length, bool bevel, bool border) {
  switch (kind) {
    case ControlKind::Panel: {
      auto* p = new TPanel(&owner);
      if (!bevel) p->SetBevelOuter(TPanelBevel::bvNone);
      return p;
    }
    case ControlKind::Label:
      return new TLabel(&owner);
    case ControlKind::Edit: {
      auto* e = new TEdit(&owner);
      if (max_length > 0) e->SetMaxLength(max_length);
      return e;
    }
    case ControlKind::SearchButton:
      return new TBtnPesquisa(&owner);
    case ControlKind::ComboBox:
      return new TComboBox(&owner);
    case ControlKind::SpinEdit:
      return new TSpinEdit(&owner);
    case ControlKind::ScrollBox: {
      auto* s = new TScrollBox(&owner);
      if (!border) s->SetBorderStyle(TBorderStyle::bsNone);
      return s;
    }
    case ControlKind::DBGrid:
      return new TDBGrid(&owner);
    case ControlKind::BarChart:
      return new TDBChart(&owner);
    default:
      return NewToolbarOrDataControl(owner, kind);
  }
}

void PlaceControl(TfrmPadraoGrid& form, const WindowSpec& window, TControl& c,
                  std::string_view parent, Align align, Colour colour, bool bold) {
  c.SetParent(parent == window.name ? &form : &Named<TWinControl>(form, parent));
  if (align != Align::None) c.SetAlign(AlignOf(align));
  c.SetColor(ColourOf(colour, c.Color()));
  if (bold) {
    c.Font().Name = Str(kLabelFont);
    c.Font().Size = kLabelFontSize;
    c.Font().Style.Bold = true;
  }
}

void AdjustControl(TControl& c, const Adjustment& a) {
  c.SetBounds(a.left == kUnset ? c.Left() : a.left, a.top == kUnset ? c.Top() : a.top,
              a.width == kUnset ? c.Width() : a.width, a.height == kUnset ? c.Height() : a.height);
  if (!a.text.empty()) {
    const bool button = a.kind == ControlKind::SpeedButton || a.kind == ControlKind::FlatButton;
    if (button || a.kind == ControlKind::SearchButton) c.SetHint(Str(a.text));
    if (a.kind != ControlKind::SearchButton) c.SetCaption(Str(a.text));
  }
  if (!a.enabled) c.SetEnabled(false);
  if (auto* win = dynamic_cast<TWinControl*>(&c); win && a.tab_order >= 0) {
    win->SetTabOrder(a.tab_order);
  }
}

void BuildSpinsAndCombos(TfrmPadraoGrid& form, std::span<const SpinSpec> spins,
                         std::span<const ComboSpec> combos) {
  for (const SpinSpec& spin : spins) {
    auto& edit = Named<TSpinEdit>(form, spin.name);
    edit.SetMinValue(spin.min_value);
    edit.SetMaxValue(spin.max_value);
    edit.SetIncrement(spin.increment);
    edit.SetValue(spin.value);
  }
  for (const ComboSpec& combo : combos) {
    auto& box = Named<TComboBox>(form, combo.name);
    box.Items().assign(combo.items.begin(), combo.items.end());
    box.SetItemIndex(-1);
  }
}

platform::TMenuItem& MenuParent(TfrmPadraoGrid& form, std::string_view name) {
  if (auto* menu = dynamic_cast<TMainMenu*>(&Named(form, name))) return menu->Items();
  return Named<platform::TMenuItem>(form, name);
}

void LinkDataControl(TfrmPadraoGrid& form, std::string_view control, std::string_view data_source) {
  auto& source = Named<TDataSource>(form, data_source);
  TComponent& c = Named(form, control);
  if (auto* navigator = dynamic_cast<TDBNavigator*>(&c)) {
    navigator->SetDataSource(&source);
  } else {
    Named<TDBText>(form, control).SetDataSource(&source);
  }
}

void DisableCommands(TfrmPadraoGrid& form, std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    TComponent& c = Named(form, name);
    if (auto* item = dynamic_cast<platform::TMenuItem*>(&c)) {
      item->SetEnabled(false);
    } else {
      Named<TControl>(form, name).SetEnabled(false);
    }
  }
}

void ApplyQuerySettings(TADOIBQuery& q, const QuerySettings& s, const WindowSpec& window) {
  q.SetADOConnection(&DataModuleComponent<TADOConnection>(s.ado_connection, window));
  q.SetDataBase(&DataModuleComponent<TDatabase>(s.database, window));
  q.SetTransaction(&DataModuleComponent<TTransaction>(s.transaction, window));
  TADOIBQuerySettings& t = q.Settings();
  t.ADOCursorLocation =
      EnumSetting<TCursorLocation>(s.cursor_location,
                                   {{"clUseClient", TCursorLocation::clUseClient},
                                    {"clUseServer", TCursorLocation::clUseServer}},
                                   window);
  t.ADOCursorType = EnumSetting<TCursorType>(
      s.cursor_type, {{"ctKeyset", TCursorType::ctKeyset}, {"ctStatic", TCursorType::ctStatic}},
      window);
  t.ADOLockType =
      EnumSetting<TADOLockType>(s.lock_type, {{"ltReadOnly", TADOLockType::ltReadOnly}}, window);
  t.ADOCacheSize = s.cache_size;
  t.ADOMaxRecords = s.max_records;
  t.ParamCheck = s.param_check;
  t.AutoCalcFields = s.auto_calc_fields;
  t.CachedUpdates = s.cached_updates;
  t.ADOPrepared = s.prepared;
  t.ADOFiltered = s.filtered;
  t.ADOEnableBCD = s.enable_bcd;
  t.ADOMarshalOptions = EnumSetting<TMarshalOption>(
      s.marshal_options,
      {{"moMarshalAll", TMarshalOption::moMarshalAll},
       {"moMarshalModifiedOnly", TMarshalOption::moMarshalModifiedOnly}},
      window);
  t.ObjectView = s.object_view;
}

void CheckParams(TADOIBQuery& q, std::span<const ParamSpec> params, const WindowSpec& window) {
  // The parameters come from the SQL's markers; the table names the ones the code uses,
  // so a slip in either shows here.
  if (q.Params().Count() != static_cast<int>(params.size())) {
    Fault(window, "os parâmetros de " + q.Name() + " não são os do desenho");
  }
  for (const ParamSpec& p : params) {
    if (!q.Params().FindParam(p.name)) {
      Fault(window, "a consulta " + q.Name() + " não tem o parâmetro " + Str(p.name));
    }
  }
}

TField* NewField(TComponent& owner, FieldType type, bool query_field) {
  if (query_field) return new TADOIBStringField(&owner);
  switch (type) {
    case FieldType::String:
      return new TStringField(&owner);
    case FieldType::Float:
      return new TFloatField(&owner);
    case FieldType::DateTime:
      return new TDateTimeField(&owner);
    case FieldType::Integer:
      return new TIntegerField(&owner);
  }
  return nullptr;
}

void LinkSearchButtons(TfrmPadraoGrid& form, std::span<const SearchButtonSpec> searches) {
  for (const SearchButtonSpec& search : searches) {
    auto& button = Named<TBtnPesquisa>(form, search.name);
    button.SetAssociate(&Named<TEdit>(form, search.associate));
    button.SetDataSource(&Named<TDataSource>(form, search.data_source));
  }
}

void BuildGrids(TfrmPadraoGrid& form, std::span<const GridSpec> grids,
                std::span<const ColumnSpec> columns) {
  for (const GridSpec& entry : grids) {
    auto& grid = Named<TDBGrid>(form, entry.name);
    grid.SetDataSource(&Named<TDataSource>(form, entry.data_source));
    if (entry.colour != Colour::Default) grid.SetColor(ColourOf(entry.colour, grid.Color()));
    if (entry.apply_options) grid.SetOptions(OptionsOf(entry.options));
    grid.Columns().Clear();
  }
  for (const ColumnSpec& entry : columns) {
    TColumn& column = Named<TDBGrid>(form, entry.grid).Columns().Add();
    column.SetFieldName(Str(entry.field));
    if (!entry.title.empty()) column.SetTitleCaption(Str(entry.title));
    if (entry.width > 0) column.SetWidth(entry.width);
  }
}

void BuildCharts(TfrmPadraoGrid& form, std::span<const ChartSpec> charts) {
  for (const ChartSpec& entry : charts) {
    auto& chart = Named<TDBChart>(form, entry.name);
    chart.SetHoursAxis(entry.hours);
    chart.SetCategoryField(Str(entry.category_field));
    std::vector<std::string> values;
    for (std::string_view v : entry.value_fields) values.emplace_back(v);
    chart.SetValueFields(std::move(values));
    chart.SetDataSource(&Named<TDataSource>(form, entry.data_source));
  }
}

void BuildMessages(TfrmPadraoGrid& form, std::span<const std::string_view> messages) {
  if (messages.empty()) return;
  std::vector<std::string> entries;
  for (std::string_view entry : messages) entries.emplace_back(entry);
  form.msgPadrao->SetMessages(std::move(entries));
}

void ClearEvent(TfrmPadraoGrid& form, std::string_view component, std::string_view event) noexcept {
  TComponent* c = component.empty() ? &form : form.FindComponent(Str(component));
  if (!c) return;
  std::visit(
      [](auto found) {
        if constexpr (!std::is_same_v<decltype(found), std::monostate>) found->Clear();
      },
      FindEvent(*c, event));
}

}  // namespace framework::form::detail
