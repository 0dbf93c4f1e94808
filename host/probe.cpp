/*
 * Reads components of the screen back as text, so that a scenario can compare them with the words
 * it expects. A caller first resolves a name with FindNamed, then passes the component to
 * DataSetOf or ControlProperty, which find out by dynamic_cast what the component can answer. The
 * remaining functions put states, styles, selections and dataset names into fixed words. No state
 * is kept between calls.
 */
#include "host/probe.h"

#include "framework/mko/adoibquery.h"
#include "platform/net/socket_connection.h"
#include "platform/ui/combobox.h"
#include "platform/ui/control.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/edit.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"
#include "platform/ui/speedbutton.h"
#include "platform/ui/spinedit.h"

namespace host {

// The root's own name is compared before the search, so the form itself can be addressed like one
// of its components. The const_cast gives the root back as writable, as the search result already
// is.
platform::TComponent& FindNamed(const platform::TComponent& root, std::string_view name) {
  const std::string wanted(name);
  if (root.Name() == wanted) return const_cast<platform::TComponent&>(root);
  if (platform::TComponent* c = root.FindComponent(wanted)) return *c;
  throw ProbeError("the screen has no component " + wanted);
}

// A real dataset is returned as it is; a query component is no dataset itself, so its inner one is
// handed out. Callers must test for null.
platform::TDataSet* DataSetOf(platform::TComponent& component) {
  if (auto* ds = dynamic_cast<platform::TDataSet*>(&component)) return ds;
  if (auto* q = dynamic_cast<framework::TADOIBQuery*>(&component)) return q->Query();
  return nullptr;
}

namespace {

// The navigator's enabled buttons by name, in their order: "first prior next last
// insert delete edit post cancel" at most.
std::string EnabledButtons(const platform::TDBNavigator& navigator) {
  using B = platform::TNavigateBtn;
  // The order of this table is the order of the words in the result. With prior and post enabled
  // the text is "prior post", and with no button enabled it is empty.
  const std::pair<B, const char*> buttons[] = {
      {B::nbFirst, "first"}, {B::nbPrior, "prior"},   {B::nbNext, "next"},
      {B::nbLast, "last"},   {B::nbInsert, "insert"}, {B::nbDelete, "delete"},
      {B::nbEdit, "edit"},   {B::nbPost, "post"},     {B::nbCancel, "cancel"}};
  std::string text;
  for (const auto& [button, name] : buttons) {
    if (!navigator.ButtonEnabled(button)) continue;
    if (!text.empty()) text += ' ';
    text += name;
  }
  return text;
}

}  // namespace

// The property name picks the branch and the component's class picks the getter within it. A known
// property on the wrong kind of component leaves the chain and ends in the last throw, while an
// unknown name throws in the final else with the list of names.
std::string ControlProperty(platform::TComponent& component, std::string_view property) {
  auto* control = dynamic_cast<platform::TControl*>(&component);
  auto* item = dynamic_cast<platform::TMenuItem*>(&component);
  if (property == "Text") {
    if (auto* e = dynamic_cast<platform::TCustomEdit*>(&component)) return e->Text();
    if (auto* c = dynamic_cast<platform::TComboBox*>(&component)) return c->Text();
  } else if (property == "Enabled") {
    if (control) return BoolText(control->Enabled());
    if (item) return BoolText(item->Enabled());
  } else if (property == "Visible") {
    if (control) return BoolText(control->Visible());
    if (item) return BoolText(item->Visible());
  } else if (property == "Checked") {
    // Only a menu item answers here, so Checked of a control raises the error at the end.
    if (item) return BoolText(item->Checked());
  } else if (property == "Caption") {
    if (control) return control->Caption();
    if (item) return item->Caption();
  } else if (property == "ItemIndex") {
    if (auto* c = dynamic_cast<platform::TComboBox*>(&component)) {
      return std::to_string(c->ItemIndex());
    }
  } else if (property == "Value") {
    if (auto* s = dynamic_cast<platform::TSpinEdit*>(&component)) return std::to_string(s->Value());
  } else if (property == "Connected") {
    if (auto* n = dynamic_cast<platform::TSocketConnection*>(&component)) {
      return BoolText(n->Connected());
    }
  } else if (property == "Buttons") {
    if (auto* n = dynamic_cast<platform::TDBNavigator*>(&component)) return EnabledButtons(*n);
  } else if (property == "ShortCut") {
    if (item) return platform::ShortCutText(item->ShortCut());
    if (auto* b = dynamic_cast<platform::TSpeedButton*>(&component)) {
      return platform::ShortCutText(b->ShortCut());
    }
  } else if (property == "WindowState") {
    if (auto* f = dynamic_cast<platform::TCustomForm*>(&component)) {
      // Without a default case, a state outside these three leaves the switch and is reported as a
      // missing property.
      switch (f->WindowState()) {
        case platform::TWindowState::wsMinimized:
          return "minimized";
        case platform::TWindowState::wsMaximized:
          return "maximized";
        case platform::TWindowState::wsNormal:
          return "normal";
      }
    }
  } else {
    throw ProbeError("unknown property " + std::string(property) +
                     " (Text, Enabled, Checked, Visible, ItemIndex, Value, Caption, Connected, "
                     "WindowState, Buttons, ShortCut)");
  }
  throw ProbeError(component.Name() + " has no property " + std::string(property));
}

std::string StateName(platform::TDataSetState state) {
  switch (state) {
    case platform::dsInactive:
      return "inactive";
    case platform::dsBrowse:
      return "browse";
    case platform::dsEdit:
      return "edit";
    case platform::dsInsert:
      return "insert";
  }
  // Other dataset states get a word of their own here instead of an exception.
  return "unknown";
}

std::string ButtonStyleName(platform::TColumnButtonStyle style) {
  return style == platform::TColumnButtonStyle::cbsEllipsis ? "ellipsis" : "none";
}

std::string SelectedText(const platform::TDBGrid& grid) {
  std::string text;
  for (int row : grid.SelectedRows()) text += (text.empty() ? "" : ", ") + std::to_string(row);
  return text.empty() ? "none" : text;
}

std::string DataSetName(const platform::TDataSet* dataset) {
  if (!dataset) return "none";
  // A null dataset reads "none", but an existing one with neither a name nor a named owner reads
  // "(unnamed)", so the two stay apart in a report.
  if (!dataset->Name().empty()) return dataset->Name();
  if (dataset->Owner() && !dataset->Owner()->Name().empty()) return dataset->Owner()->Name();
  return "(unnamed)";
}

}  // namespace host
