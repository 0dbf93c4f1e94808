/*
 * Finds an event property of a component by its name and returns a typed pointer to it. A constant
 * table pairs an event name with a small function, generated per property, that casts the
 * component to the declaring class and takes the property's address. The lookup walks this table
 * and stops at the first row where both the name and the class fit.
 */
#include "framework/frm/form_events.h"

#include "framework/mko/btnpesquisa.h"
#include "framework/mko/netconnection.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/edit.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"

namespace framework::form {
namespace {

using namespace platform;

// Extracts the class from a pointer-to-member type. For an inherited member the language gives the
// class that declares it, so the cast in Property accepts whatever derives from that class.
template <class P>
struct HolderOf;
template <class C, class E>
struct HolderOf<E C::*> {
  using type = C;
};

// The event property `P` of `c`, when `c` is of the class that declares it.
template <auto P>
AnyEvent Property(TComponent& c) {
  auto* holder = dynamic_cast<typename HolderOf<decltype(P)>::type*>(&c);
  if (!holder) return {};
  // The pointer's type selects the variant's alternative, so a property whose signature is missing
  // from EventSignatures does not compile here. The pointer leads into the component and is valid
  // only while that lives.
  return &(holder->*P);
}

struct EventRow {
  std::string_view name;
  AnyEvent (*find)(TComponent&);
};

// Every event a wiring row may name, by the class that declares it; a name on several
// classes is tried in table order (a menu item's click before a control's).
const EventRow kEvents[] = {
    {"OnActivate", Property<&TCustomForm::OnActivate>},
    {"OnCloseQuery", Property<&TCustomForm::OnCloseQuery>},
    {"OnEnter", Property<&TWinControl::OnEnter>},
    {"OnExit", Property<&TWinControl::OnExit>},
    {"OnKeyDown", Property<&TWinControl::OnKeyDown>},
    {"OnKeyPress", Property<&TWinControl::OnKeyPress>},
    {"OnChange", Property<&TCustomEdit::OnChange>},
    {"OnChange", Property<&TComboBox::OnChange>},
    {"OnChange", Property<&TPageControl::OnChange>},
    {"OnClick", Property<&TMenuItem::OnClick>},
    {"OnClick", Property<&TControl::OnClick>},
    {"OnColEnter", Property<&TDBGrid::OnColEnter>},
    {"OnColExit", Property<&TDBGrid::OnColExit>},
    {"OnEditButtonClick", Property<&TDBGrid::OnEditButtonClick>},
    {"OnDeleteQuery", Property<&TDBGrid::OnDeleteQuery>},
    {"OnDrawColumnCell", Property<&TDBGrid::OnDrawColumnCell>},
    {"OnBeforePesq", Property<&TBtnPesquisa::OnBeforePesq>},
    {"OnAfterPesq", Property<&TBtnPesquisa::OnAfterPesq>},
    {"BeforeConnect", Property<&TSocketConnection::BeforeConnect>},
    {"BeforeInsert", Property<&TDataSet::BeforeInsert>},
    {"BeforeEdit", Property<&TDataSet::BeforeEdit>},
    {"BeforePost", Property<&TDataSet::BeforePost>},
    {"AfterPost", Property<&TDataSet::AfterPost>},
    {"BeforeDelete", Property<&TDataSet::BeforeDelete>},
    {"AfterDelete", Property<&TDataSet::AfterDelete>},
    {"AfterScroll", Property<&TDataSet::AfterScroll>},
    {"OnGetText", Property<&TField::OnGetText>},
    {"OnCalcValue", Property<&TField::OnCalcValue>},
    {"OnDataChange", Property<&TDataSource::OnDataChange>},
};

}  // namespace

AnyEvent FindEvent(TComponent& c, std::string_view event) {
  for (const EventRow& row : kEvents) {
    if (row.name != event) continue;
    // A matching name on the wrong class gives monostate and the search goes on: for OnChange on a
    // TComboBox that is no TCustomEdit, the first OnChange row misses and the second answers.
    AnyEvent found = row.find(c);
    if (!std::holds_alternative<std::monostate>(found)) return found;
  }
  return {};
}

}  // namespace framework::form
