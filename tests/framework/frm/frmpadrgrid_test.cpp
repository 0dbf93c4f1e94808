/*
 * Drives the standard grid form through a small derived screen without a display and checks its
 * commands, menu items, shortcuts and enabling. The fixture creates a main form and the screen,
 * loads three rows, points dtsPadrao at them and clears the trace, so a test begins in browse
 * state with nothing recorded. A click or key runs the screen's overriding method, which calls the
 * standard one, which acts on the dataset dtsPadrao holds at that moment. g_trace records in order
 * what ran, and dialogs_ records what the user was shown; an answer to a question has to be queued
 * before the click that asks it.
 */
#include "framework/frm/frmpadrgrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/headless.h"

namespace {

using framework::TfrmPadraoGrid;
using platform::DialogRecord;
using platform::TObject;

class MainForm : public platform::TForm {
 public:
  explicit MainForm(platform::TComponent* owner) : platform::TForm(owner) {
    SetFormStyle(platform::TFormStyle::fsMDIForm);
  }
};

// Points to the trace of the running test. The screen's methods push to it without a null check,
// so it must be set before a TfrmTeste is created, and nothing may trace once it has been cleared
// again.
std::vector<std::string>* g_trace = nullptr;

// A screen on the standard form, the way the planning screen uses it: its methods take
// the place of the standard ones and call them where it wants the standard behaviour.
class TfrmTeste : public TfrmPadraoGrid {
 public:
  // The field objects are made and attached before there is data; Load later brings columns of the
  // same names, so cdCampo and vrCampo read the current row. cdsOutro is given no data and stays
  // closed. The "Excl" message is the question the standard delete asks.
  explicit TfrmTeste(platform::TComponent* owner) : TfrmPadraoGrid(owner) {
    cdsPlano = new platform::TClientDataSet(this);
    cdsPlano->SetName("cdsPlano");
    cdCampo = new platform::TStringField(this);
    cdCampo->SetFieldName("CDPROCESSO");
    cdCampo->SetDataSet(cdsPlano);
    vrCampo = new platform::TFloatField(this);
    vrCampo->SetFieldName("VRPERCTEMPOEST");
    vrCampo->SetDataSet(cdsPlano);
    cdsOutro = new platform::TClientDataSet(this);
    cdsOutro->SetName("cdsOutro");
    msgPadrao->SetMessages({"Excl|Confirma exclusão?"});
    cdsPlano->AfterDelete.Bind([](platform::TDataSet&) { g_trace->push_back("AfterDelete"); });
  }

  // Runs after the constructor, by which time the override is in place, so creation goes through
  // this method and not straight to the standard one.
  void FormCreate(TObject& Sender) override {
    TfrmPadraoGrid::FormCreate(Sender);
    g_trace->push_back("FormCreate");
  }
  // The standard method goes first because it sets the enabling of the commands. A setting made
  // before it would be overwritten, so the screen's own change to sbtIncluir comes last.
  void dtsPadraoStateChange(TObject& Sender) override {
    TfrmPadraoGrid::dtsPadraoStateChange(Sender);
    g_trace->push_back("state:" + std::to_string(dtsPadrao->State()));
    if (overwrite_insert) sbtIncluir->SetEnabled(false);
  }
  // The guard stands before the standard method and thus before its question: on a VAZIO row the
  // user is asked nothing and the row stays.
  void sbtExcluirClick(TObject& Sender) override {
    if (cdCampo->AsString() == "VAZIO") platform::Abort();
    TfrmPadraoGrid::sbtExcluirClick(Sender);
  }

  // The column names must match the field names set in the constructor. Setting the data opens the
  // dataset on its first row.
  void Load(const std::vector<std::pair<std::string, double>>& rows) {
    platform::DataPacket p;
    p.fields = {{"CDPROCESSO", platform::FieldType::String, 10},
                {"VRPERCTEMPOEST", platform::FieldType::Float, 0}};
    for (const auto& [cd, vr] : rows)
      p.rows.push_back({platform::Variant(cd), platform::Variant(vr)});
    cdsPlano->SetData(platform::Variant(std::move(p)));
  }

  platform::TClientDataSet* cdsPlano;
  platform::TStringField* cdCampo;
  platform::TFloatField* vrCampo;
  platform::TClientDataSet* cdsOutro;
  // When set, each state change ends with sbtIncluir disabled, whatever the standard method
  // decided.
  bool overwrite_insert = false;
};

class StandardFormTest : public ::testing::Test {
 protected:
  // The trace is set before the forms are made, since creating the screen already writes to it.
  // Creation and the link to the dataset leave entries behind, and the final clear drops them, so
  // tests compare against what they caused themselves.
  void SetUp() override {
    g_trace = &trace_;
    app_.CreateForm(main_);
    app_.CreateForm(screen_);
    screen_->Load({{"P1", 30.0}, {"P2", 20.0}, {"VAZIO", 50.0}});
    screen_->dtsPadrao->SetDataSet(screen_->cdsPlano);
    screen_->Show();
    trace_.clear();
  }
  void TearDown() override { g_trace = nullptr; }

  // Counts the dialogs of one kind shown so far in the test; records add up, so later checks
  // include the earlier ones.
  size_t Count(DialogRecord::Kind kind) const {
    size_t n = 0;
    for (const auto& r : dialogs_.Records()) n += r.kind == kind ? 1 : 0;
    return n;
  }

  std::vector<std::string> trace_;
  platform::HeadlessBackend backend_;
  platform::HeadlessDialogs dialogs_;
  // Built from the two members above it, so it must follow them in the declaration; being
  // destroyed in reverse order, it goes while they still exist.
  platform::TApplication app_{backend_, dialogs_};
  MainForm* main_ = nullptr;
  TfrmTeste* screen_ = nullptr;
};

// Screens and form tables find these components by name, so a renamed or unnamed one would break
// them even if its member still worked. The links and menu positions checked below are what other
// tests build on.
TEST_F(StandardFormTest, EveryStandardComponentIsThereByName) {
  for (const char* name :
       {"dtsPadrao",   "msgPadrao",   "sbtIncluir",   "sbtAlterar",    "sbtExcluir",
        "sbtComandoA", "sbtComandoB", "sbtCancelar",  "sbtGravar",     "sbtVerificar",
        "sbtImprimir", "mnuIncluir",  "mnuAlterar",   "mnuExcluir",    "mnuComandoA",
        "mnuComandoB", "mnuCancelar", "mnuGravar",    "mnuListagem",   "mnuConfigImpressora",
        "pgcPadrao",   "tshPadrao",   "panDbgPadrao", "scbFolhaDados", "dbgPadrao",
        "dbtPadrao",   "lblCodTela",  "panMenu",      "panNavigator",  "dbnPadrao",
        "mnuMenu",     "mnuOperacao"}) {
    EXPECT_NE(screen_->FindComponent(name), nullptr) << name;
  }
  EXPECT_EQ(screen_->dbnPadrao->DataSource(), screen_->dtsPadrao);
  EXPECT_EQ(screen_->dbtPadrao->DataSource(), screen_->dtsPadrao);
  EXPECT_EQ(screen_->tshPadrao->PageControl(), screen_->pgcPadrao);
  EXPECT_EQ(screen_->mnuOperacao->Items(0), screen_->mnuIncluir);
  EXPECT_EQ(screen_->mnuMenu->Items().Items(0), screen_->mnuOperacao);
}

// Works without the fixture, which would load data and clear the very entry looked for here. The
// trace is declared before the application and so outlives it.
TEST(StandardFormCreateTest, ScreenCreationMethodRunsOnceAfterConstruction) {
  std::vector<std::string> trace;
  g_trace = &trace;
  platform::HeadlessBackend backend;
  platform::HeadlessDialogs dialogs;
  platform::TApplication app(backend, dialogs);
  MainForm* main = nullptr;
  app.CreateForm(main);
  TfrmTeste* screen = nullptr;
  app.CreateForm(screen);
  // Exactly one entry: creation ran once, and without a dataset no state change reached the
  // screen.
  EXPECT_EQ(trace, (std::vector<std::string>{"FormCreate"}));
  // no dataset yet: nothing to act on
  EXPECT_FALSE(screen->sbtIncluir->Enabled());
  EXPECT_FALSE(screen->mnuGravar->Enabled());
  g_trace = nullptr;
}

// Walks one dataset through insert, edit, cancel and save, first with the buttons, then with the
// menu items, and compares state and rows after each step.
TEST_F(StandardFormTest, CommandsActOnTheDataSetOfDtsPadrao) {
  platform::TClientDataSet& ds = *screen_->cdsPlano;
  screen_->sbtIncluir->UserClick();
  EXPECT_EQ(ds.State(), platform::dsInsert);
  screen_->sbtCancelar->UserClick();
  EXPECT_EQ(ds.State(), platform::dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 3);

  screen_->sbtAlterar->UserClick();
  ASSERT_EQ(ds.State(), platform::dsEdit);
  screen_->vrCampo->SetAsFloat(35.0);
  screen_->sbtGravar->UserClick();
  EXPECT_EQ(ds.State(), platform::dsBrowse);
  // The cancelled insert left nothing in the change log, so the saved edit is its single entry.
  EXPECT_EQ(ds.ChangeCount(), 1);
  EXPECT_EQ(screen_->vrCampo->AsFloat(), 35.0);

  // the menu items run the same commands
  screen_->mnuAlterar->UserClick();
  screen_->vrCampo->SetAsFloat(99.0);
  screen_->mnuCancelar->UserClick();
  // Cancel drops the 99 and returns to 35, the value saved before, not to the 30 that was loaded.
  EXPECT_EQ(screen_->vrCampo->AsFloat(), 35.0);
  screen_->mnuIncluir->UserClick();
  screen_->cdCampo->SetAsString("P9");
  screen_->vrCampo->SetAsFloat(5.0);
  screen_->mnuGravar->UserClick();
  EXPECT_EQ(ds.RecordCount(), 4);
  EXPECT_TRUE(dialogs_.Records().empty());

  // pointed at another dataset, the commands follow it
  screen_->dtsPadrao->SetDataSet(nullptr);
  // Calls the method directly: without a dataset the button is disabled, and a click on it would
  // never reach the code that has to cope with null.
  screen_->sbtIncluirClick(*screen_);  // nothing to act on: nothing happens
  EXPECT_EQ(ds.State(), platform::dsBrowse);
}

// Goes through three answers to a delete: refused by the user, confirmed, and stopped by the
// screen's own guard before the question.
TEST_F(StandardFormTest, DeleteAsksFirstAndTheScreenGuardTakesItsPlace) {
  platform::TClientDataSet& ds = *screen_->cdsPlano;
  dialogs_.QueueConfirm(false);
  screen_->sbtExcluir->UserClick();
  EXPECT_EQ(ds.RecordCount(), 3);
  ASSERT_EQ(Count(DialogRecord::Kind::Confirm), 1u);
  EXPECT_EQ(dialogs_.Records()[0].text, "Confirma exclusão?");

  dialogs_.QueueConfirm(true);
  screen_->sbtExcluir->UserClick();
  // P1 is gone, leaving P2 and VAZIO; the move to the last row therefore lands on the one the
  // guard protects.
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(trace_, (std::vector<std::string>{"AfterDelete"}));
  EXPECT_EQ(ds.ChangeCount(), 1);

  // the guard of the screen's method holds for the menu item too: silently
  ds.Last();
  ASSERT_EQ(screen_->cdCampo->AsString(), "VAZIO");
  for (platform::TObject* via :
       std::vector<platform::TObject*>{screen_->sbtExcluir, screen_->mnuExcluir}) {
    // A yes is waiting on each pass, so if the guard let the command through, the row would really
    // be deleted and the count would fall to 1.
    dialogs_.QueueConfirm(true);
    if (via == screen_->sbtExcluir) {
      screen_->sbtExcluir->UserClick();
    } else {
      screen_->mnuExcluir->UserClick();
    }
    EXPECT_EQ(ds.RecordCount(), 2);
  }
  // Still the two questions from the first half of the test: the guarded clicks asked none.
  EXPECT_EQ(Count(DialogRecord::Kind::Confirm), 2u);
  EXPECT_EQ(Count(DialogRecord::Kind::Error), 0u);
  EXPECT_EQ(Count(DialogRecord::Kind::Message), 0u);
}

// An Abort raised in a before event must end the command and leave the state alone, with no
// dialog; an ordinary exception from the same place must be shown.
TEST_F(StandardFormTest, SilentAbortInABeforeEventEndsTheCommandWithoutAMessage) {
  platform::TClientDataSet& ds = *screen_->cdsPlano;
  ds.BeforeInsert.Bind([](platform::TDataSet&) { platform::Abort(); });
  ds.BeforeEdit.Bind([](platform::TDataSet&) { platform::Abort(); });
  ds.BeforePost.Bind([](platform::TDataSet&) { platform::Abort(); });
  screen_->sbtIncluir->UserClick();
  screen_->mnuIncluir->UserClick();
  screen_->sbtAlterar->UserClick();
  EXPECT_EQ(ds.State(), platform::dsBrowse);
  // Lets the edit start, so that the save that follows gets as far as the aborting BeforePost.
  ds.BeforeEdit.Clear();
  screen_->sbtAlterar->UserClick();
  screen_->vrCampo->SetAsFloat(1.0);
  screen_->sbtGravar->UserClick();
  EXPECT_EQ(ds.State(), platform::dsEdit);
  EXPECT_TRUE(dialogs_.Records().empty());

  // any other error reaches the standard error display
  ds.BeforePost.Bind([](platform::TDataSet&) { throw platform::Exception("Regra violada"); });
  // The throwing handler takes the place of the aborting one. If both stayed bound, the Abort
  // would still end the save silently and no error would appear.
  screen_->sbtGravar->UserClick();
  EXPECT_EQ(dialogs_.TakeError(), "Regra violada");
  // The failed save leaves the row in edit, so the user can correct the value and save again.
  EXPECT_EQ(ds.State(), platform::dsEdit);
}

// Changes of dataset count as changes of state: moving to the closed cdsOutro gives inactive,
// moving back gives browse. The trace must hold one entry for each of the four steps, in that
// order.
TEST_F(StandardFormTest, StateChangesReachTheScreenMethodAfterTheStandardOne) {
  screen_->dtsPadrao->SetDataSet(screen_->cdsOutro);  // closed: browse → inactive
  screen_->dtsPadrao->SetDataSet(screen_->cdsPlano);  // inactive → browse
  screen_->sbtAlterar->UserClick();                   // browse → edit
  screen_->sbtCancelar->UserClick();                  // edit → browse
  const std::string inactive = "state:" + std::to_string(platform::dsInactive);
  const std::string browse = "state:" + std::to_string(platform::dsBrowse);
  const std::string edit = "state:" + std::to_string(platform::dsEdit);
  EXPECT_EQ(trace_, (std::vector<std::string>{inactive, browse, edit, browse}));

  // the screen's settings come after the standard ones and stay
  screen_->overwrite_insert = true;
  // Cancelling returns to browse, where the standard rule enables sbtIncluir; it ends up disabled
  // because the screen's method has the last word.
  screen_->sbtAlterar->UserClick();
  screen_->sbtCancelar->UserClick();
  EXPECT_FALSE(screen_->sbtIncluir->Enabled());
}

// CommandsForState takes the state and the dataset as arguments, so states are tried without
// bringing the form into them. The two browse cases differ in two flags, which shows that the rows
// count as well as the state. An inactive source passes a null dataset and gets no commands.
TEST_F(StandardFormTest, StandardEnablingFollowsTheState) {
  using S = TfrmPadraoGrid::CommandState;
  platform::TClientDataSet empty(nullptr);
  const struct {
    const char* what;
    platform::TDataSetState state;
    const platform::TDataSet* ds;
    S expected;
  } cases[] = {
      {"inactive", platform::dsInactive, nullptr, {}},
      {"browse with rows",
       platform::dsBrowse,
       screen_->cdsPlano,
       {true, true, true, true, true, false, false}},
      {"browse without rows",
       platform::dsBrowse,
       &empty,
       {true, false, false, true, true, false, false}},
      {"edit",
       platform::dsEdit,
       screen_->cdsPlano,
       {false, false, false, false, false, true, true}},
      {"insert",
       platform::dsInsert,
       screen_->cdsPlano,
       {false, false, false, false, false, true, true}},
  };
  for (const auto& c : cases) {
    const S got = TfrmPadraoGrid::CommandsForState(c.state, c.ds);
    EXPECT_EQ(got.incluir, c.expected.incluir) << c.what;
    EXPECT_EQ(got.alterar, c.expected.alterar) << c.what;
    EXPECT_EQ(got.excluir, c.expected.excluir) << c.what;
    EXPECT_EQ(got.comando_a, c.expected.comando_a) << c.what;
    EXPECT_EQ(got.comando_b, c.expected.comando_b) << c.what;
    EXPECT_EQ(got.cancelar, c.expected.cancelar) << c.what;
    EXPECT_EQ(got.gravar, c.expected.gravar) << c.what;
  }
  // and the buttons with their menu items show it
  screen_->sbtAlterar->UserClick();
  // After the table, the same rule is read from the live form: button and menu item must both have
  // followed the change to edit.
  EXPECT_FALSE(screen_->sbtIncluir->Enabled());
  EXPECT_FALSE(screen_->mnuExcluir->Enabled());
  EXPECT_TRUE(screen_->sbtGravar->Enabled());
  EXPECT_TRUE(screen_->mnuCancelar->Enabled());
  // a disabled command does nothing when clicked
  screen_->sbtIncluir->UserClick();
  EXPECT_EQ(screen_->cdsPlano->State(), platform::dsEdit);
}

// The button and its menu item each show one information message, so two clicks leave two records
// and no error.
TEST_F(StandardFormTest, PrintingSaysItIsNotOffered) {
  screen_->sbtImprimir->UserClick();
  screen_->mnuListagem->UserClick();
  EXPECT_EQ(Count(DialogRecord::Kind::Message), 2u);
  EXPECT_TRUE(dialogs_.Records()[0].message_kind == platform::MessageKind::Information);
}

// The dataset is deleted while in edit and still linked. The one entry comes from the click; a
// further one would mean that a state change had called into the screen during its destruction.
TEST_F(StandardFormTest, DestroyingTheScreenWithItsDataSetsOpenIsQuiet) {
  screen_->sbtAlterar->UserClick();
  delete screen_;  // its datasets go with it while dtsPadrao still shows one
  screen_ = nullptr;
  EXPECT_EQ(trace_, (std::vector<std::string>{"state:" + std::to_string(platform::dsEdit)}));
}

}  // namespace

// Pairs each button with its menu item and checks that both carry the same shortcut and that no
// two commands share one, comparing the displayed texts.
TEST_F(StandardFormTest, EachCommandHasItsOwnShortcutRunOnlyWhileItIsEnabled) {
  const struct {
    platform::TSpeedButton* button;
    platform::TMenuItem* item;  // null: the command has no menu item
  } commands[] = {
      {screen_->sbtIncluir, screen_->mnuIncluir},   {screen_->sbtAlterar, screen_->mnuAlterar},
      {screen_->sbtExcluir, screen_->mnuExcluir},   {screen_->sbtComandoA, screen_->mnuComandoA},
      {screen_->sbtComandoB, screen_->mnuComandoB}, {screen_->sbtCancelar, screen_->mnuCancelar},
      {screen_->sbtGravar, screen_->mnuGravar},     {screen_->sbtVerificar, nullptr},
      {screen_->sbtImprimir, screen_->mnuListagem},
  };
  std::vector<std::string> seen;
  for (const auto& c : commands) {
    const std::string text = platform::ShortCutText(c.button->ShortCut());
    EXPECT_FALSE(text.empty()) << c.button->Name();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << text;
    seen.push_back(text);
    if (c.item) {
      EXPECT_TRUE(c.item->ShortCut() == c.button->ShortCut()) << c.item->Name();
    }
  }
  EXPECT_EQ(platform::ShortCutText(screen_->sbtVerificar->ShortCut()), "F5");

  // Ctrl+E edits; Ctrl+I is disabled while editing and does nothing; Ctrl+Z cancels.
  screen_->UserKey('E', platform::ssCtrl);
  EXPECT_EQ(screen_->cdsPlano->State(), platform::dsEdit);
  screen_->UserKey('I', platform::ssCtrl);
  EXPECT_EQ(screen_->cdsPlano->State(), platform::dsEdit);
  screen_->UserKey('Z', platform::ssCtrl);
  EXPECT_EQ(screen_->cdsPlano->State(), platform::dsBrowse);
  // The letter without Ctrl is no shortcut.
  screen_->UserKey('I');
  EXPECT_EQ(screen_->cdsPlano->State(), platform::dsBrowse);
}

// AddCommand returns the new button and menu item, and the screen binds their clicks itself. The
// second command goes after the first on the toolbar and in the menu, so the order of calls is the
// order the user sees.
TEST_F(StandardFormTest, AScreensOwnCommandSitsBesideTheStandardOnesWithItsShortcut) {
  const auto own = screen_->AddCommand("sbtProprio", "mnuProprio", "&Próprio",
                                       {'H', platform::ssCtrl | platform::ssShift});
  // Button and item share one counter, because they also share a shortcut: a key press that fired
  // both would show up as an extra click.
  int clicks = 0;
  own.button->OnClick.Bind([&clicks](TObject&) { ++clicks; });
  own.item->OnClick.Bind([&clicks](TObject&) { ++clicks; });

  EXPECT_EQ(screen_->FindComponent("sbtProprio"), own.button);
  // The hint is the caption without its access key mark: "&Próprio" becomes "Próprio".
  EXPECT_EQ(own.button->Hint(), "Próprio");
  EXPECT_EQ(platform::ShortCutText(own.item->ShortCut()), "Ctrl+Shift+H");
  EXPECT_GT(own.button->Left(), screen_->sbtImprimir->Left());
  // In Operação with the browse commands, before the separator of cancel and save.
  EXPECT_EQ(screen_->mnuOperacao->IndexOf(own.item),
            screen_->mnuOperacao->IndexOf(screen_->mnuComandoB) + 1);
  const auto second = screen_->AddCommand("sbtSegundo", "mnuSegundo", "&Segundo",
                                          {'J', platform::ssCtrl | platform::ssShift});
  EXPECT_GT(second.button->Left(), own.button->Left());
  EXPECT_EQ(screen_->mnuOperacao->IndexOf(second.item),
            screen_->mnuOperacao->IndexOf(own.item) + 1);

  screen_->UserKey('H', platform::ssCtrl | platform::ssShift);
  own.item->UserClick();
  // One click from the key and one from the menu item.
  EXPECT_EQ(clicks, 2);
  // The standard state pass leaves it alone; disabled, its shortcut does nothing.
  screen_->sbtAlterar->UserClick();
  EXPECT_TRUE(own.button->Enabled());
  // Only the button is disabled here. The count staying at 2 shows that the key does not fall
  // through to the menu item, which has the same shortcut.
  own.button->SetEnabled(false);
  screen_->UserKey('H', platform::ssCtrl | platform::ssShift);
  EXPECT_EQ(clicks, 2);
}

// Each row breaks one rule: a name in use for the button, one for the item, a shortcut in use,
// twice, and no shortcut at all.
TEST_F(StandardFormTest, AnOwnCommandMayNotTakeANameOrAShortcutAlreadyTaken) {
  const struct {
    const char* button;
    const char* item;
    platform::TShortCut shortcut;
  } faults[] = {
      {"sbtIncluir", "mnuNovo", {'H', platform::ssCtrl}},  // a standard button's name
      {"sbtNovo", "mnuGravar", {'H', platform::ssCtrl}},   // a standard item's name
      {"sbtNovo", "mnuNovo", {'G', platform::ssCtrl}},     // Gravar's shortcut
      {"sbtNovo", "mnuNovo", {platform::VK_F5, {}}},       // Atualizar's
      {"sbtNovo", "mnuNovo", {}},                          // none
  };
  for (const auto& f : faults) {
    EXPECT_THROW(screen_->AddCommand(f.button, f.item, "Novo", f.shortcut), platform::Exception)
        << f.button << " " << f.item << " " << platform::ShortCutText(f.shortcut);
  }
  // Four of the refused calls asked for this free name; finding nothing under it shows that a
  // refusal leaves no half-made command on the screen.
  EXPECT_EQ(screen_->FindComponent("sbtNovo"), nullptr);
}
