/*
 * Runs the application, its forms and their controls on a headless back end with recorded dialogs,
 * so that creation, activation, closing and error display can be checked without a window system.
 * The AppTest fixture gives each test a fresh application, and the first form created through it
 * becomes the main form, which MDI children need before they can show. Screen1 and its failing
 * variants report through the globals g_seen and g_reference. These outlive a test, so they are
 * set anew before a test reads what they hold.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/dbtext.h"
#include "platform/ui/edit.h"
#include "platform/ui/headless.h"
#include "platform/ui/label.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"
#include "platform/ui/panel.h"
#include "platform/ui/speedbutton.h"
#include "platform/ui/spinedit.h"

namespace platform::test {
namespace {

class AppTest : public ::testing::Test {
 protected:
  // The application works through the back end and the dialogs, so both are declared before it:
  // members are destroyed in reverse order, and app goes first.
  HeadlessBackend backend;
  HeadlessDialogs dialogs;
  TApplication app{backend, dialogs};

  // Keeps the error records in the order they were shown and skips the other kinds. Comparing the
  // whole list therefore checks texts, order and that nothing was shown twice.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const DialogRecord& r : dialogs.Records()) {
      if (r.kind == DialogRecord::Kind::Error) out.push_back(r.text);
    }
    return out;
  }
};

class MainForm : public TForm {
 public:
  explicit MainForm(TComponent* owner) : TForm(owner) { SetFormStyle(TFormStyle::fsMDIForm); }
};

// A screen that records what its handlers could see through the reference being
// filled by CreateForm (read by g_reference, as a screen reads its unit global).
std::function<const void*()> g_reference;
// The counts add up over all Screen1 instances, so a test with two children reads their sum.
struct Seen {
  bool reference_set_in_constructor = false;
  bool reference_set_in_create = false;
  int activations = 0;
  int deactivations = 0;
};
Seen g_seen;

class Screen1 : public TForm {
 public:
  // The reference is compared before anything else, which shows that it was filled before the
  // constructor's body ran. The test of g_reference itself comes first because calling an empty
  // std::function throws.
  explicit Screen1(TComponent* owner, bool fail_in_ctor = false) : TForm(owner) {
    g_seen.reference_set_in_constructor = g_reference && g_reference() == Self();
    SetFormStyle(TFormStyle::fsMDIChild);
    edt = new TEdit(this);
    edt->SetParent(this);
    OnCreate.Bind([this](TObject&) {
      g_seen.reference_set_in_create = g_reference && g_reference() == Self();
    });
    OnActivate.Bind([](TObject&) { ++g_seen.activations; });
    OnDeactivate.Bind([](TObject&) { ++g_seen.deactivations; });
    // Thrown last, when the edit exists and the events are bound, so the failure has to clean up a
    // form that already owns a child.
    if (fail_in_ctor) throw Exception("design failed");
  }
  const void* Self() const { return this; }
  TEdit* edt;
};

class FailingCtor : public Screen1 {
 public:
  explicit FailingCtor(TComponent* owner) : Screen1(owner, true) {}
};

class FailingCreate : public Screen1 {
 public:
  explicit FailingCreate(TComponent* owner) : Screen1(owner) {
    // Here the constructor has succeeded and the event fails afterwards. C++ does not unwind a
    // finished object, so CreateForm has to delete the form itself.
    OnCreate.Bind([](TObject&) { throw ESocketError("connection refused"); });
  }
};

// Runs one creation of T and checks the reference at each stage. A caller must have created the
// main form already, so that the component count taken here differs only by the form under test.
template <class T>
void ExpectReferenceLifecycle(TApplication& app, bool fails) {
  g_seen = {};
  // The pointer is only compared, never followed. Being neither null nor a form, it shows that
  // CreateForm really overwrites the reference, also with null on failure.
  T* ref = reinterpret_cast<T*>(&g_seen);  // a stale value, to be replaced
  // Captures ref by reference, so each call reads the value it has at that moment and not the
  // stale one.
  g_reference = [&ref] { return static_cast<const void*>(ref); };
  int before = app.ComponentCount();
  if (fails) {
    EXPECT_ANY_THROW(app.CreateForm(ref));
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(app.ComponentCount(), before);  // nothing left behind
  } else {
    app.CreateForm(ref);
    EXPECT_NE(ref, nullptr);
    EXPECT_TRUE(g_seen.reference_set_in_create);
  }
  // Holds for the failing cases too, since the constructor records this before it throws.
  EXPECT_TRUE(g_seen.reference_set_in_constructor);
  // The lambda refers to the local ref, so it must not outlive this function.
  g_reference = nullptr;
}

TEST_F(AppTest, CreateFormFillsTheReferenceBeforeConstructionAndClearsItOnFailure) {
  MainForm* main = nullptr;
  app.CreateForm(main);
  EXPECT_EQ(app.MainForm(), main);
  {
    SCOPED_TRACE("success");
    ExpectReferenceLifecycle<Screen1>(app, false);
  }
  {
    SCOPED_TRACE("constructor fails");
    ExpectReferenceLifecycle<FailingCtor>(app, true);
  }
  {
    SCOPED_TRACE("creation event fails");
    ExpectReferenceLifecycle<FailingCreate>(app, true);
  }
  // Neither the later forms nor the two failures have changed which form is the main one.
  EXPECT_EQ(app.MainForm(), main);
}

TEST_F(AppTest, MdiChildActivationFiresEachTimeItBecomesTheActiveOne) {
  MainForm* main = nullptr;
  app.CreateForm(main);
  main->Show();
  // Earlier tests in the same process may have left counts behind.
  g_seen = {};
  Screen1* a = nullptr;
  Screen1* b = nullptr;
  app.CreateForm(a);
  app.CreateForm(b);
  EXPECT_EQ(g_seen.activations, 0);  // created hidden
  a->Show();
  EXPECT_EQ(g_seen.activations, 1);
  EXPECT_EQ(main->ActiveMDIChild(), a);
  EXPECT_EQ(a->ActiveControl(), a->edt);  // first control in tab order
  a->Show();                              // already active: nothing
  EXPECT_EQ(g_seen.activations, 1);
  b->Show();
  EXPECT_EQ(g_seen.activations, 2);
  EXPECT_EQ(g_seen.deactivations, 1);
  // Going back to a counts again: the activations run 1 for a, 2 for b, 3 for a.
  a->UserActivate();
  EXPECT_EQ(g_seen.activations, 3);
  // No other child became active in between. Losing the activation is enough for the next one to
  // count, 3 to 4.
  a->UserDeactivate();
  a->UserActivate();
  EXPECT_EQ(g_seen.activations, 4);
  EXPECT_EQ(main->MDIChildCount(), 2);
  a->SetWindowState(TWindowState::wsMinimized);
  a->Show();
  a->SetWindowState(TWindowState::wsNormal);
  EXPECT_EQ(a->WindowState(), TWindowState::wsNormal);
}

TEST_F(AppTest, ActiveControlSetWhileHiddenIsFocusedOnActivation) {
  MainForm* main = nullptr;
  app.CreateForm(main);
  Screen1* s = nullptr;
  app.CreateForm(s);
  // Comes after edt in tab order, so a focus on it can only stem from SetActiveControl and not
  // from the default choice.
  auto* second = new TEdit(s);
  second->SetParent(s);
  int enters = 0;
  second->OnEnter.Bind([&](TObject&) { ++enters; });
  s->SetActiveControl(second);
  EXPECT_EQ(enters, 0);  // hidden: only remembered
  s->Show();
  EXPECT_EQ(s->ActiveControl(), second);
  EXPECT_EQ(enters, 1);
  // The handler moves the focus while the activation is under way. The form must not put the
  // remembered control, second, back afterwards.
  s->OnActivate.Bind([s](TObject&) { s->edt->SetFocus(); });
  s->UserDeactivate();
  s->UserActivate();  // the activation handler's choice stands
  EXPECT_EQ(s->ActiveControl(), s->edt);
}

TEST_F(AppTest, AnExceptionInTheActivationEventIsShownAndShowCompletes) {
  MainForm* main = nullptr;
  app.CreateForm(main);
  Screen1* s = nullptr;
  app.CreateForm(s);
  s->OnActivate.Bind([](TObject&) { throw ESocketError("GetDataAtual failed"); });
  // The handler's exception goes to the error dialog instead of the caller of Show, and the form
  // still ends up visible.
  EXPECT_NO_THROW(s->Show());
  EXPECT_TRUE(s->Visible());
  EXPECT_EQ(Errors(), (std::vector<std::string>{"GetDataAtual failed"}));
}

TEST_F(AppTest, MdiChildNeedsAnMdiMainForm) {
  // An ordinary form takes the place of the main form. Creating the child still works, and only
  // showing it fails.
  TForm* plain = nullptr;
  app.CreateForm(plain);
  Screen1* s = nullptr;
  app.CreateForm(s);
  EXPECT_THROW(s->Show(), Exception);
}

TEST_F(AppTest, ScreenCursorReachesTheBackEnd) {
  // Three calls leave two entries in the history: setting the cursor it already has does not reach
  // the back end.
  app.Screen().SetCursor(crHourGlass);
  app.Screen().SetCursor(crHourGlass);
  app.Screen().SetCursor(crDefault);
  EXPECT_EQ(backend.CursorHistory(), (std::vector<int>{crHourGlass, crDefault}));
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(AppTest, HandleExceptionShowsEachErrorOnce) {
  // Copies of an exception_ptr refer to one exception object, which is how the second call can
  // recognise it.
  auto shown = std::make_exception_ptr(Exception("a"));
  app.HandleException(shown);
  app.HandleException(shown);  // the same object again: marked shown
  // EAbort ends an action silently and leaves no record, while an exception from outside the
  // platform's own classes is shown like any other.
  app.HandleException(std::make_exception_ptr(EAbort()));
  app.HandleException(std::make_exception_ptr(std::runtime_error("b")));
  EXPECT_EQ(Errors(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AppTest, EachOutermostUserActionHasANumberOfItsOwn) {
  // What a handler takes as unchanged within one action must be read again in the next,
  // also after one that failed.
  EXPECT_EQ(CurrentUserAction(), 0u);
  std::vector<uint64_t> seen;
  for (int i = 0; i < 2; ++i) {
    // RunUserAction shows the exception instead of letting it out, so the loop goes on. With n and
    // m as the two numbers, seen ends as n, n, m, m.
    RunUserAction([&] {
      seen.push_back(CurrentUserAction());
      RunUserAction([&] { seen.push_back(CurrentUserAction()); });
      throw Exception("refused");
    });
    EXPECT_EQ(CurrentUserAction(), 0u);
  }
  // Stops the test here if entries are missing, because the lines below index up to 3.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NE(seen[0], 0u);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[3], seen[2]);
  EXPECT_NE(seen[2], seen[0]);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"refused", "refused"}));
}

TEST_F(AppTest, OnlyOneApplicationAtATime) {
  HeadlessBackend b2;
  HeadlessDialogs d2;
  // The second application has a back end and dialogs of its own, so it is refused for the
  // existing application alone. The global keeps pointing to the first.
  EXPECT_THROW(TApplication second(b2, d2), Exception);
  EXPECT_EQ(Application, &app);
}

TEST_F(AppTest, DestroyingAFormReleasesEveryComponent) {
  // Run under the asan preset: every control, sheet, column, menu item and link must
  // be freed exactly once, whatever the order of owners and parents.
  MainForm* main = nullptr;
  app.CreateForm(main);
  Screen1* s = nullptr;
  app.CreateForm(s);
  // Nearly everything is owned by s but parented elsewhere, so a control can be reached both
  // through its owner and through its parent when the form goes.
  auto* pan = new TPanel(s);
  pan->SetParent(s);
  auto* scb = new TScrollBox(s);
  scb->SetParent(pan);
  auto* lbl = new TLabel(s);
  lbl->SetParent(pan);
  auto* cbb = new TComboBox(s);
  cbb->SetParent(pan);
  auto* spe = new TSpinEdit(s);
  spe->SetParent(scb);
  auto* pgc = new TPageControl(s);
  pgc->SetParent(s);
  auto* sheet = new TTabSheet(s);
  sheet->SetPageControl(pgc);
  auto* grid = new TDBGrid(s);
  grid->SetParent(sheet);
  grid->Columns().Add().SetFieldName("A");
  auto* nav = new TDBNavigator(s);
  nav->SetParent(s);
  auto* dbt = new TDBText(s);
  dbt->SetParent(s);
  auto* sbt = new TSpeedButton(s);
  sbt->SetParent(pan);
  auto* menu = new TMainMenu(s);
  auto* item = new TMenuItem(s);
  menu->Items().Add(item);
  auto* sub = new TMenuItem(s);
  item->Add(sub);
  auto* orphan = new TEdit(nullptr);  // parented but owned by no one: the parent frees it
  orphan->SetParent(pan);
  main->Show();
  s->Show();
  // The form is destroyed while one of its controls has the focus.
  cbb->SetFocus();
  int destroyed = 0;
  s->OnDestroy.Bind([&](TObject&) { ++destroyed; });
  delete s;
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(main->MDIChildCount(), 0);
  EXPECT_EQ(main->ActiveMDIChild(), nullptr);
}

TEST_F(AppTest, CloseWithCaFreeReleasesTheFormLater) {
  MainForm* main = nullptr;
  app.CreateForm(main);
  Screen1* s = nullptr;
  app.CreateForm(s);
  s->Show();
  s->OnClose.Bind([](TObject&, TCloseAction& action) { action = TCloseAction::caFree; });
  // Close leaves the count as it is, and ProcessMessages lowers it by one. Code still running
  // inside the form when Close returns thus has a live object, but s must not be used after
  // ProcessMessages.
  int count = app.ComponentCount();
  s->Close();
  EXPECT_EQ(app.ComponentCount(), count);
  app.ProcessMessages();
  EXPECT_EQ(app.ComponentCount(), count - 1);

  Screen1* t = nullptr;
  app.CreateForm(t);
  t->Show();
  t->Close();  // an MDI child minimises by default
  EXPECT_EQ(t->WindowState(), TWindowState::wsMinimized);
}

// The close of a window and the quit of the main form ask first: the main form asks its
// MDI children in order and stops at the first that refuses (by its answer or by an
// exception, which reaches the caller); a refused close changes nothing.
TEST_F(AppTest, CloseQueryAsksTheChildrenFirstAndARefusalStopsTheClose) {
  MainForm* main = nullptr;
  app.CreateForm(main);
  Screen1* a = nullptr;
  Screen1* b = nullptr;
  app.CreateForm(a);
  app.CreateForm(b);
  main->Show();
  a->Show();
  b->Show();
  std::string asked;
  bool a_agrees = true;
  bool b_throws = false;
  // Each handler adds its letter, so asked tells who was asked and in which order. A handler that
  // leaves its bool alone, as those of b and main do, agrees.
  a->OnCloseQuery.Bind([&](TObject&, bool& can) {
    asked += "a";
    can = a_agrees;
  });
  b->OnCloseQuery.Bind([&](TObject&, bool&) {
    asked += "b";
    if (b_throws) throw Exception("refused by b");
  });
  main->OnCloseQuery.Bind([&](TObject&, bool&) { asked += "main"; });
  int closes = 0;
  a->OnClose.Bind([&](TObject&, TCloseAction&) { ++closes; });

  EXPECT_TRUE(main->CloseQuery());
  EXPECT_EQ(asked, "abmain");

  asked.clear();
  a_agrees = false;
  // The refusal by a ends the round at once: neither b nor the main form is asked.
  EXPECT_FALSE(main->CloseQuery());
  EXPECT_EQ(asked, "a");
  asked.clear();
  a->Close();  // refused: not minimised, OnClose not asked
  EXPECT_EQ(asked, "a");
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(a->WindowState(), TWindowState::wsNormal);

  a_agrees = true;
  b_throws = true;
  asked.clear();
  EXPECT_THROW(main->CloseQuery(), Exception);
  EXPECT_EQ(asked, "ab");
  // Closing b by itself lets the exception through as well, and leaves the window as it was.
  EXPECT_THROW(b->Close(), Exception);
  EXPECT_EQ(b->WindowState(), TWindowState::wsNormal);

  a->Close();  // agreed: closed as before
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(a->WindowState(), TWindowState::wsMinimized);
}

}  // namespace
}  // namespace platform::test
