#include "screen/builder.h"

#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/mko/adoibquery.h"
#include "framework/mko/btnpesquisa.h"
#include "framework/mko/dtmdbgeral.h"
#include "framework/mko/mko_msg.h"
#include "framework/mko/netconnection.h"
#include "framework/mko/newmenus.h"
#include "framework/mko/pagecontrol98.h"
#include "platform/core/component.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbchart.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/edit.h"
#include "platform/ui/label.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"
#include "platform/ui/panel.h"
#include "platform/ui/spinedit.h"
#include "screen/design.h"
#include "screen/frm_planej_equip.h"
#include "screen/wiring.h"

namespace screen {

namespace {

using namespace platform;
using namespace screen::design;

std::string Str(std::string_view s) { return std::string(s); }

[[noreturn]] void DesignFault(const std::string& what) {
  throw Exception("Desenho da tela KDM05800: " + what);
}

// The component of that name owned by `owner`, as a T.
template <class T>
T& DesignComponent(const TComponent& owner, std::string_view name) {
  TComponent* c = owner.FindComponent(Str(name));
  if (!c) throw Exception("A tela não tem o componente " + Str(name));
  T* typed = dynamic_cast<T*>(c);
  if (!typed) throw Exception("O componente " + Str(name) + " da tela não é do tipo esperado");
  return *typed;
}

template <class S>
struct SlotTarget;
template <class T>
struct SlotTarget<T * Components::*> {
  using type = T;
};

// Points the screen's member named by a design row at `c`, the component that row
// made. A member of another type than the component is a design fault.
void Keep(TfrmPlanejEquip& form, const Member& member, TComponent& c) {
  std::visit(
      [&](auto slot) {
        using S = decltype(slot);
        if constexpr (!std::is_same_v<S, std::monostate>) {
          using T = typename SlotTarget<S>::type;
          T* typed = dynamic_cast<T*>(&c);
          if (!typed) DesignFault("o membro " + c.Name() + " da tela é de outro tipo");
          static_cast<Components&>(form).*slot = typed;
        }
      },
      member);
}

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

// Sets the bounds the design gives and keeps the others.
void ApplyBounds(TControl& c, const ControlSpec& entry) {
  c.SetBounds(entry.left == kUnset ? c.Left() : entry.left,
              entry.top == kUnset ? c.Top() : entry.top,
              entry.width == kUnset ? c.Width() : entry.width,
              entry.height == kUnset ? c.Height() : entry.height);
}

TControl* NewControl(TfrmPlanejEquip& form, const ControlSpec& entry) {
  switch (entry.kind) {
    case ControlKind::Panel: {
      auto* p = new TPanel(&form);
      if (!entry.bevel) p->SetBevelOuter(TPanelBevel::bvNone);
      return p;
    }
    case ControlKind::Label:
      return new TLabel(&form);
    case ControlKind::Edit: {
      auto* e = new TEdit(&form);
      if (entry.max_length > 0) e->SetMaxLength(entry.max_length);
      return e;
    }
    case ControlKind::SearchButton:
      return new framework::TBtnPesquisa(&form);
    case ControlKind::ComboBox:
      return new TComboBox(&form);
    case ControlKind::SpinEdit:
      return new TSpinEdit(&form);
    case ControlKind::ScrollBox: {
      auto* s = new TScrollBox(&form);
      if (!entry.border) s->SetBorderStyle(TBorderStyle::bsNone);
      return s;
    }
    case ControlKind::DBGrid:
      return new TDBGrid(&form);
    case ControlKind::BarChart:
      return new TDBChart(&form);
    case ControlKind::PageControl:
    case ControlKind::SpeedButton:
    case ControlKind::Navigator:
      break;
  }
  DesignFault("o controle " + Str(entry.name) + " não pode ser criado pela tela");
}

void BuildWindow(TfrmPlanejEquip& form) {
  const WindowSpec& w = Window();
  form.SetName(Str(w.name));
  form.SetCaption(Str(w.caption));
  form.SetFormStyle(TFormStyle::fsMDIChild);
  form.SetBounds(w.left, w.top, w.width, w.height);
  DesignComponent<TLabel>(form, "lblCodTela").SetCaption(Str(w.screen_code));
}

void BuildPages(TfrmPlanejEquip& form) {
  auto& pages = DesignComponent<TPageControl>(form, "pgcPadrao");
  std::vector<TTabSheet*> sheets;
  for (const PageSpec& entry : Pages()) {
    TTabSheet* sheet = nullptr;
    if (entry.inherited) {
      sheet = &DesignComponent<TTabSheet>(form, entry.name);
    } else {
      sheet = new framework::TTabSheet(&form);
      sheet->SetName(Str(entry.name));
      Keep(form, entry.member, *sheet);
    }
    sheet->SetCaption(Str(entry.caption));
    if (entry.image_index >= 0) sheet->SetImageIndex(entry.image_index);
    sheet->SetTabVisible(entry.tab_visible);
    sheets.push_back(sheet);
  }
  // Pages join at the end, so the design's order is made by joining them in turn.
  for (TTabSheet* sheet : sheets) sheet->SetPageControl(nullptr);
  for (TTabSheet* sheet : sheets) sheet->SetPageControl(&pages);
  pages.SetActivePage(sheets.front());
}

void BuildControls(TfrmPlanejEquip& form) {
  for (const ControlSpec& entry : Controls()) {
    TControl* c = nullptr;
    if (entry.inherited) {
      c = &DesignComponent<TControl>(form, entry.name);
    } else {
      c = NewControl(form, entry);
      c->SetName(Str(entry.name));
      Keep(form, entry.member, *c);
      auto& parent = entry.parent == Window().name
                         ? static_cast<TWinControl&>(form)
                         : DesignComponent<TWinControl>(form, entry.parent);
      c->SetParent(&parent);
      if (entry.align != Align::None) c->SetAlign(AlignOf(entry.align));
      c->SetColor(ColourOf(entry.colour, c->Color()));
      if (entry.bold) {
        c->Font().Name = Str(kLabelFont);
        c->Font().Size = kLabelFontSize;
        c->Font().Style.Bold = true;
      }
    }
    ApplyBounds(*c, entry);
    if (!entry.text.empty()) {
      if (entry.kind == ControlKind::SearchButton) {
        c->SetHint(Str(entry.text));
      } else {
        c->SetCaption(Str(entry.text));
      }
    }
    if (!entry.enabled) c->SetEnabled(false);
    if (auto* win = dynamic_cast<TWinControl*>(c); win && entry.tab_order >= 0) {
      win->SetTabOrder(entry.tab_order);
    }
  }

  const SpinSpec& spin = YearSpin();
  auto& year = DesignComponent<TSpinEdit>(form, spin.name);
  year.SetMinValue(spin.min_value);
  year.SetMaxValue(spin.max_value);
  year.SetIncrement(spin.increment);
  year.SetValue(spin.value);

  const ComboSpec& combo = MonthCombo();
  auto& month = DesignComponent<TComboBox>(form, combo.name);
  month.Items().assign(combo.items.begin(), combo.items.end());
  month.SetItemIndex(-1);
}

void BuildMenus(TfrmPlanejEquip& form) {
  int position = 0;
  for (const MenuItemSpec& entry : MenuItems()) {
    auto& parent = DesignComponent<TMenuItem>(form, entry.parent);
    auto* item = new framework::TMenuItem(&form);
    item->SetName(Str(entry.name));
    Keep(form, entry.member, *item);
    item->SetCaption(Str(entry.caption));
    item->SetChecked(entry.checked);
    parent.Insert(position++, item);
  }
  for (std::string_view name : DisabledCommands()) {
    TComponent& c = DesignComponent<TComponent>(form, name);
    if (auto* item = dynamic_cast<TMenuItem*>(&c)) {
      item->SetEnabled(false);
    } else {
      DesignComponent<TControl>(form, name).SetEnabled(false);
    }
  }
}

void BuildCommands(TfrmPlanejEquip& form) {
  for (const CommandSpec& entry : Commands()) {
    const auto command = form.AddCommand(Str(entry.button), Str(entry.item), Str(entry.caption),
                                         entry.shortcut, entry.shares_shortcut);
    Keep(form, entry.button_member, *command.button);
    Keep(form, entry.item_member, *command.item);
  }
}

void BuildDataSets(TfrmPlanejEquip& form) {
  for (const DataSetSpec& entry : ClientDataSets()) {
    auto* cds = new TClientDataSet(&form);
    cds->SetName(Str(entry.name));
    Keep(form, entry.member, *cds);
  }
}

// A component of the host's data module named "module.component" in the design.
template <class T>
T& DataModuleComponent(std::string_view qualified) {
  const size_t dot = qualified.find('.');
  if (dot == std::string_view::npos || qualified.substr(0, dot) != "dtmDBGeral") {
    DesignFault("componente de conexão desconhecido " + Str(qualified));
  }
  if (!framework::dtmDBGeral) {
    DesignFault("o módulo de dados dtmDBGeral do host deve existir antes da tela");
  }
  return DesignComponent<T>(*framework::dtmDBGeral, qualified.substr(dot + 1));
}

template <class E>
E EnumSetting(std::string_view text, std::initializer_list<std::pair<std::string_view, E>> values) {
  for (const auto& [name, value] : values) {
    if (name == text) return value;
  }
  DesignFault("valor de configuração de consulta desconhecido " + Str(text));
}

void ApplyQuerySettings(framework::TADOIBQuery& q, const QuerySettings& s) {
  using namespace framework;
  q.SetADOConnection(&DataModuleComponent<TADOConnection>(s.ado_connection));
  q.SetDataBase(&DataModuleComponent<TDatabase>(s.database));
  q.SetTransaction(&DataModuleComponent<TTransaction>(s.transaction));
  TADOIBQuerySettings& t = q.Settings();
  t.ADOCursorLocation = EnumSetting<TCursorLocation>(
      s.cursor_location, {{"clUseClient", TCursorLocation::clUseClient},
                          {"clUseServer", TCursorLocation::clUseServer}});
  t.ADOCursorType = EnumSetting<TCursorType>(
      s.cursor_type, {{"ctKeyset", TCursorType::ctKeyset}, {"ctStatic", TCursorType::ctStatic}});
  t.ADOLockType =
      EnumSetting<TADOLockType>(s.lock_type, {{"ltReadOnly", TADOLockType::ltReadOnly}});
  t.ADOCacheSize = s.cache_size;
  t.ADOMaxRecords = s.max_records;
  t.ParamCheck = s.param_check;
  t.AutoCalcFields = s.auto_calc_fields;
  t.CachedUpdates = s.cached_updates;
  t.ADOPrepared = s.prepared;
  t.ADOFiltered = s.filtered;
  t.ADOEnableBCD = s.enable_bcd;
  t.ADOMarshalOptions = EnumSetting<TMarshalOption>(
      s.marshal_options, {{"moMarshalAll", TMarshalOption::moMarshalAll},
                          {"moMarshalModifiedOnly", TMarshalOption::moMarshalModifiedOnly}});
  t.ObjectView = s.object_view;
}

void BuildQueries(TfrmPlanejEquip& form) {
  for (const QuerySpec& entry : Queries()) {
    auto* q = new framework::TADOIBQuery(&form);
    q->SetName(Str(entry.name));
    Keep(form, entry.member, *q);
    ApplyQuerySettings(*q, QueryDefaults());
    q->SetSQL(std::vector<std::string>(entry.sql.begin(), entry.sql.end()));
    // The parameters come from the SQL's markers; the table names the ones the code
    // uses, so a slip in either shows here.
    if (q->Params().Count() != static_cast<int>(entry.params.size())) {
      DesignFault("os parâmetros de " + Str(entry.name) + " não são os do desenho");
    }
    for (const ParamSpec& p : entry.params) {
      if (!q->Params().FindParam(p.name)) {
        DesignFault("a consulta " + Str(entry.name) + " não tem o parâmetro " + Str(p.name));
      }
    }
  }
}

TField* NewField(TfrmPlanejEquip& form, const FieldSpec& entry, bool query_field) {
  if (query_field) return new framework::TADOIBStringField(&form);
  switch (entry.type) {
    case FieldType::String:
      return new TStringField(&form);
    case FieldType::Float:
      return new TFloatField(&form);
    case FieldType::DateTime:
      return new TDateTimeField(&form);
    case FieldType::Integer:
      return new TIntegerField(&form);
  }
  DesignFault("tipo de campo desconhecido em " + Str(entry.name));
}

void BuildFields(TfrmPlanejEquip& form) {
  for (const FieldSpec& entry : Fields()) {
    TComponent& holder = DesignComponent<TComponent>(form, entry.dataset);
    auto* query = dynamic_cast<framework::TADOIBQuery*>(&holder);
    TDataSet& dataset = query ? *query->Query() : DesignComponent<TDataSet>(form, entry.dataset);
    TField* field = NewField(form, entry, query != nullptr);
    field->SetName(Str(entry.name));
    Keep(form, entry.member, *field);
    field->SetFieldName(Str(entry.column));
    if (entry.type == FieldType::String) field->SetSize(entry.size);
    if (!entry.label.empty()) field->SetDisplayLabel(Str(entry.label));
    field->SetVisible(entry.visible);
    field->SetCalculated(entry.derived);
    field->SetDataSet(&dataset);
  }
}

void BuildDataSources(TfrmPlanejEquip& form) {
  for (const DataSourceSpec& entry : DataSources()) {
    auto* source = new TDataSource(&form);
    source->SetName(Str(entry.name));
    Keep(form, entry.member, *source);
    if (entry.query) {
      source->SetDataSet(DesignComponent<framework::TADOIBQuery>(form, entry.dataset).Query());
    } else {
      source->SetDataSet(&DesignComponent<TDataSet>(form, entry.dataset));
    }
  }
  for (const QuerySpec& entry : Queries()) {
    if (entry.data_source.empty()) continue;
    DesignComponent<framework::TADOIBQuery>(form, entry.name)
        .SetDataSource(&DesignComponent<TDataSource>(form, entry.data_source));
  }
  const SearchButtonSpec& search = TeamSearch();
  auto& button = DesignComponent<framework::TBtnPesquisa>(form, search.name);
  button.SetAssociate(&DesignComponent<TEdit>(form, search.associate));
  button.SetDataSource(&DesignComponent<TDataSource>(form, search.data_source));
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

void BuildGrids(TfrmPlanejEquip& form) {
  for (const GridSpec& entry : Grids()) {
    auto& grid = DesignComponent<TDBGrid>(form, entry.name);
    grid.SetDataSource(&DesignComponent<TDataSource>(form, entry.data_source));
    if (entry.colour != Colour::Default) grid.SetColor(ColourOf(entry.colour, grid.Color()));
    if (entry.apply_options) grid.SetOptions(OptionsOf(entry.options));
    grid.Columns().Clear();
  }
  for (const ColumnSpec& entry : Columns()) {
    TColumn& column = DesignComponent<TDBGrid>(form, entry.grid).Columns().Add();
    column.SetFieldName(Str(entry.field));
    if (!entry.title.empty()) column.SetTitleCaption(Str(entry.title));
    if (entry.width > 0) column.SetWidth(entry.width);
  }
}

void BuildCharts(TfrmPlanejEquip& form) {
  for (const ChartSpec& entry : Charts()) {
    auto& chart = DesignComponent<TDBChart>(form, entry.name);
    chart.SetHoursAxis(entry.hours);
    chart.SetCategoryField(Str(entry.category_field));
    std::vector<std::string> values;
    for (std::string_view v : entry.value_fields) values.emplace_back(v);
    chart.SetValueFields(std::move(values));
    chart.SetDataSource(&DesignComponent<TDataSource>(form, entry.data_source));
  }
}

void BuildConnection(TfrmPlanejEquip& form) {
  const ConnectionSpec& entry = Connection();
  auto* net = new framework::TNetConnection(&form);
  net->SetName(Str(entry.name));
  Keep(form, entry.member, *net);
  net->SetServerName(Str(entry.server_name));
  net->SetThrowException(entry.throw_exception);
}

void BuildMessages(TfrmPlanejEquip& form) {
  std::vector<std::string> entries;
  for (std::string_view entry : Messages()) entries.emplace_back(entry);
  DesignComponent<framework::TMessages>(form, "msgPadrao").SetMessages(std::move(entries));
}

// The event property `event` of `c` with the handler's signature, or null.
Event<TObject&>* NotifyEvent(TComponent& c, std::string_view event) {
  if (event == "OnActivate") {
    if (auto* f = dynamic_cast<TCustomForm*>(&c)) return &f->OnActivate;
  }
  if (event == "OnEnter" || event == "OnExit") {
    if (auto* w = dynamic_cast<TWinControl*>(&c))
      return event == "OnEnter" ? &w->OnEnter : &w->OnExit;
  }
  if (event == "OnChange") {
    if (auto* e = dynamic_cast<TCustomEdit*>(&c)) return &e->OnChange;
    if (auto* b = dynamic_cast<TComboBox*>(&c)) return &b->OnChange;
    if (auto* p = dynamic_cast<TPageControl*>(&c)) return &p->OnChange;
  }
  if (event == "OnClick") {
    if (auto* m = dynamic_cast<TMenuItem*>(&c)) return &m->OnClick;
    if (auto* k = dynamic_cast<TControl*>(&c)) return &k->OnClick;
  }
  if (auto* g = dynamic_cast<TDBGrid*>(&c)) {
    if (event == "OnColEnter") return &g->OnColEnter;
    if (event == "OnColExit") return &g->OnColExit;
    if (event == "OnEditButtonClick") return &g->OnEditButtonClick;
  }
  if (event == "OnAfterPesq") {
    if (auto* b = dynamic_cast<framework::TBtnPesquisa*>(&c)) return &b->OnAfterPesq;
  }
  return nullptr;
}

Event<TObject*>* ConnectEvent(TComponent& c, std::string_view event) {
  auto* net = dynamic_cast<TSocketConnection*>(&c);
  return net && event == "BeforeConnect" ? &net->BeforeConnect : nullptr;
}

Event<TObject&, uint16_t&, TShiftState>* KeyDownEvent(TComponent& c, std::string_view event) {
  auto* w = dynamic_cast<TWinControl*>(&c);
  return w && event == "OnKeyDown" ? &w->OnKeyDown : nullptr;
}

Event<TObject&, char32_t&>* KeyPressEvent(TComponent& c, std::string_view event) {
  auto* w = dynamic_cast<TWinControl*>(&c);
  return w && event == "OnKeyPress" ? &w->OnKeyPress : nullptr;
}

// The events that ask (a handler may say no): the search button's, the form's close and
// the grid's delete.
Event<TObject&, bool&>* SearchEvent(TComponent& c, std::string_view event) {
  if (event == "OnDeleteQuery") {
    auto* g = dynamic_cast<TDBGrid*>(&c);
    return g ? &g->OnDeleteQuery : nullptr;
  }
  if (event == "OnCloseQuery") {
    auto* f = dynamic_cast<TCustomForm*>(&c);
    return f ? &f->OnCloseQuery : nullptr;
  }
  auto* b = dynamic_cast<framework::TBtnPesquisa*>(&c);
  return b && event == "OnBeforePesq" ? &b->OnBeforePesq : nullptr;
}

Event<TDataSet&>* DataSetEvent(TComponent& c, std::string_view event) {
  auto* d = dynamic_cast<TDataSet*>(&c);
  if (!d) return nullptr;
  if (event == "BeforeInsert") return &d->BeforeInsert;
  if (event == "BeforeEdit") return &d->BeforeEdit;
  if (event == "BeforePost") return &d->BeforePost;
  if (event == "AfterPost") return &d->AfterPost;
  if (event == "BeforeDelete") return &d->BeforeDelete;
  if (event == "AfterDelete") return &d->AfterDelete;
  if (event == "AfterScroll") return &d->AfterScroll;
  return nullptr;
}

Event<TField&, std::string&, bool>* GetTextEvent(TComponent& c, std::string_view event) {
  auto* f = dynamic_cast<TField*>(&c);
  return f && event == "OnGetText" ? &f->OnGetText : nullptr;
}

Event<TField&, Variant&>* CalcEvent(TComponent& c, std::string_view event) {
  auto* f = dynamic_cast<TField*>(&c);
  return f && event == "OnCalcValue" ? &f->OnCalcValue : nullptr;
}

Event<TObject&, TField*>* DataChangeEvent(TComponent& c, std::string_view event) {
  auto* d = dynamic_cast<TDataSource*>(&c);
  return d && event == "OnDataChange" ? &d->OnDataChange : nullptr;
}

Event<TObject&, const TRect&, int, TColumn&, TGridDrawState>* DrawEvent(TComponent& c,
                                                                        std::string_view event) {
  auto* g = dynamic_cast<TDBGrid*>(&c);
  return g && event == "OnDrawColumnCell" ? &g->OnDrawColumnCell : nullptr;
}

template <class Ev, class Method>
void BindTo(Ev* event, TfrmPlanejEquip& form, Method method, const WiringSpec& row, bool bind) {
  if (!bind) {
    if (event) event->Clear();
    return;
  }
  if (!event) {
    DesignFault("o componente " +
                (row.component.empty() ? Str(Window().name) : Str(row.component)) +
                " não tem o evento " + Str(row.event) + " de " + Str(row.handler));
  }
  event->Bind(&form, method);
}

// Fields live in their datasets, owned by the form, so one search covers every row.
TComponent& WiredComponent(TfrmPlanejEquip& form, std::string_view name) {
  if (name.empty()) return form;
  return DesignComponent<TComponent>(form, name);
}

// Binds (or, with `bind` false, clears) every event of the wiring table that the
// standard form does not bind itself. Clearing never throws: a component already gone
// is skipped.
void Wire(TfrmPlanejEquip& form, bool bind) {
  for (const WiringSpec& row : Wiring()) {
    if (row.by_base) continue;
    TComponent* found = row.component.empty() ? &form : form.FindComponent(Str(row.component));
    if (!found && !bind) continue;
    TComponent& c = found ? *found : WiredComponent(form, row.component);
    std::visit(
        [&](auto method) {
          using M = decltype(method);
          if constexpr (std::is_same_v<M, std::monostate>) {
            DesignFault("o evento " + Str(row.event) + " de " + Str(row.component) +
                        " não tem método");
          } else if constexpr (std::is_same_v<M, NotifyHandler>) {
            BindTo(NotifyEvent(c, row.event), form, method, row, bind);
          } else if constexpr (std::is_same_v<M, ConnectHandler>) {
            BindTo(ConnectEvent(c, row.event), form, method, row, bind);
          } else if constexpr (std::is_same_v<M, KeyDownHandler>) {
            BindTo(KeyDownEvent(c, row.event), form, method, row, bind);
          } else if constexpr (std::is_same_v<M, KeyPressHandler>) {
            BindTo(KeyPressEvent(c, row.event), form, method, row, bind);
          } else if constexpr (std::is_same_v<M, SearchHandler>) {
            BindTo(SearchEvent(c, row.event), form, method, row, bind);
          } else if constexpr (std::is_same_v<M, DataSetHandler>) {
            BindTo(DataSetEvent(c, row.event), form, method, row, bind);
          } else if constexpr (std::is_same_v<M, GetTextHandler>) {
            BindTo(GetTextEvent(c, row.event), form, method, row, bind);
          } else if constexpr (std::is_same_v<M, CalcHandler>) {
            BindTo(CalcEvent(c, row.event), form, method, row, bind);
          } else if constexpr (std::is_same_v<M, DataChangeHandler>) {
            BindTo(DataChangeEvent(c, row.event), form, method, row, bind);
          } else {
            static_assert(std::is_same_v<M, DrawCellHandler>);
            BindTo(DrawEvent(c, row.event), form, method, row, bind);
          }
        },
        row.method);
  }
}

}  // namespace

void BuildDesign(TfrmPlanejEquip& form) {
  BuildWindow(form);
  BuildPages(form);
  BuildControls(form);
  BuildMenus(form);
  BuildCommands(form);
  BuildDataSets(form);
  BuildQueries(form);
  BuildFields(form);
  BuildDataSources(form);
  BuildGrids(form);
  BuildCharts(form);
  BuildConnection(form);
  BuildMessages(form);
  Wire(form, true);
}

void UnwireDesign(TfrmPlanejEquip& form) noexcept { Wire(form, false); }

}  // namespace screen
