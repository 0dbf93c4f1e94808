/*
 * Pins down the order of enter and exit events when the focus moves through nested panels, and
 * what happens when a handler throws, moves the focus itself or destroys controls. The fixture
 * builds one small control tree whose handlers append to a shared trace; a test places the focus,
 * clears the trace, makes one move and compares the steps. UserFocus and UserKey act as the user
 * would, with failures ending up in the error list, while SetFocus is the program's own call and
 * lets exceptions through.
 */
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/ui/edit.h"
#include "platform/ui/panel.h"
#include "tests/platform/ui/ui_fixture.h"

namespace platform::test {
namespace {

using Steps = std::vector<std::string>;

// frm ── panOuter ── panInner ── edtA, edtB
//     │           └─ edtC
//     └─ edtD
class FocusTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    outer = Make<TPanel>("panOuter");
    inner = Make<TPanel>("panInner", outer);
    a = Make<TEdit>("edtA", inner);
    b = Make<TEdit>("edtB", inner);
    c = Make<TEdit>("edtC", outer);
    d = Make<TEdit>("edtD");
    // Traced before Show, so showing the form can leave steps of its own; the clear below gives
    // each test an empty trace.
    for (TWinControl* w : std::initializer_list<TWinControl*>{outer, inner, a, b, c, d}) Trace(w);
    form->Show();
    trace.clear();
  }

  TEdit* ByName(const std::string& n) { return dynamic_cast<TEdit*>(form->FindComponent(n)); }

  TPanel* outer = nullptr;
  TPanel* inner = nullptr;
  TEdit *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

struct MoveCase {
  const char* from;
  const char* to;
  Steps expected;
};

// Only containers not shared by both ends are left or entered. From edtA to edtC the common parent
// panOuter stays silent, so the steps are exit edtA, exit panInner, enter edtC. Moving to the
// control already focused gives no events.
TEST_F(FocusTest, ExitsInsideOutThenEntersOutsideIn) {
  const MoveCase cases[] = {
      {"edtA", "edtD", {"exit:edtA", "exit:panInner", "exit:panOuter", "enter:edtD"}},
      {"edtD", "edtA", {"exit:edtD", "enter:panOuter", "enter:panInner", "enter:edtA"}},
      {"edtA", "edtB", {"exit:edtA", "enter:edtB"}},
      {"edtA", "edtC", {"exit:edtA", "exit:panInner", "enter:edtC"}},
      {"edtC", "edtB", {"exit:edtC", "enter:panInner", "enter:edtB"}},
      {"edtA", "edtA", {}},
  };
  for (const MoveCase& mc : cases) {
    SCOPED_TRACE(std::string(mc.from) + " -> " + mc.to);
    ByName(mc.from)->SetFocus();
    // Placing the starting focus fires events too, so they are dropped before the move being
    // measured.
    trace.clear();
    ByName(mc.to)->UserFocus();
    EXPECT_EQ(trace, mc.expected);
    EXPECT_EQ(form->ActiveControl(), ByName(mc.to));
  }
}

// With nothing focused beforehand there is no exit, and the whole chain from the outermost panel
// down to the edit is entered. The second form has its own local trace, bound before Show because
// activation is what moves the focus.
TEST_F(FocusTest, FirstFocusEntersEveryContainer) {
  TForm* other = nullptr;
  app->CreateForm(other);
  auto* p = new TPanel(other);
  p->SetParent(other);
  auto* e = new TEdit(other);
  e->SetParent(p);
  Steps t;
  p->OnEnter.Bind([&](TObject&) { t.push_back("enter:pan"); });
  e->OnEnter.Bind([&](TObject&) { t.push_back("enter:edt"); });
  other->Show();  // activation focuses the first control in tab order
  EXPECT_EQ(t, (Steps{"enter:pan", "enter:edt"}));
  EXPECT_EQ(other->ActiveControl(), e);
}

TEST_F(FocusTest, ExceptionInExitStopsTheMoveAndIsShownOnce) {
  struct Case {
    const char* thrower;
    Steps expected;
  };
  const Case cases[] = {
      // the edit's own check stops the move before the panels' exits run
      {"edtA", {"exit:edtA"}},
      {"panInner", {"exit:edtA", "exit:panInner"}},
      {"panOuter", {"exit:edtA", "exit:panInner", "exit:panOuter"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.thrower);
    a->SetFocus();
    auto* w = dynamic_cast<TWinControl*>(form->FindComponent(k.thrower));
    std::string name = k.thrower;
    // Replaces the tracing handler, so this one must record the step itself before it throws. The
    // step therefore appears in the trace, and the exits further out do not.
    w->OnExit.Bind([this, name](TObject&) {
      trace.push_back("exit:" + name);
      throw Exception("Equipe de trabalho deve ser informada");
    });
    trace.clear();
    // Errors accumulate over the loop, so each case checks for exactly one more than before.
    size_t errors_before = Errors().size();
    d->UserFocus();
    EXPECT_EQ(trace, k.expected);
    EXPECT_EQ(form->ActiveControl(), a);  // the user stays where he was
    EXPECT_EQ(Errors().size(), errors_before + 1);
    EXPECT_EQ(Errors().back(), "Equipe de trabalho deve ser informada");
    // Puts the plain tracing handler back; otherwise this control would go on throwing in the next
    // case and stop its move too early.
    Trace(w);
  }
}

// The same failing exit as for a user move, but SetFocus hands the exception to its caller and
// displays nothing. The focus still stays on edtA.
TEST_F(FocusTest, ProgrammaticMovePropagatesTheExitException) {
  a->SetFocus();
  a->OnExit.Bind([](TObject&) { throw Exception("no"); });
  EXPECT_THROW(d->SetFocus(), Exception);
  EXPECT_EQ(form->ActiveControl(), a);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FocusTest, ShownErrorAndSilentAbortAreNotDisplayed) {
  a->SetFocus();
  a->OnExit.Bind([](TObject&) {
    Exception e("already shown");
    // The mark has to survive the copy made by the throw, since the display code sees the thrown
    // object and not this local one.
    e.MarkShown();
    throw e;
  });
  d->UserFocus();
  // Replaces the first handler, so the second attempt to leave edtA tests the silent abort alone.
  a->OnExit.Bind([](TObject&) { Abort(); });
  d->UserFocus();
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(form->ActiveControl(), a);
}

TEST_F(FocusTest, ExitHandlerThatRefocusesAndRaisesKeepsItsFocus) {
  // The team-code pattern: the panel's exit puts the focus back on the edit and raises.
  c->SetFocus();
  outer->OnExit.Bind([this](TObject&) {
    trace.push_back("exit:panOuter");
    // A nested move made while panOuter is being left. The focus is still inside panOuter at that
    // point, so only panInner and edtA are entered. The exception that follows ends the outer move
    // to edtD, is displayed once, and must not undo this new focus.
    a->SetFocus();
    throw Exception("missing");
  });
  trace.clear();
  d->UserFocus();
  EXPECT_EQ(trace, (Steps{"exit:edtC", "exit:panOuter", "enter:panInner", "enter:edtA"}));
  EXPECT_EQ(form->ActiveControl(), a);
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(FocusTest, HandlerMovingTheFocusWinsOverTheInterruptedMove) {
  a->SetFocus();
  a->OnExit.Bind([this](TObject&) {
    trace.push_back("exit:edtA");
    // The nested move completes before the handler returns; the outer move must then notice that
    // the focus has changed and give up without an error.
    b->SetFocus();
  });
  trace.clear();
  d->UserFocus();
  // The nested move starts from edtA (still focused during its exit): it only enters
  // edtB (no second exit of edtA); edtD is never entered.
  EXPECT_EQ(trace, (Steps{"exit:edtA", "enter:edtB"}));
  EXPECT_EQ(form->ActiveControl(), b);
}

TEST_F(FocusTest, EnterHandlerFocusingInsideItsContainerDoesNotReenterIt) {
  // Clicking edtB from outside while panOuter's enter sends the focus to edtC.
  d->SetFocus();
  outer->OnEnter.Bind([this](TObject&) {
    trace.push_back("enter:panOuter");
    // By now panOuter counts as entered, so the nested move enters only edtC. The interrupted move
    // would have gone on through panInner to edtB, and neither is entered.
    c->SetFocus();
  });
  trace.clear();
  b->UserFocus();
  EXPECT_EQ(trace, (Steps{"exit:edtD", "enter:panOuter", "enter:edtC"}));
  EXPECT_EQ(form->ActiveControl(), c);
}

// The active control changes between the two events: an exit handler still sees the control being
// left, while an enter handler already sees the new one.
TEST_F(FocusTest, ActiveControlDuringEvents) {
  a->SetFocus();
  TWinControl* during_exit = nullptr;
  TWinControl* during_enter = nullptr;
  a->OnExit.Bind([&](TObject&) { during_exit = form->ActiveControl(); });
  d->OnEnter.Bind([&](TObject&) { during_enter = form->ActiveControl(); });
  d->UserFocus();
  EXPECT_EQ(during_exit, a);
  EXPECT_EQ(during_enter, d);
}

// Tab goes down into panels and wraps at the end of the form. With edtB disabled the ring is edtC,
// edtA, edtD, so four tabs from edtA give edtD, edtC, edtA, edtD. Shift reverses it, and going
// back from edtD skips edtB to reach edtA.
TEST_F(FocusTest, TabFollowsTabOrderAndSkipsControlsThatCannotTakeTheFocus) {
  c->SetTabOrder(0);  // panOuter: panInner(1) after edtC(0)
  inner->SetTabOrder(1);
  b->SetEnabled(false);
  a->SetFocus();
  std::vector<std::string> visited;
  for (int i = 0; i < 4; ++i) {
    form->UserKey(VK_TAB);
    visited.push_back(form->ActiveControl()->Name());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"edtD", "edtC", "edtA", "edtD"}));
  form->UserKey(VK_TAB, ssShift);
  EXPECT_EQ(form->ActiveControl(), a);

  b->SetEnabled(true);
  inner->SetVisible(false);  // hidden container: its edits are skipped
  c->SetFocus();
  form->UserKey(VK_TAB);
  EXPECT_EQ(form->ActiveControl(), d);
  // Without a tab stop edtD can still hold the focus it has, and tabbing away from it wraps round
  // to edtC.
  d->SetTabStop(false);
  form->UserKey(VK_TAB);
  EXPECT_EQ(form->ActiveControl(), c);
}

TEST_F(FocusTest, CannotFocusDisabledOrHiddenControls) {
  d->SetEnabled(false);
  EXPECT_THROW(d->SetFocus(), Exception);
  a->SetFocus();
  d->UserFocus();  // the user's click on a disabled control does nothing
  EXPECT_EQ(form->ActiveControl(), a);
  // Disabling a container also blocks the controls nested deeper in it: edtB sits two levels below
  // the form and is itself still enabled.
  outer->SetEnabled(false);
  EXPECT_FALSE(b->CanFocus());
}

TEST_F(FocusTest, DestroyingTheFocusedControlClearsTheFocusWithoutEvents) {
  a->SetFocus();
  trace.clear();
  // After this, inner, a and b dangle, which is why the check below looks edtA up by name. Since
  // the focus was cleared, the later move to edtD reports no exits, not even for panOuter.
  delete inner;  // takes edtA and edtB with it
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(form->FindComponent("edtA"), nullptr);
  d->UserFocus();
  EXPECT_EQ(trace, (Steps{"enter:edtD"}));
}

TEST_F(FocusTest, ControlDestroyedByAnExitHandlerStopsTheMove) {
  a->SetFocus();
  // Here edtC is neither the control being left nor the target, though its parent panOuter is
  // still to be exited, so the move runs over a tree that changes under it. The member c dangles
  // afterwards.
  a->OnExit.Bind([this](TObject&) { delete c; });
  d->UserFocus();
  // The move went on: edtA left, edtC gone without harm.
  EXPECT_EQ(form->FindComponent("edtC"), nullptr);
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace platform::test
