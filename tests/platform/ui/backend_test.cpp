#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/ui/application.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/edit.h"
#include "platform/ui/headless.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"

namespace platform::test {
namespace {

// A back end that remembers which visible properties it was told about, as a
// widget back end mirrors them.
class MirrorBackend : public HeadlessBackend {
 public:
  void PropertyChanged(TComponent& c, std::string_view property) override {
    seen.insert({c.Name(), std::string(property)});
  }
  void FormShown(TCustomForm& form) override { shown.push_back(form.Name()); }
  std::set<std::pair<std::string, std::string>> seen;
  std::vector<std::string> shown;
};

TEST(Backend, EveryVisibleChangeReachesTheBackEnd) {
  MirrorBackend backend;
  HeadlessDialogs dialogs;
  TApplication app(backend, dialogs);
  TForm* form = nullptr;
  app.CreateForm(form);
  form->SetName("frm");
  auto* edt = new TEdit(form);
  edt->SetName("edt");
  edt->SetParent(form);
  auto* cbb = new TComboBox(form);
  cbb->SetName("cbb");
  cbb->SetParent(form);
  cbb->Items() = {"Janeiro", "Fevereiro"};
  auto* pgc = new TPageControl(form);
  pgc->SetName("pgc");
  pgc->SetParent(form);
  for (const char* n : {"tsh1", "tsh2"}) {
    auto* t = new TTabSheet(form);
    t->SetName(n);
    t->SetPageControl(pgc);
  }
  auto* grid = new TDBGrid(form);
  grid->SetName("grid");
  grid->SetParent(form);
  TColumn& col = grid->Columns().Add();
  auto* mnu = new TMenuItem(form);
  mnu->SetName("mnu");
  form->Show();
  EXPECT_EQ(backend.shown, (std::vector<std::string>{"frm"}));
  backend.seen.clear();

  edt->SetFocus();
  form->UserType("a");   // typed
  cbb->SetItemIndex(1);  // by program
  edt->SetEnabled(false);
  pgc->SetActivePageIndex(1);
  col.SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
  mnu->SetChecked(true);
  form->SetWindowState(TWindowState::wsMaximized);
  const std::pair<std::string, std::string> expected[] = {
      {"edt", "Text"},         {"cbb", "ItemIndex"},  {"cbb", "Text"},
      {"edt", "Enabled"},      {"pgc", "ActivePage"}, {"tsh2", "Visible"},
      {"grid", "ButtonStyle"}, {"mnu", "Checked"},    {"frm", "WindowState"},
  };
  for (const auto& e : expected) {
    EXPECT_TRUE(backend.seen.count(e)) << e.first << "." << e.second;
  }
}

}  // namespace
}  // namespace platform::test
