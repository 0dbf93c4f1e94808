// Invariants of the design tables that the built screen relies on; the values
// themselves are checked on the built screen (screen_model_test.cpp).
#include "screen/design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/mko/adoibquery.h"
#include "framework/mko/btnpesquisa.h"
#include "framework/mko/netconnection.h"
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
#include "screen/wiring.h"
#include "tests/screen/screen_fixture.h"

namespace screen::design {
namespace {

using platform::FieldType;

// Every row of the tables that creates or adjusts a component.
struct ComponentRow {
  std::string_view name;
  bool inherited;
  // The slot of Components that the row fills, as a pointer to member; std::monostate when it
  // fills none.
  Member member;
};

// Flattens the tables into one list. Only controls and pages carry an inherited flag; rows of the
// other tables count as the screen's own. A new table that fills members must be added here, or
// the member count below no longer matches.
std::vector<ComponentRow> ComponentRows() {
  std::vector<ComponentRow> rows;
  for (const ControlSpec& c : Controls()) rows.push_back({c.name, c.inherited, c.member});
  for (const PageSpec& p : Pages()) rows.push_back({p.name, p.inherited, p.member});
  for (const MenuItemSpec& m : MenuItems()) rows.push_back({m.name, false, m.member});
  for (const DataSetSpec& d : ClientDataSets()) rows.push_back({d.name, false, d.member});
  for (const FieldSpec& f : Fields()) rows.push_back({f.name, false, f.member});
  for (const DataSourceSpec& d : DataSources()) rows.push_back({d.name, false, d.member});
  for (const QuerySpec& q : Queries()) rows.push_back({q.name, false, q.member});
  rows.push_back({Connection().name, false, Connection().member});
  return rows;
}

// Components holds nothing but component pointers, so its size counts its members.
static_assert(std::is_standard_layout_v<Components>);
// Holds only while each member is a plain pointer; a member of another size would make the
// division give a wrong count.
constexpr size_t kMemberCount = sizeof(Components) / sizeof(void*);

TEST(ScreenDesignComponents, EveryMemberIsFilledByExactlyOneOwnRow) {
  std::vector<Member> members;
  std::set<std::string_view> names;
  for (const ComponentRow& row : ComponentRows()) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_TRUE(names.insert(row.name).second) << "component made twice";
    const bool has_member = !std::holds_alternative<std::monostate>(row.member);
    // Inherited components are the standard form's members, not the screen's.
    EXPECT_EQ(has_member, !row.inherited);
    if (!has_member) continue;
    if (std::find(members.begin(), members.end(), row.member) != members.end()) {
      ADD_FAILURE() << "member set twice";
      continue;
    }
    members.push_back(row.member);
  }
  // The screen's own commands fill a button's and a menu item's member each.
  for (const CommandSpec& c : Commands()) {
    SCOPED_TRACE(std::string(c.button));
    const std::pair<std::string_view, Member> made[] = {{c.button, c.button_member},
                                                        {c.item, c.item_member}};
    for (const auto& [name, member] : made) {
      EXPECT_TRUE(names.insert(name).second) << "component made twice";
      EXPECT_EQ(std::find(members.begin(), members.end(), member), members.end())
          << "member set twice";
      members.push_back(member);
    }
  }
  // A member no row fills would stay null in the built screen.
  EXPECT_EQ(members.size(), kMemberCount);
}

using ScreenDesignBuilt = screentest::ScreenHost;

TEST_F(ScreenDesignBuilt, EveryMemberIsTheComponentOfItsRowsName) {
  TfrmPlanejEquip& form = Create();
  const Components& members = form;
  for (const ComponentRow& row : ComponentRows()) {
    std::visit(
        [&](auto slot) {
          // The lambda is instantiated for each alternative of the variant, and members.*slot
          // would not compile for std::monostate. Rows without a slot are passed over here.
          if constexpr (!std::is_same_v<decltype(slot), std::monostate>) {
            platform::TComponent* member = members.*slot;
            // A failed ASSERT returns from the lambda only, so the null pointer is not used below
            // and the loop still goes on to the next row.
            ASSERT_NE(member, nullptr) << row.name;
            EXPECT_EQ(member, form.FindComponent(std::string(row.name))) << row.name;
            EXPECT_EQ(member->Owner(), &form) << row.name;
          }
        },
        row.member);
  }
}

TEST(ScreenDesignMessages, MonthNamesOfTheSelectorMatchTheMessageTable) {
  // Part of the period logic converts between the two; they must agree text for text.
  ASSERT_EQ(MonthCombo().items.size(), 12u);
  // Message entries 1 to 12 pair with selector items 0 to 11: m = 0 compares Messages()[1] with
  // the first item. Only the text after the first bar counts; without a bar, find gives npos, npos
  // + 1 wraps to 0 and the whole entry is compared.
  for (size_t m = 0; m < 12; ++m) {
    const std::string_view entry = Messages()[m + 1];
    EXPECT_EQ(entry.substr(entry.find('|') + 1), MonthCombo().items[m]) << m + 1;
  }
}

TEST(ScreenDesignWiring, EveryHandlerAppearsOnceOnItsComponentAndEvent) {
  const std::set<std::string> by_base = {"FormCreate", "dtsPadraoStateChange", "sbtExcluirClick",
                                         "sbtVerificarClick"};
  std::set<std::string> seen_handlers;
  std::set<std::pair<std::string, std::string>> seen_events;
  // A command's menu item runs its button's handler, bound after the button's.
  std::map<std::string, std::string> button_of_item;
  for (const CommandSpec& c : Commands()) button_of_item[std::string(c.item)] = c.button;
  for (const WiringSpec& w : Wiring()) {
    SCOPED_TRACE(std::string(w.handler));
    const auto item = button_of_item.find(std::string(w.component));
    const bool command_item = item != button_of_item.end() && w.event == "OnClick";
    EXPECT_EQ(seen_handlers.emplace(w.handler).second, !command_item) << "handler bound twice";
    EXPECT_TRUE(seen_events.emplace(w.component, w.event).second) << "event bound twice";
    EXPECT_EQ(w.by_base, by_base.count(std::string(w.handler)) == 1);
    // Handlers are named after their component (the screen's own are Form...).
    const std::string prefix = w.component.empty() ? "Form"
                               : command_item      ? item->second
                                                   : std::string(w.component);
    EXPECT_EQ(std::string(w.handler).rfind(prefix, 0), 0u);
  }
  EXPECT_EQ(Wiring().size(), 55u + 2 * Commands().size());
}

TEST(ScreenDesignFields, TheScratchCopyHasThePlanFieldsInOrder) {
  std::vector<const FieldSpec*> plan, aux;
  for (const FieldSpec& f : Fields()) {
    // Rows of other datasets may stand in between; only the order within each dataset is compared.
    if (f.dataset == "cdsPlanOper") plan.push_back(&f);
    if (f.dataset == "cdsAuxPlanOper") aux.push_back(&f);
  }
  ASSERT_EQ(aux.size(), plan.size());
  for (size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(aux[i]->column, plan[i]->column);
    EXPECT_EQ(aux[i]->type, plan[i]->type);
    EXPECT_EQ(aux[i]->size, plan[i]->size);
    EXPECT_EQ(aux[i]->label, plan[i]->label);
    // Component names are the dataset's name followed by the column, so a column CDPROCESSO needs
    // cdsAuxPlanOperCDPROCESSO.
    EXPECT_EQ(aux[i]->name, "cdsAuxPlanOper" + std::string(plan[i]->column));
  }
}

TEST(ScreenDesignControls, FilterPanelLimitsAndTabOrder) {
  std::map<std::string_view, const ControlSpec*> by_name;
  for (const ControlSpec& c : Controls()) by_name[c.name] = &c;
  EXPECT_EQ(by_name.at("edtCdEquip")->max_length, 10);
  EXPECT_EQ(by_name.at("edtCdEquip")->tab_order, 0);
  EXPECT_EQ(by_name.at("edtNmEquip")->tab_order, 2);
  EXPECT_FALSE(by_name.at("edtNmEquip")->enabled);
  EXPECT_EQ(by_name.at("cbbMes")->tab_order, 3);
  EXPECT_EQ(by_name.at("speAno")->tab_order, 4);
  EXPECT_EQ(YearSpin().min_value, 2008);
  EXPECT_EQ(YearSpin().max_value, 2030);
  EXPECT_EQ(YearSpin().value, 2008);
  EXPECT_EQ(YearSpin().increment, 1);
  // Parents come before their children, so the builder can create them in order.
  // The window, the own page and the standard form's team plan panel exist before.
  std::set<std::string_view> created = {"frmPlanejEquip", "tshPlanOper", "panDbgPadrao"};
  for (const ControlSpec& c : Controls()) {
    if (!c.inherited) {
      EXPECT_TRUE(created.count(c.parent)) << c.name;
    }
    created.insert(c.name);
  }
}

}  // namespace
}  // namespace screen::design
