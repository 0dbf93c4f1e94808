#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/ui/combobox.h"
#include "platform/ui/edit.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"
#include "platform/ui/panel.h"
#include "platform/ui/speedbutton.h"
#include "platform/ui/spinedit.h"
#include "tests/platform/ui/ui_fixture.h"

namespace platform::test {
namespace {

class ControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    other = Make<TEdit>("edtOther");
  }
  TEdit* other = nullptr;
};

// ------------------------------------------------------------------------------ keys

TEST_F(ControlsTest, KeyDownThenKeyPressThenOwnHandling) {
  auto* e = Make<TEdit>("edt");
  form->Show();
  e->SetFocus();
  std::vector<std::string> t;
  e->OnKeyDown.Bind(
      [&](TObject&, uint16_t& key, TShiftState) { t.push_back("down:" + std::to_string(key)); });
  e->OnKeyPress.Bind([&](TObject&, char32_t& ch) { t.push_back("press:" + std::to_string(ch)); });
  e->OnChange.Bind([&](TObject&) { t.push_back("change:" + e->Text()); });
  form->UserType("a");
  EXPECT_EQ(t, (std::vector<std::string>{"down:65", "press:97", "change:a"}));
}

struct FilterCase {
  const char* name;
  bool discard_in_key_down;  // else in key press
  const char* typed;
  uint16_t key;  // 0: type `typed`; else press this key
  const char* expected_text;
};

TEST_F(ControlsTest, KeyFiltersDiscardKeys) {
  const FilterCase cases[] = {
      {"key press discards letters", false, "abc", 0, "x"},
      {"key press discards backspace", false, "", VK_BACK, "x"},
      {"key down discards Delete", true, "", VK_DELETE, "x"},
  };
  auto* e = Make<TEdit>("edt");
  form->Show();
  for (const FilterCase& fc : cases) {
    SCOPED_TRACE(fc.name);
    e->SetText("x");
    e->SetFocus();
    e->SetSelection(0, 0);  // caret before the x, so Delete would remove it
    if (fc.discard_in_key_down) {
      e->OnKeyDown.Bind([](TObject&, uint16_t& key, TShiftState) {
        if (key == VK_DELETE) key = 0;
      });
      e->OnKeyPress.Clear();
    } else {
      e->OnKeyDown.Clear();
      e->OnKeyPress.Bind([](TObject&, char32_t& ch) { ch = 0; });
    }
    if (fc.key) {
      form->UserKey(fc.key);
    } else {
      form->UserType(fc.typed);
    }
    EXPECT_EQ(e->Text(), fc.expected_text);
  }
}

TEST_F(ControlsTest, TabIsNavigationEvenWhenKeyPressDiscardsEveryCharacter) {
  auto* cbb = Make<TComboBox>("cbbMes");
  cbb->OnKeyPress.Bind([](TObject&, char32_t& ch) { ch = 0; });
  form->Show();
  cbb->SetFocus();
  form->UserKey(VK_TAB);
  EXPECT_EQ(form->ActiveControl(), other);
}

// ----------------------------------------------------------------------------- edits

TEST_F(ControlsTest, EditMaxLengthCountsCharactersAndChangeFiresOnEveryChange) {
  auto* e = Make<TEdit>("edtCdEquip");
  e->SetMaxLength(5);
  std::vector<std::string> changes;
  e->OnChange.Bind([&](TObject&) { changes.push_back(e->Text()); });
  form->Show();
  e->UserFocus();
  form->UserType("Marçoxyz");
  EXPECT_EQ(e->Text(), "Março");
  form->UserKey(VK_BACK);
  e->SetText("abc");
  e->SetText("abc");               // same text: no event
  e->SetText("longer than five");  // a program is not limited
  EXPECT_EQ(changes, (std::vector<std::string>{"M", "Ma", "Mar", "Març", "Março", "Març", "abc",
                                               "longer than five"}));
}

TEST_F(ControlsTest, TabIntoAnEditSelectsItsTextAClickPutsTheCaretAtTheEnd) {
  auto* e = Make<TEdit>("edt");
  e->SetText("E01");
  form->Show();
  other->SetFocus();
  form->UserKey(VK_TAB);
  ASSERT_EQ(form->ActiveControl(), e);
  form->UserType("X");
  EXPECT_EQ(e->Text(), "X");
  other->SetFocus();
  e->UserFocus();
  form->UserType("Y");
  EXPECT_EQ(e->Text(), "XY");
}

// ------------------------------------------------------------------------- combo box

TEST_F(ControlsTest, ComboChoiceByListRunsChangeChoiceByProgramDoesNot) {
  auto* cbb = Make<TComboBox>("cbbMes");
  cbb->Items() = {"Janeiro", "Fevereiro", "Março"};
  int changes = 0;
  cbb->OnChange.Bind([&](TObject&) { ++changes; });
  form->Show();

  struct Step {
    const char* what;
    std::function<void()> act;
    int item_index;
    const char* text;
    int changes;
  };
  const Step steps[] = {
      {"program index", [&] { cbb->SetItemIndex(1); }, 1, "Fevereiro", 0},
      {"program text", [&] { cbb->SetText("Março"); }, 2, "Março", 0},
      {"program text not in list", [&] { cbb->SetText("Marco"); }, -1, "Marco", 0},
      {"user pick", [&] { cbb->UserPick("Janeiro"); }, 0, "Janeiro", 1},
      {"arrow down", [&] { form->UserKey(VK_DOWN); }, 1, "Fevereiro", 2},
      {"arrow up", [&] { form->UserKey(VK_UP); }, 0, "Janeiro", 3},
      {"arrow up at the top", [&] { form->UserKey(VK_UP); }, 0, "Janeiro", 3},
      {"pick by index", [&] { cbb->UserPick(2); }, 2, "Março", 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(cbb->ItemIndex(), s.item_index);
    EXPECT_EQ(cbb->Text(), s.text);
    EXPECT_EQ(changes, s.changes);
  }
  EXPECT_EQ(form->ActiveControl(), cbb);  // picking focused it
}

TEST_F(ControlsTest, ComboKeyFiltersKeepTheShownMonth) {
  auto* cbb = Make<TComboBox>("cbbMes");
  cbb->Items() = {"Janeiro", "Fevereiro"};
  cbb->OnKeyPress.Bind([](TObject&, char32_t& ch) { ch = 0; });
  cbb->OnKeyDown.Bind([](TObject&, uint16_t& key, TShiftState) {
    if (key == VK_DELETE) key = 0;
  });
  int changes = 0;
  cbb->OnChange.Bind([&](TObject&) { ++changes; });
  form->Show();
  cbb->SetItemIndex(1);
  cbb->SetFocus();
  form->UserType("ab1");
  form->UserKey(VK_DELETE);
  form->UserKey(VK_BACK);
  EXPECT_EQ(cbb->Text(), "Fevereiro");
  EXPECT_EQ(changes, 0);
  form->UserKey(VK_UP);  // the list still works
  EXPECT_EQ(cbb->Text(), "Janeiro");
  EXPECT_EQ(changes, 1);
}

TEST_F(ControlsTest, ComboPickIsCancelledByAnExitVetoAndUnknownItemsAreErrors) {
  auto* cbb = Make<TComboBox>("cbbMes");
  cbb->Items() = {"Janeiro"};
  int changes = 0;
  cbb->OnChange.Bind([&](TObject&) { ++changes; });
  form->Show();
  other->SetFocus();
  other->OnExit.Bind([](TObject&) { throw Exception("team required"); });
  cbb->UserPick("Janeiro");
  EXPECT_EQ(cbb->ItemIndex(), -1);
  EXPECT_EQ(changes, 0);
  other->OnExit.Clear();
  cbb->UserPick("Julho");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Errors().size(), 2u);
}

// ------------------------------------------------------------------------- spin edit

TEST_F(ControlsTest, SpinStepsWithinItsLimits) {
  struct Case {
    const char* start;
    bool up;
    const char* expected;
  };
  const Case cases[] = {
      {"2008", true, "2009"},  {"2009", false, "2008"}, {"2008", false, "2008"},
      {"2030", true, "2030"},  {"2029", true, "2030"},  {"2040", true, "2030"},
      {"2040", false, "2030"}, {"2000", true, "2008"},  {"2000", false, "2008"},
  };
  auto* spe = Make<TSpinEdit>("speAno");
  spe->SetMinValue(2008);
  spe->SetMaxValue(2030);
  form->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + (c.up ? " up" : " down"));
    spe->SetText(c.start);
    EXPECT_EQ(spe->Text(), c.start);  // shown unchanged, even out of range
    spe->UserSpin(c.up);
    EXPECT_EQ(spe->Text(), c.expected);
    spe->SetText(c.start);
    spe->SetFocus();
    form->UserKey(c.up ? VK_UP : VK_DOWN);
    EXPECT_EQ(spe->Text(), c.expected);
  }
}

TEST_F(ControlsTest, SpinChangeFiresOnEveryTextChangeAndFiltersLeaveTabWorking) {
  auto* spe = Make<TSpinEdit>("speAno");
  spe->SetMinValue(2008);
  spe->SetMaxValue(2030);
  spe->SetText("2008");
  std::vector<std::string> changes;
  spe->OnChange.Bind([&](TObject&) { changes.push_back(spe->Text()); });
  spe->OnKeyPress.Bind([](TObject&, char32_t& ch) {
    if (ch != U'\t') ch = 0;
  });
  spe->OnKeyDown.Bind([](TObject&, uint16_t& key, TShiftState) {
    if (key == VK_DELETE) key = 0;
  });
  form->Show();
  spe->SetFocus();
  form->UserType("19a");
  form->UserKey(VK_DELETE);
  form->UserKey(VK_BACK);
  EXPECT_EQ(spe->Text(), "2008");
  spe->SetText("2024");  // by program
  form->UserKey(VK_UP);  // stepping
  spe->UserSpin(false);
  spe->UserSpin(false);
  EXPECT_EQ(changes, (std::vector<std::string>{"2024", "2025", "2024", "2023"}));
  EXPECT_EQ(spe->Value(), 2023);
  form->UserKey(VK_TAB);
  EXPECT_EQ(form->ActiveControl(), other);
}

TEST_F(ControlsTest, SpinValueOfATextThatIsNoNumberIsTheMinimum) {
  auto* spe = Make<TSpinEdit>("spe");
  spe->SetMinValue(5);
  spe->SetMaxValue(9);
  spe->SetText("abc");
  EXPECT_EQ(spe->Value(), 5);
  spe->SetValue(12);
  EXPECT_EQ(spe->Text(), "9");
}

// ---------------------------------------------------------------------- page control

class PageTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    pgc = Make<TPageControl>("pgcPadrao");
    tsh1 = new TTabSheet(form);
    tsh1->SetName("tshPlanOper");
    tsh1->SetPageControl(pgc);
    tsh2 = new TTabSheet(form);
    tsh2->SetName("tshPadrao");
    tsh2->SetPageControl(pgc);
    edt1 = Make<TEdit>("edtOnPage1", tsh1);
    pgc->OnChange.Bind([this](TObject&) { ++changes; });
    form->Show();
    other->SetFocus();
  }
  TPageControl* pgc = nullptr;
  TTabSheet *tsh1 = nullptr, *tsh2 = nullptr;
  TEdit* edt1 = nullptr;
  int changes = 0;
};

TEST_F(PageTest, UserChoiceRunsChangeProgramChoiceDoesNot) {
  EXPECT_EQ(pgc->ActivePage(), tsh1);
  pgc->SetActivePage(tsh2);
  EXPECT_EQ(pgc->ActivePage(), tsh2);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(tsh1->Visible());
  tsh1->UserClick();
  EXPECT_EQ(pgc->ActivePage(), tsh1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(form->ActiveControl(), pgc);  // clicking a tab focuses the page control
  tsh1->UserClick();                      // already shown: no change
  EXPECT_EQ(changes, 1);
}

TEST_F(PageTest, DisabledOrTablessPageCannotBeChosenByTheUser) {
  for (auto disable : {+[](TTabSheet* t) { t->SetEnabled(false); },
                       +[](TTabSheet* t) { t->SetTabVisible(false); }}) {
    tsh2->SetEnabled(true);
    tsh2->SetTabVisible(true);
    pgc->SetActivePage(tsh1);
    disable(tsh2);
    tsh2->UserClick();
    EXPECT_EQ(pgc->ActivePage(), tsh1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(form->ActiveControl(), other);  // nothing happened at all
    pgc->SetActivePage(tsh2);                 // a program may
    EXPECT_EQ(pgc->ActivePage(), tsh2);
  }
}

TEST_F(PageTest, ChangingPageMovesTheFocusOffTheHiddenPage) {
  edt1->SetFocus();
  Trace(edt1);
  Trace(tsh1);
  trace.clear();
  pgc->SetActivePage(tsh2);
  EXPECT_EQ(trace, (std::vector<std::string>{"exit:edtOnPage1", "exit:tshPlanOper"}));
  EXPECT_EQ(form->ActiveControl(), pgc);

  pgc->SetActivePage(tsh1);
  edt1->SetFocus();
  edt1->OnExit.Bind([](TObject&) { throw Exception("stay"); });
  tsh2->UserClick();
  EXPECT_EQ(pgc->ActivePage(), tsh1);  // the exit veto cancels the change
  EXPECT_EQ(changes, 0);
}

TEST_F(PageTest, EnterHandlerMovingTheFocusIntoThePageStillLetsTheClickChangeIt) {
  pgc->OnEnter.Bind([this](TObject&) { edt1->SetFocus(); });
  tsh2->UserClick();
  EXPECT_EQ(pgc->ActivePage(), tsh2);
  EXPECT_EQ(changes, 1);
}

// ------------------------------------------------------------- buttons and menu items

TEST_F(ControlsTest, SpeedButtonsAndMenuItemsClickOnlyWhenEnabledAndNeverTakeTheFocus) {
  auto* sbt = new TSpeedButton(form);
  sbt->SetParent(form);
  TMainMenu menu(nullptr);
  auto* mnuOperacao = new TMenuItem(form);
  menu.Items().Add(mnuOperacao);
  auto* mnuIncluir = new TMenuItem(form);
  mnuOperacao->Add(mnuIncluir);
  auto* sep = new TMenuItem(form);
  sep->SetCaption("-");
  mnuOperacao->Insert(0, sep);
  EXPECT_EQ(mnuOperacao->IndexOf(mnuIncluir), 1);
  int clicks = 0;
  sbt->OnClick.Bind([&](TObject&) { ++clicks; });
  mnuIncluir->OnClick.Bind([&](TObject&) { ++clicks; });
  sep->OnClick.Bind([&](TObject&) { ++clicks; });
  form->Show();
  other->SetFocus();

  sbt->UserClick();
  mnuIncluir->UserClick();
  sep->UserClick();
  EXPECT_EQ(clicks, 2);
  sbt->SetEnabled(false);
  mnuOperacao->SetEnabled(false);  // a disabled parent item disables the items under it
  sbt->UserClick();
  mnuIncluir->UserClick();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(form->ActiveControl(), other);
  delete mnuIncluir;  // leaves its parent
  EXPECT_EQ(mnuOperacao->Count(), 1);
}

TEST_F(ControlsTest, ExceptionFromAClickGoesToTheErrorDisplay) {
  auto* sbt = new TSpeedButton(form);
  sbt->SetParent(form);
  sbt->OnClick.Bind([](TObject&) { throw EDatabaseError("Field 'X' not found"); });
  form->Show();
  sbt->UserClick();
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Field 'X' not found"}));
}

}  // namespace
}  // namespace platform::test

TEST(ShortCutTextTest, ReadsAsMenusShowIt) {
  using platform::ShortCutText;
  const struct {
    platform::TShortCut shortcut;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{platform::VK_F5, {}}, "F5"},
      {{'I', platform::ssCtrl}, "Ctrl+I"},
      {{'E', platform::ssCtrl | platform::ssShift}, "Ctrl+Shift+E"},
      {{platform::VK_DELETE, platform::ssCtrl}, "Ctrl+Delete"},
      {{platform::VK_NEXT, platform::ssCtrl}, "Ctrl+PageDown"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortCutText(c.shortcut), c.text) << c.text;
}
