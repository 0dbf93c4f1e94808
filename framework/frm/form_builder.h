// Builds a form from its design tables (form_rows.h): creates the form's own components,
// owned by the form and named as in the tables, adjusts the ones inherited from the
// standard grid form, points the members of the screen's component set at the
// components their rows made, and binds every event of the wiring table that the
// standard form does not bind itself.
//
// A screen declares its component set as a struct of component pointers (`Components`)
// and derives its form from both TfrmPadraoGrid and that struct:
//   struct Components { platform::TEdit* edtCodigo = nullptr; ... };
//   class TfrmX : public framework::TfrmPadraoGrid, public Components { ... };
//   framework::form::BuildForm(*this, Tables(), Wiring());   // in the constructor
//   framework::form::UnwireForm(*this, Wiring());            // in the destructor
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "framework/frm/form_events.h"
#include "framework/frm/form_rows.h"
#include "framework/frm/frmpadrgrid.h"
#include "framework/mko/adoibquery.h"
#include "framework/mko/btnpesquisa.h"
#include "framework/mko/netconnection.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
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
#include "platform/ui/speedbutton.h"
#include "platform/ui/spinedit.h"

namespace framework::form {

// Builds `tables` and `wiring` into `form`. Runs once per set of tables, from the form's
// constructor: the standard grid form's constructor builds its own tables into the empty
// form, a screen's constructor then builds the screen's tables on top of them. Throws
// platform::Exception naming the component, member or event when the tables refer to something the
// form does not have, give a member of another type than the component made for it, or wire an
// event the component does not have.
template <class Form, class Components>
void BuildForm(Form& form, const FormTables<Components>& tables,
               std::span<const WiringSpec<Form>> wiring);

// Clears every event `wiring` bound, so nothing reaches the form while its components
// are destroyed after it. A component already gone is skipped. Never throws.
template <class Form>
void UnwireForm(Form& form, std::span<const WiringSpec<Form>> wiring) noexcept;

// The steps that do not depend on the screen's types (form_builder.cpp).
namespace detail {

// Throws the design fault "Desenho da tela CODE: what".
[[noreturn]] void Fault(const WindowSpec& window, const std::string& what);
// The component `name` owned by `owner`; throws naming it when there is none.
platform::TComponent& Named(const platform::TComponent& owner, std::string_view name);
// The same as a T; throws naming it when it is of another type.
template <class T>
T& Named(const platform::TComponent& owner, std::string_view name) {
  T* typed = dynamic_cast<T*>(&Named(owner, name));
  if (!typed) {
    throw platform::Exception("O componente " + std::string(name) +
                              " da tela não é do tipo esperado");
  }
  return *typed;
}

void BuildWindow(TfrmPadraoGrid& form, const WindowSpec& window);
// A new component of `kind` owned by `owner`.
platform::TComponent* NewComponent(platform::TComponent& owner, ComponentKind kind);
// Puts `sheets` into pgcPadrao in their order and activates the first.
void ArrangePages(TfrmPadraoGrid& form, const std::vector<platform::TTabSheet*>& sheets);
// A new control of `kind` owned by `owner` with the kind's own settings (an edit's
// length limit, 0 for none; a panel's bevel; a scroll box's border; a toolbar button
// flat), or null for a value that is no kind.
platform::TControl* NewControl(platform::TComponent& owner, ControlKind kind, int max_length,
                               bool bevel, bool border);
// Sets an own control's parent (the window by its name, or a control), alignment,
// colour and, for `bold`, the bold label font.
void PlaceControl(TfrmPadraoGrid& form, const WindowSpec& window, platform::TControl& c,
                  std::string_view parent, Align align, Colour colour, bool bold);
// The settings every control row applies: the bounds it sets (others kept), the text
// when given (as the kind uses it: caption, hint or both), disabled, the tab order when
// given.
struct Adjustment {
  int left, top, width, height;
  std::string_view text;
  ControlKind kind;
  bool enabled;
  int tab_order;
};
void AdjustControl(platform::TControl& c, const Adjustment& a);
void BuildSpinsAndCombos(TfrmPadraoGrid& form, std::span<const SpinSpec> spins,
                         std::span<const ComboSpec> combos);
// The menu `name` of `form` that items are added to: an item, or a main menu's bar.
platform::TMenuItem& MenuParent(TfrmPadraoGrid& form, std::string_view name);
// Links the navigator or data text `control` to `data_source`.
void LinkDataControl(TfrmPadraoGrid& form, std::string_view control, std::string_view data_source);
void DisableCommands(TfrmPadraoGrid& form, std::span<const std::string_view> names);
// Gives `query` the shared settings; the connection components are the host data
// module's, which must exist.
void ApplyQuerySettings(TADOIBQuery& query, const QuerySettings& settings,
                        const WindowSpec& window);
// Checks the parameters `query` found in its SQL against `params`, name for name.
void CheckParams(TADOIBQuery& query, std::span<const ParamSpec> params, const WindowSpec& window);
// A new field of `type` owned by `owner` (a query's text field when `query_field`), or
// null for a type the builder does not make.
platform::TField* NewField(platform::TComponent& owner, platform::FieldType type, bool query_field);
void LinkSearchButtons(TfrmPadraoGrid& form, std::span<const SearchButtonSpec> searches);
void BuildGrids(TfrmPadraoGrid& form, std::span<const GridSpec> grids,
                std::span<const ColumnSpec> columns);
void BuildCharts(TfrmPadraoGrid& form, std::span<const ChartSpec> charts);
void BuildMessages(TfrmPadraoGrid& form, std::span<const std::string_view> messages);
// Clears the event `event` of the component `component` ("" the form), if both exist.
void ClearEvent(TfrmPadraoGrid& form, std::string_view component, std::string_view event) noexcept;

template <class S>
struct SlotTarget;
template <class C, class T>
struct SlotTarget<T * C::*> {
  using type = T;
};

// One build of one form: the tables that create components keep them in their members.
template <class Form, class C>
class Builder {
  static_assert(std::is_base_of_v<TfrmPadraoGrid, Form>,
                "a form built from tables derives from the standard grid form");
  static_assert(std::is_base_of_v<C, Form>, "a form derives from its component set");

 public:
  Builder(Form& form, const FormTables<C>& tables) : form_(form), t_(tables) {}

  void Build(std::span<const WiringSpec<Form>> wiring) {
    BuildWindow(form_, t_.window);
    for (const auto& row : t_.components)
      Adopt(row.name, row.member, NewComponent(form_, row.kind));
    const std::vector<platform::TTabSheet*> sheets = Pages();
    Controls();
    ArrangePages(form_, sheets);
    BuildSpinsAndCombos(form_, t_.spins, t_.combos);
    MenuItems();
    DisableCommands(form_, t_.disabled_commands);
    Commands();
    for (const auto& row : t_.datasets) Own<platform::TClientDataSet>(row.name, row.member);
    Queries();
    Fields();
    DataSources();
    BuildGrids(form_, t_.grids, t_.columns);
    BuildCharts(form_, t_.charts);
    Connections();
    BuildMessages(form_, t_.messages);
    for (const WiringSpec<Form>& row : wiring) Wire(row);
  }

 private:
  static std::string Str(std::string_view s) { return std::string(s); }

  // Points the member a row names at `c`, the component that row made. A member of
  // another type than the component is a design fault.
  void Keep(const Member<C>& member, platform::TComponent& c) {
    std::visit(
        [&](auto slot) {
          using S = decltype(slot);
          if constexpr (!std::is_same_v<S, std::monostate>) {
            using T = typename SlotTarget<S>::type;
            T* typed = dynamic_cast<T*>(&c);
            if (!typed) Fault(t_.window, "o membro " + c.Name() + " da tela é de outro tipo");
            static_cast<C&>(form_).*slot = typed;
          }
        },
        member);
  }

  // A component made by a row, owned by the form: named and kept.
  template <class T>
  T* Adopt(std::string_view name, const Member<C>& member, T* c) {
    c->SetName(Str(name));
    Keep(member, *c);
    return c;
  }
  template <class T>
  T* Own(std::string_view name, const Member<C>& member) {
    return Adopt(name, member, new T(&form_));
  }

  std::vector<platform::TTabSheet*> Pages() {
    std::vector<platform::TTabSheet*> sheets;
    for (const PageSpec<C>& row : t_.pages) {
      platform::TTabSheet* sheet =
          row.inherited ? &Named<platform::TTabSheet>(form_, row.name)
                        : Adopt<platform::TTabSheet>(row.name, row.member, new TTabSheet(&form_));
      sheet->SetCaption(Str(row.caption));
      if (row.image_index >= 0) sheet->SetImageIndex(row.image_index);
      sheet->SetTabVisible(row.tab_visible);
      sheets.push_back(sheet);
    }
    return sheets;
  }

  void Controls() {
    for (const ControlSpec<C>& row : t_.controls) {
      platform::TControl* c = nullptr;
      if (row.inherited) {
        c = &Named<platform::TControl>(form_, row.name);
      } else {
        c = NewControl(form_, row.kind, row.max_length, row.bevel, row.border);
        if (!c) Fault(t_.window, "o controle " + Str(row.name) + " não pode ser criado pela tela");
        Adopt(row.name, row.member, c);
        PlaceControl(form_, t_.window, *c, row.parent, row.align, row.colour, row.bold);
      }
      AdjustControl(*c, {row.left, row.top, row.width, row.height, row.text, row.kind, row.enabled,
                         row.tab_order});
    }
  }

  void MenuItems() {
    int position = 0;
    std::string_view last_parent;
    for (const MenuItemSpec<C>& row : t_.menu_items) {
      if (row.parent != last_parent) position = 0;
      last_parent = row.parent;
      platform::TMenuItem& parent = MenuParent(form_, row.parent);
      auto* item = Adopt<platform::TMenuItem>(row.name, row.member, new TMenuItem(&form_));
      item->SetCaption(Str(row.caption));
      item->SetChecked(row.checked);
      parent.Insert(position++, item);
    }
  }

  void Commands() {
    for (const CommandSpec<C>& row : t_.commands) {
      const auto command = form_.AddCommand(Str(row.button), Str(row.item), Str(row.caption),
                                            row.shortcut, row.shares_shortcut);
      Keep(row.button_member, *command.button);
      Keep(row.item_member, *command.item);
    }
  }

  void Queries() {
    for (const QuerySpec<C>& row : t_.queries) {
      auto* q = Own<TADOIBQuery>(row.name, row.member);
      ApplyQuerySettings(*q, t_.query_settings, t_.window);
      q->SetSQL(std::vector<std::string>(row.sql.begin(), row.sql.end()));
      CheckParams(*q, row.params, t_.window);
    }
  }

  void Fields() {
    for (const FieldSpec<C>& row : t_.fields) {
      auto* query = dynamic_cast<TADOIBQuery*>(&Named(form_, row.dataset));
      platform::TDataSet& dataset =
          query ? *query->Query() : Named<platform::TDataSet>(form_, row.dataset);
      platform::TField* field = NewField(form_, row.type, query != nullptr);
      if (!field) Fault(t_.window, "tipo de campo desconhecido em " + Str(row.name));
      Adopt(row.name, row.member, field);
      field->SetFieldName(Str(row.column));
      if (row.type == platform::FieldType::String) field->SetSize(row.size);
      if (!row.label.empty()) field->SetDisplayLabel(Str(row.label));
      field->SetVisible(row.visible);
      field->SetCalculated(row.derived);
      field->SetDataSet(&dataset);
    }
  }

  // The data sources, then what refers to them: queries, search buttons, data-aware
  // controls.
  void DataSources() {
    for (const DataSourceSpec<C>& row : t_.data_sources) {
      auto* source = Own<platform::TDataSource>(row.name, row.member);
      if (row.dataset.empty()) continue;
      source->SetDataSet(row.query ? Named<TADOIBQuery>(form_, row.dataset).Query()
                                   : &Named<platform::TDataSet>(form_, row.dataset));
    }
    for (const QuerySpec<C>& row : t_.queries) {
      if (row.data_source.empty()) continue;
      Named<TADOIBQuery>(form_, row.name)
          .SetDataSource(&Named<platform::TDataSource>(form_, row.data_source));
    }
    LinkSearchButtons(form_, t_.search_buttons);
    for (const auto& row : t_.controls) {
      if (!row.data_source.empty()) LinkDataControl(form_, row.name, row.data_source);
    }
  }

  void Connections() {
    for (const ConnectionSpec<C>& row : t_.connections) {
      auto* net = Own<TNetConnection>(row.name, row.member);
      net->SetServerName(Str(row.server_name));
      net->SetThrowException(row.throw_exception);
    }
  }

  // Binds a row's method to its event, unless the standard form binds it itself.
  void Wire(const WiringSpec<Form>& row) {
    if (row.by_base) return;
    platform::TComponent& c = row.component.empty() ? static_cast<platform::TComponent&>(form_)
                                                    : Named(form_, row.component);
    const AnyEvent found = FindEvent(c, row.event);
    std::visit(
        [&](auto method) {
          using M = decltype(method);
          if constexpr (std::is_same_v<M, std::monostate>) {
            Fault(t_.window,
                  "o evento " + Str(row.event) + " de " + Str(row.component) + " não tem método");
          } else {
            auto* const* event = std::get_if<typename EventFor<M>::type*>(&found);
            if (!event) {
              Fault(t_.window,
                    "o componente " +
                        (row.component.empty() ? Str(t_.window.name) : Str(row.component)) +
                        " não tem o evento " + Str(row.event) + " de " + Str(row.handler));
            }
            (*event)->Bind(&form_, method);
          }
        },
        row.method);
  }

  Form& form_;
  const FormTables<C>& t_;
};

}  // namespace detail

template <class Form, class Components>
void BuildForm(Form& form, const FormTables<Components>& tables,
               std::span<const WiringSpec<Form>> wiring) {
  detail::Builder<Form, Components>(form, tables).Build(wiring);
}

template <class Form>
void UnwireForm(Form& form, std::span<const WiringSpec<Form>> wiring) noexcept {
  for (const WiringSpec<Form>& row : wiring) {
    if (!row.by_base) detail::ClearEvent(form, row.component, row.event);
  }
}

}  // namespace framework::form
