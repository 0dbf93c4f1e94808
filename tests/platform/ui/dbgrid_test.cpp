/*
 * Drives a data-bound grid, a text label and a navigator through simulated keys, clicks and
 * paints, and checks the dataset, the editor and the recorded canvas after each action. GridTest
 * builds a form with a two-row client dataset, a data source, the grid and a plain edit that takes
 * the focus away when a test needs it. GridPaintTest adds a draw handler and event counters, so
 * that Paint can compare what was drawn with the fields and show that the dataset stayed still.
 * GridSelectTest turns on multiple selection over five rows. Tests load rows first, then place the
 * focus with GoTo or a click, then act, because keys go to the control that has the focus.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/dbtext.h"
#include "platform/ui/edit.h"
#include "tests/platform/ui/ui_fixture.h"

namespace platform::test {
namespace {

// The operator plan in small: tree code (masked), name, percentage.
class GridTest : public UiTest {
 protected:
  // The order matters: the fields are attached to the dataset before Load opens it, and the grid
  // gets its columns before its data source. Derived fixtures call this first and then load their
  // own rows over the two given here.
  void SetUp() override {
    UiTest::SetUp();
    cds = new TClientDataSet(form);
    cds->SetName("cdsPlanOper");
    cod = new TStringField(form);
    cod->SetFieldName("CDARVPROCESS");
    cod->SetSize(20);
    cod->SetDisplayLabel("Código");
    // Hidden on purpose: an explicit column must show the field all the same, which the title test
    // checks.
    cod->SetVisible(false);
    cod->SetDataSet(cds);
    nm = new TStringField(form);
    nm->SetFieldName("NMPROCESSO");
    nm->SetSize(100);
    nm->SetDisplayLabel("Processo");
    nm->SetDataSet(cds);
    perc = new TFloatField(form);
    perc->SetFieldName("VRPERCTEMPOEST");
    perc->SetDisplayLabel("Estimado (%)");
    perc->SetDataSet(cds);
    Load({{"010101", "Montagem", 30.0}, {"010102", "Pintura", 20.0}});

    dts = new TDataSource(form);
    dts->SetDataSet(cds);
    grid = Make<TDBGrid>("dbgPlanOper");
    // This column has a caption of its own, while the second one has none and falls back to the
    // field's display label. NMPROCESSO gets no column, so column index 0 is the code and 1 the
    // percentage throughout the tests.
    TColumn& c0 = grid->Columns().Add();
    c0.SetFieldName("CDARVPROCESS");
    c0.SetTitleCaption("Processo");
    grid->Columns().Add().SetFieldName("VRPERCTEMPOEST");
    grid->SetDataSource(dts);
    // Removes one flag and keeps the others, so the tests do not depend on the full default set.
    grid->SetOptions(grid->Options() & ~dgIndicator);
    other = Make<TEdit>("edtOther");
    form->Show();
    // Tests start with the focus outside the grid. One that types into the grid must first call
    // GoTo or focus the grid itself.
    other->SetFocus();
  }

  // Replaces the whole content of the dataset and opens it, since nothing here calls Open. It also
  // reopens a dataset that an earlier step closed. An empty list gives an open dataset with fields
  // but no rows.
  void Load(const std::vector<std::tuple<std::string, std::string, double>>& rows) {
    DataPacket p;
    p.fields = {{"CDARVPROCESS", FieldType::String, 20},
                {"NMPROCESSO", FieldType::String, 100},
                {"VRPERCTEMPOEST", FieldType::Float, 0}};
    // The values must stand in the same order as p.fields above, because a row carries no field
    // names.
    for (const auto& [c, n, v] : rows) p.rows.push_back({Variant(c), Variant(n), Variant(v)});
    cds->SetData(Variant(std::move(p)));
  }

  // Focuses the grid on the percentage cell of row `recno`.
  void GoTo(int recno, const char* field = "VRPERCTEMPOEST") {
    // Goes through simulated clicks rather than the dataset, so it takes the focus, and a pending
    // edit in another row is posted on the way.
    grid->UserClickRow(recno);
    grid->UserClickColumn(field);
    // ASSERT_EQ returns from GoTo only. After a failure here the calling test still runs on, so
    // later failures may merely follow from this one.
    ASSERT_EQ(form->ActiveControl(), grid);
  }

  // These objects are created with the form as owner, so the tests keep plain pointers and do not
  // delete them.
  TClientDataSet* cds = nullptr;
  TStringField* cod = nullptr;
  TStringField* nm = nullptr;
  TFloatField* perc = nullptr;
  TDataSource* dts = nullptr;
  TDBGrid* grid = nullptr;
  TEdit* other = nullptr;
};

// Column 0 has a caption, which wins over the field's label "Código". Column 1 has none and shows
// "Estimado (%)" from the field.
TEST_F(GridTest, TitlesComeFromTheColumnElseTheFieldAndHiddenFieldsAreShown) {
  EXPECT_EQ(grid->Columns()[0].TitleCaption(), "Processo");
  EXPECT_EQ(grid->Columns()[1].TitleCaption(), "Estimado (%)");
  EXPECT_EQ(grid->Columns()[0].Field(), cod);  // although cod is not Visible
  EXPECT_EQ(grid->CellText(0), "010101");
}

// Follows one value through its three places: the editor's text, the field and the posted row.
// Typing changes only the first; Enter writes the text to the field and posts the row, and Escape
// drops both the text and the edit.
TEST_F(GridTest, TypingStartsAnEditEnterPostsEscapeCancels) {
  GoTo(1);
  form->UserType("45");
  EXPECT_EQ(cds->State(), dsEdit);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->EditorText(), "45");  // the typed character replaced "30"
  EXPECT_EQ(grid->CellText(1), "45");
  EXPECT_DOUBLE_EQ(perc->AsFloat(), 30.0);  // not written before the cell is left
  form->UserKey(VK_RETURN);
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_DOUBLE_EQ(perc->AsFloat(), 45.0);

  form->UserType("9");
  form->UserKey(VK_ESCAPE);
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_DOUBLE_EQ(perc->AsFloat(), 45.0);
  // Only the posted 45 counts. The edit begun with "9" was cancelled and leaves no change behind.
  EXPECT_EQ(cds->ChangeCount(), 1);
}

// F2 opens the editor with the caret behind the old text, so "5" makes "205" out of "20". Opening
// alone leaves the dataset browsing; the first character starts the edit.
TEST_F(GridTest, F2OpensTheEditorKeepingTheText) {
  GoTo(2);
  form->UserKey(VK_F2);
  EXPECT_EQ(grid->EditorText(), "20");
  EXPECT_EQ(cds->State(), dsBrowse);  // not yet an edit
  form->UserType("5");
  EXPECT_EQ(grid->EditorText(), "205");
  EXPECT_EQ(cds->State(), dsEdit);
}

TEST_F(GridTest, MovingToAnotherRowPostsTheEdit) {
  GoTo(1);
  form->UserType("12");
  form->UserKey(VK_DOWN);
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_EQ(cds->RecNo(), 2);
  // The cursor already stands on row 2, so the test goes back to row 1 to read what was posted
  // there.
  cds->First();
  EXPECT_DOUBLE_EQ(perc->AsFloat(), 12.0);
}

// Whether a new row survives the loss of focus depends on whether something was typed into it.
// Untouched, it is cancelled and leaves neither a row nor a change; with "7" typed, it stays open
// in dsInsert.
TEST_F(GridTest, DownOnTheLastRowAppendsAndAnUnchangedNewRowIsCancelledOnExit) {
  GoTo(2);
  form->UserKey(VK_DOWN);
  EXPECT_EQ(cds->State(), dsInsert);
  form->UserKey(VK_DOWN);  // from the unchanged new row: stays
  EXPECT_EQ(cds->State(), dsInsert);
  other->UserFocus();  // the grid loses the focus
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_EQ(cds->RecordCount(), 2);
  EXPECT_EQ(cds->ChangeCount(), 0);

  GoTo(2);
  form->UserKey(VK_DOWN);
  form->UserType("7");
  other->UserFocus();  // a changed new row is kept, still being inserted
  EXPECT_EQ(cds->State(), dsInsert);
  EXPECT_DOUBLE_EQ(perc->AsFloat(), 7.0);  // the editor's text was written on leaving
}

// The new row opens at position 2, before "Pintura". Up cancels it and does nothing more: the
// cursor is back on record 2 and does not go on to record 1.
TEST_F(GridTest, InsertInsertsAndUpFromAnUnchangedNewRowCancelsIt) {
  GoTo(2);
  form->UserKey(VK_INSERT);
  EXPECT_EQ(cds->State(), dsInsert);
  form->UserKey(VK_UP);
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_EQ(cds->RecordCount(), 2);
  EXPECT_EQ(cds->RecNo(), 2);
}

TEST_F(GridTest, CtrlDeleteConfirmsThenDeletes) {
  GoTo(1);
  // The question is still asked and recorded, although it is answered with no. That is why two
  // records are counted further down, and index 1 is the confirmed one.
  form->UserKey(VK_DELETE, ssCtrl);  // no answer queued: "no"
  EXPECT_EQ(cds->RecordCount(), 2);
  dialogs.QueueConfirm(true);
  form->UserKey(VK_DELETE, ssCtrl);
  EXPECT_EQ(cds->RecordCount(), 1);
  EXPECT_EQ(cod->AsString(), "010102");
  ASSERT_EQ(dialogs.Records().size(), 2u);
  EXPECT_EQ(dialogs.Records()[1].text, "Excluir o registro?");
  form->UserKey(VK_DELETE);  // without Ctrl: nothing
  EXPECT_EQ(cds->RecordCount(), 1);
}

// Two separate reasons stop the deletion, the query handler and the read-only grid. Each must act
// before the confirmation, so the list of dialogs stays empty.
TEST_F(GridTest, CtrlDeleteDeletesNothingWhenRefusedOrReadOnly) {
  grid->OnDeleteQuery.Bind([](TObject&, bool& allowed) { allowed = false; });
  GoTo(1);
  form->UserKey(VK_DELETE, ssCtrl);
  EXPECT_EQ(cds->RecordCount(), 2);
  EXPECT_TRUE(dialogs.Records().empty());  // refused before it asks
  // Takes the first reason away, so that the second half tests the read-only grid alone.
  grid->OnDeleteQuery.Clear();
  grid->SetReadOnly(true);
  form->UserKey(VK_DELETE, ssCtrl);
  EXPECT_EQ(cds->RecordCount(), 2);
  EXPECT_TRUE(dialogs.Records().empty());
}

// The same keys have two meanings: without an editor they change the column, with an open editor
// they move the caret and the column stays at 1.
TEST_F(GridTest, LeftAndRightMoveTheCaretInTheEditorElseToTheNextShownColumn) {
  grid->Columns().Add().SetFieldName("NMPROCESSO");
  GoTo(1, "CDARVPROCESS");
  const struct {
    uint16_t key;
    int column;
  } steps[] = {
      {VK_LEFT, 0},                                 // the first column: stays
      {VK_RIGHT, 1}, {VK_RIGHT, 2}, {VK_RIGHT, 2},  // the last column: stays
      {VK_LEFT, 1},  {VK_LEFT, 0},
  };
  // Each step starts from the column the previous one reached, so the order of the table is part
  // of the test.
  for (const auto& s : steps) {
    form->UserKey(s.key);
    EXPECT_EQ(grid->SelectedIndex(), s.column);
  }
  // The walk above ended on column 0, so hiding column 1 leaves 2 as the next shown one. The
  // indexes do not close up around a hidden column.
  grid->Columns().Items(1).SetVisible(false);
  form->UserKey(VK_RIGHT);
  EXPECT_EQ(grid->SelectedIndex(), 2);  // over the hidden column
  form->UserKey(VK_LEFT);
  EXPECT_EQ(grid->SelectedIndex(), 0);

  grid->Columns().Items(1).SetVisible(true);
  GoTo(1);
  form->UserKey(VK_F2);
  form->UserType("5");
  EXPECT_EQ(grid->EditorText(), "305");
  // The caret goes from behind "305" to before the 5, so the next character gives "3015". Right
  // then passes the 5, and "2" lands at the end.
  form->UserKey(VK_LEFT);
  form->UserType("1");
  EXPECT_EQ(grid->EditorText(), "3015");
  form->UserKey(VK_RIGHT);
  form->UserType("2");
  EXPECT_EQ(grid->EditorText(), "30152");
  EXPECT_EQ(grid->SelectedIndex(), 1);
  form->UserKey(VK_LEFT);
  form->UserKey(VK_LEFT);
  // Two steps left in "30152" put the caret between 1 and 5, so Delete takes the 5 and leaves
  // "3012".
  form->UserKey(VK_DELETE);  // the character after the caret
  EXPECT_EQ(grid->EditorText(), "3012");
  EXPECT_EQ(cds->State(), dsEdit);
}

// Leaving a column writes the editor's text to the field, then fires the exit event, and only then
// changes the column and fires the enter event. An exception from the exit event stops the
// sequence there, so no enter event is recorded for the first Tab.
TEST_F(GridTest, AnExceptionFromTheColumnExitKeepsTheColumn) {
  GoTo(1, "CDARVPROCESS");
  std::vector<std::string> seen;
  // Bound after GoTo, so the clicks that place the focus add nothing to the recorded list.
  grid->OnColExit.Bind([&](TObject&) {
    seen.push_back("exit:" + grid->SelectedField()->FieldName() + "=" + cod->AsString());
    if (cod->AsString() == "999999") throw Exception("Processo não cadastrado");
  });
  grid->OnColEnter.Bind(
      [&](TObject&) { seen.push_back("enter:" + grid->SelectedField()->FieldName()); });
  form->UserType("999999");
  form->UserKey(VK_TAB);
  EXPECT_EQ(grid->SelectedIndex(), 0);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Processo não cadastrado"}));
  // The row is still being edited after the failed exit, so the field can be corrected directly.
  // The next Tab then passes the same check.
  cod->SetAsString("010103");
  form->UserKey(VK_TAB);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  // The editor's text reached the field before the exit event looked at it.
  EXPECT_EQ(seen, (std::vector<std::string>{"exit:CDARVPROCESS=999999", "exit:CDARVPROCESS=010103",
                                            "enter:VRPERCTEMPOEST"}));
}

TEST_F(GridTest, ABeforeEditVetoStopsTypingSilently) {
  // Abort raises the silent exception: it stops the edit like any other, but no message reaches
  // the user. So the test expects both no editor and no error.
  cds->BeforeEdit.Bind([](TDataSet&) { Abort(); });
  GoTo(1);
  form->UserType("5");
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(GridTest, KeyPressFilterDiscardsCharactersBeforeTheGridSeesThem) {
  grid->OnKeyPress.Bind([](TObject&, char32_t& ch) {
    // Setting ch to 0 is how a handler swallows a character. Of "a1-.2 " only the two digits get
    // through.
    if (!(ch >= U'0' && ch <= U'9') && ch != U',' && ch != 8 && ch != 13 && ch != 27) ch = 0;
  });
  GoTo(1);
  form->UserType("a1-.2 ");
  EXPECT_EQ(grid->EditorText(), "12");
}

// The conversion happens when the cell is left, not while typing. As "1x" fails there, Enter
// neither posts nor closes the editor, and the field keeps 30, so the user can correct the text.
TEST_F(GridTest, ALeftCellWithTextThatIsNoNumberIsAnErrorAndKeepsTheEditor) {
  GoTo(1);
  form->UserType("1x");
  form->UserKey(VK_RETURN);
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_EQ(cds->State(), dsEdit);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->EditorText(), "1x");
  EXPECT_DOUBLE_EQ(perc->AsFloat(), 30.0);
}

TEST_F(GridTest, TheCellEditorFollowsTheFieldsMask) {
  // The middle part of the mask, 0, keeps the dots out of the stored value: the editor shows
  // "02.03.04" while the field holds "020304". The last part is the character shown for empty
  // positions.
  cod->SetEditMask("99.99.99;0;_");
  GoTo(1, "CDARVPROCESS");
  form->UserType("x");  // fits no position: the row is not even edited
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_FALSE(grid->EditorMode());
  // The "a" fits no position and is skipped without moving the caret, so 0 and 2 fill the first
  // pair and the rest shows blanks.
  form->UserType("0a2");
  EXPECT_EQ(grid->EditorText(), "02.__.__");
  form->UserType("0304");
  EXPECT_EQ(grid->EditorText(), "02.03.04");
  form->UserKey(VK_TAB);
  EXPECT_EQ(cod->AsString(), "020304");
  EXPECT_EQ(cod->DisplayText(), "02.03.04");

  grid->UserClickColumn("CDARVPROCESS");
  form->UserKey(VK_F2);
  EXPECT_EQ(grid->EditorText(), "02.03.04");
  cod->SetEditMask("00.00;0;_");  // required positions
  // Leaving the cell and coming back closes the editor that was opened under the old mask. The "1"
  // typed next starts a new one under "00.00".
  grid->UserClickColumn("VRPERCTEMPOEST");
  grid->UserClickColumn("CDARVPROCESS");
  form->UserType("1");
  form->UserKey(VK_TAB);  // "1_.__" leaves required positions empty
  EXPECT_EQ(grid->SelectedIndex(), 0);
  ASSERT_EQ(Errors().size(), 1u);
  // The planner reads what is wrong and what to do, in Portuguese.
  const std::string error = Errors()[0];
  // Only the beginning and the end are compared, which leaves open how the message names the field
  // between them.
  EXPECT_TRUE(error.starts_with("O valor '1_.__' não preenche a máscara do campo '")) << error;
  EXPECT_TRUE(error.ends_with("Complete o valor ou tecle Esc para desfazer a digitação.")) << error;
}

// A field can bring the user to its own cell: the grid looks for a column bound to that field,
// selects it and opens the editor. When no column shows the field, as with nm, the selection stays
// where it was.
TEST_F(GridTest, FocusControlSelectsTheColumnAndOpensTheEditor) {
  GoTo(1, "CDARVPROCESS");
  cds->Edit();
  perc->FocusControl();
  EXPECT_EQ(grid->SelectedField(), perc);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->EditorText(), "30");
  nm->FocusControl();  // no column shows it: nothing moves
  EXPECT_EQ(grid->SelectedField(), perc);
}

// Checks the order of painting: the grid draws a cell by itself first and the handler draws over
// it. While a row is painted the fields read that row, so nm gives "Montagem" for the first row
// although the second is current.
TEST_F(GridTest, DrawEventFollowsTheDefaultDrawingWithTheColumnIndex) {
  struct Call {
    int data_col;
    std::string field;
    bool selected;
    TRect rect;
  };
  std::vector<Call> calls;
  grid->OnDrawColumnCell.Bind(
      [&](TObject&, const TRect& r, int data_col, TColumn& col, TGridDrawState st) {
        calls.push_back({data_col, col.FieldName(), st.Selected, r});
        grid->Canvas().FillRect(r);
        grid->Canvas().TextRect(r, r.Left + 3, r.Top + 3, nm->DisplayText());
      });
  grid->Columns().Items(0).SetWidth(345);
  GoTo(2);
  grid->Paint();
  ASSERT_EQ(calls.size(), 4u);  // two rows of two cells, top to bottom
  EXPECT_EQ(calls[2].data_col, 0);
  EXPECT_EQ(calls[2].field, "CDARVPROCESS");
  EXPECT_FALSE(calls[2].selected);
  EXPECT_EQ(calls[3].data_col, 1);
  EXPECT_TRUE(calls[3].selected);
  EXPECT_FALSE(calls[1].selected);  // the same column in another row
  // Without a row CellRect means the current record, here 2, which is why it matches the third
  // call. The second argument in the next check names record 1 instead.
  EXPECT_EQ(calls[2].rect, grid->CellRect(0));
  EXPECT_EQ(calls[0].rect, grid->CellRect(0, 1));
  EXPECT_EQ(calls[2].rect.Width(), 345);
  EXPECT_EQ(calls[2].rect.Top - calls[0].rect.Top, 19);  // one row and its line below
  const auto& ops = backend.CanvasOps(*grid);
  // Four operations for each of four cells. Cells start at 0, 4, 8 and 12, so 9 is the default
  // text of the second row's code and 11 the handler's text in the same cell.
  ASSERT_EQ(ops.size(), 16u);          // per cell: default fill and text, then the handler's
  EXPECT_EQ(ops[1].text, "010101");    // default text of the first row's tree code cell
  EXPECT_EQ(ops[3].text, "Montagem");  // drawn over it by the handler, for that row
  EXPECT_EQ(ops[9].text, "010102");
  EXPECT_EQ(ops[11].text, "Pintura");
  EXPECT_EQ(ops[12].brush.Color, clHighlight);  // selected cell
  // Operation 4 is the default fill of the percentage cell in the first row. It shares the column
  // with the selected cell but not the row, so it must not be highlighted.
  EXPECT_NE(ops[4].brush.Color, clHighlight);
}

// What a draw handler sees of each painted row, and whether painting disturbed anything.
struct Painted {
  std::vector<std::string> rows;   // "code name perc" per row drawn, top to bottom
  std::vector<std::string> flags;  // "row:col" of the cells drawn Selected / Focused
  std::vector<std::string> texts;  // default text drawn in the percentage cells
};

// Records what the draw handler reads for each row and counts the events of dataset and source.
// Its handler draws nothing itself, so the canvas holds only the grid's default drawing.
class GridPaintTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    Load({{"010101", "Montagem", 30.0},
          {"010102", "Pintura", 20.0},
          {"010103", "Lixa", 10.0},
          {"010104", "Solda", 5.0}});
    grid->OnDrawColumnCell.Bind(
        [this](TObject&, const TRect& r, int data_col, TColumn&, TGridDrawState st) {
          const int line = (r.Top - 19) / 19;
          EXPECT_EQ(r, grid->CellRect(data_col, grid->TopRow() + line));
          // The handler runs once per cell, so the row's text is taken at the first column only
          // and each row appears once.
          if (data_col == 0) {
            seen.rows.push_back(cod->AsString() + " " + nm->DisplayText() + " " + perc->AsString());
          }
          // An entry holds the letter and the zero-based line on the screen. With the third row
          // current and the grid focused, the list is "S2", "F2".
          if (st.Selected) seen.flags.push_back("S" + std::to_string(line));
          if (st.Focused) seen.flags.push_back("F" + std::to_string(line));
        });
    auto count = [this](TDataSet&) { ++dataset_events; };
    // All six events share one counter. It only has to show that none of them fired during a
    // paint, not which one did.
    for (Event<TDataSet&>* e : {&cds->BeforeScroll, &cds->AfterScroll, &cds->BeforeEdit,
                                &cds->BeforePost, &cds->BeforeCancel, &cds->BeforeInsert}) {
      e->Bind(count);
    }
    dts->OnDataChange.Bind([this](TObject&, TField*) { ++source_events; });
    dts->OnStateChange.Bind([this](TObject&) { ++source_events; });
  }

  // Paints once and checks that the dataset did not notice.
  Painted Paint() {
    seen = {};
    // Drops the operations of earlier paints; otherwise the fixed positions used below would pick
    // up old text.
    backend.ClearCanvas(*grid);
    const int recno = cds->RecNo();
    const TDataSetState state = cds->State();
    const std::string current = nm->AsString();
    // Reset just before painting, because the steps that prepared the case have fired events of
    // their own.
    dataset_events = source_events = 0;
    grid->Paint();
    EXPECT_EQ(cds->RecNo(), recno);
    EXPECT_EQ(cds->State(), state);
    EXPECT_EQ(nm->AsString(), current);
    EXPECT_EQ(dataset_events, 0);
    EXPECT_EQ(source_events, 0);
    const auto& ops = backend.CanvasOps(*grid);
    // Per row: fill and text of the code cell, then of the percentage cell.
    for (size_t i = 3; i < ops.size(); i += 4) seen.texts.push_back(ops[i].text);
    return seen;
  }

  Painted seen;
  int dataset_events = 0;
  int source_events = 0;
};

TEST_F(GridPaintTest, EveryRowIsDrawnWithTheFieldsReadingIt) {
  struct Case {
    const char* name;
    // Runs after the common reset in the loop, so a case states only what differs from four plain
    // rows with the focus outside the grid.
    std::function<void()> setup;
    std::vector<std::string> rows;
    std::vector<std::string> flags;
  };
  const std::vector<Case> cases = {
      {"browse, third row current, grid focused",
       [&] { GoTo(3); },
       {"010101 Montagem 30", "010102 Pintura 20", "010103 Lixa 10", "010104 Solda 5"},
       {"S2", "F2"}},
      {"not focused: no selection unless always shown",
       [&] {
         cds->SetRecNo(2);
         grid->SetOptions(grid->Options() | dgAlwaysShowSelection);
       },
       {"010101 Montagem 30", "010102 Pintura 20", "010103 Lixa 10", "010104 Solda 5"},
       {"S1"}},
      {"filtered",
       [&] {
         cds->SetFilter("VRPERCTEMPOEST < 25");
         cds->SetFiltered(true);
         cds->Last();
       },
       {"010102 Pintura 20", "010103 Lixa 10", "010104 Solda 5"},
       {}},
      {"the current row being edited shows what was typed",
       [&] {
         GoTo(2, "CDARVPROCESS");
         form->UserType("090909");
         form->UserKey(VK_TAB);  // written into the field, the row still being edited
         ASSERT_EQ(cds->State(), dsEdit);
       },
       {"010101 Montagem 30", "090909 Pintura 20", "010103 Lixa 10", "010104 Solda 5"},
       {"S1", "F1"}},
      {"a new row where it is being inserted",
       [&] {
         GoTo(3);
         form->UserKey(VK_INSERT);
         ASSERT_EQ(cds->State(), dsInsert);
       },
       {"010101 Montagem 30", "010102 Pintura 20", "  ", "010103 Lixa 10", "010104 Solda 5"},
       {"S2", "F2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The focus leaves the grid and the filter goes before the reload, so the focus, edit or
    // filter of one case does not reach into the next.
    other->SetFocus();
    cds->SetFiltered(false);
    Load({{"010101", "Montagem", 30.0},
          {"010102", "Pintura", 20.0},
          {"010103", "Lixa", 10.0},
          {"010104", "Solda", 5.0}});
    grid->SetOptions(grid->Options() & ~dgAlwaysShowSelection);
    c.setup();
    EXPECT_EQ(grid->VisibleRowCount(), static_cast<int>(c.rows.size()));
    const Painted p = Paint();
    EXPECT_EQ(p.rows, c.rows);
    EXPECT_EQ(p.flags, c.flags);
  }
}

// The grid draws the open cell from the editor's text, "45", while a handler reading the field for
// the same row still gets 20. The other rows draw their stored values.
TEST_F(GridPaintTest, TheOpenCellEditorShowsItsTextWhileTheFieldKeepsTheStoredValue) {
  GoTo(2);
  form->UserType("45");
  ASSERT_TRUE(grid->EditorMode());
  const Painted p = Paint();
  EXPECT_EQ(p.texts, (std::vector<std::string>{"30", "45", "10", "5"}));
  EXPECT_EQ(p.rows[1], "010102 Pintura 20");  // not written before the cell is left
}

// The view moves only as far as it must to keep the current row visible, and it stays put while
// the cursor moves inside it. The steps build on each other: each one starts from the cursor,
// filter and size that the previous one left.
TEST_F(GridPaintTest, AShortGridShowsTheRowsThatFitAndFollowsTheCurrentRow) {
  Load({{"1", "a", 1}, {"2", "b", 2}, {"3", "c", 3}, {"4", "d", 4}, {"5", "e", 5}, {"6", "f", 6}});
  grid->SetBounds(0, 0, 400, 19 + 3 * 19);  // titles and three rows
  struct Step {
    const char* name;
    std::function<void()> act;
    int top;
    int shown;
    const char* first;  // code of the top row
  };
  const std::vector<Step> steps = {
      {"opened", [] {}, 1, 3, "1"},
      {"down to the last shown row", [&] { cds->MoveBy(2); }, 1, 3, "1"},
      {"one below: scrolls by one", [&] { cds->Next(); }, 2, 3, "2"},
      {"last", [&] { cds->Last(); }, 4, 3, "4"},
      {"up within the view", [&] { cds->MoveBy(-2); }, 4, 3, "4"},
      {"one above the top", [&] { cds->Prior(); }, 3, 3, "3"},
      {"a filter leaving two rows",
       [&] {
         cds->SetFilter("VRPERCTEMPOEST > 4");
         cds->SetFiltered(true);
       },
       1, 2, "5"},
      {"no filter, last, delete: no room left empty",
       [&] {
         // Deleting record 6 leaves five rows. Staying at top row 4 would leave a line empty, so
         // the view goes back to 3 and shows 3, 4 and 5.
         cds->SetFiltered(false);
         cds->Last();
         cds->Delete();
       },
       3, 3, "3"},
      {"appending below the last row", [&] { cds->Append(); }, 4, 3, "4"},
      {"cancelled", [&] { cds->Cancel(); }, 3, 3, "3"},
      {"smaller than a row: still one", [&] { grid->SetBounds(0, 0, 400, 5); }, 5, 1, "5"},
      {"never sized: every row", [&] { grid->SetBounds(0, 0, 400, 0); }, 1, 5, "1"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(grid->TopRow(), s.top);
    EXPECT_EQ(grid->VisibleRowCount(), s.shown);
    const Painted p = Paint();
    ASSERT_EQ(p.rows.size(), static_cast<size_t>(s.shown));
    EXPECT_EQ(p.rows.front().substr(0, 1), s.first);
    // Holds only because the current row is in view after each step; records outside the view get
    // an empty rectangle, as the next checks show.
    EXPECT_EQ(grid->CellRect(1), grid->CellRect(1, cds->RecNo()));
    EXPECT_EQ(grid->CellRect(1, s.top + s.shown), TRect{});  // below the view
    if (s.top > 1) {
      EXPECT_EQ(grid->CellRect(1, s.top - 1), TRect{});  // above it
    }
  }
}

TEST_F(GridPaintTest, NothingIsDrawnWithoutRowsOrData) {
  Load({});
  EXPECT_EQ(grid->VisibleRowCount(), 0);
  EXPECT_EQ(grid->TopRow(), 0);
  EXPECT_TRUE(Paint().rows.empty());
  // With no rows the current cell still has a place, directly below the 19 pixels of the titles.
  EXPECT_EQ(grid->CellRect(1).Top, 19);  // where a new row appears
  cds->Close();
  EXPECT_TRUE(Paint().rows.empty());
}

// Painting steers the fields from row to row, so a handler that throws, moves the cursor or writes
// a field must not leave them on the wrong row. The last two are refused with an exception, and in
// all three cases the cursor and the fields return to record 1.
TEST_F(GridPaintTest, AFailingOrMeddlingHandlerLeavesTheCursorAndFieldsOnTheCurrentRow) {
  struct Case {
    const char* name;
    std::function<void()> meddle;
  };
  const std::vector<Case> cases = {
      {"throws", [] { throw Exception("draw failed"); }},
      {"moves the cursor", [&] { cds->Next(); }},
      {"writes a field", [&] { nm->SetAsString("x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GoTo(1);
    int calls = 0;
    // Removes the fixture's handler in the first round and the previous round's handler later, so
    // the call count belongs to this case alone.
    grid->OnDrawColumnCell.Clear();
    grid->OnDrawColumnCell.Bind([&](TObject&, const TRect&, int, TColumn&, TGridDrawState) {
      // Two cells per row make the third call the first cell of row 2, when the fields read a row
      // other than the current one. The count staying at 3 shows that painting ends at the
      // exception.
      if (++calls == 3) c.meddle();  // in the second row
    });
    EXPECT_THROW(grid->Paint(), Exception);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(cds->RecNo(), 1);
    EXPECT_EQ(nm->AsString(), "Montagem");
    EXPECT_EQ(cds->ChangeCount(), 0);
    cds->Next();  // the dataset is free again
    EXPECT_EQ(nm->AsString(), "Pintura");
  }
}

// The button is ignored until the selected column has the ellipsis style, so the handler is bound
// from the start and counts no click before that.
TEST_F(GridTest, EditButtonFiresOnlyOnEllipsisColumns) {
  int clicks = 0;
  grid->OnEditButtonClick.Bind([&](TObject&) { ++clicks; });
  GoTo(1, "CDARVPROCESS");
  grid->UserEditButton();
  EXPECT_EQ(clicks, 0);
  grid->Columns()[0].SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
  grid->UserEditButton();
  EXPECT_EQ(clicks, 1);
}

TEST_F(GridTest, TypingIntoAnEmptyDatasetInserts) {
  Load({});
  // GoTo cannot be used here, as there is no row to click, so the grid is given the focus
  // directly.
  grid->UserFocus();
  form->UserType("5");
  EXPECT_EQ(cds->State(), dsInsert);
  EXPECT_EQ(grid->EditorText(), "5");
}

// Starting at the first cell, three Tabs visit the remaining cells of the two rows. The fourth
// finds no further cell and hands the focus to the next control.
TEST_F(GridTest, TabMovesBetweenCellsThenRowsThenLeavesTheGrid) {
  GoTo(1, "CDARVPROCESS");
  std::vector<std::string> cells;
  for (int i = 0; i < 4; ++i) {
    form->UserKey(VK_TAB);
    TWinControl* f = form->ActiveControl();
    cells.push_back(f == grid
                        ? std::to_string(cds->RecNo()) + ":" + grid->SelectedField()->FieldName()
                        : f->Name());
  }
  EXPECT_EQ(cells, (std::vector<std::string>{"1:VRPERCTEMPOEST", "2:CDARVPROCESS",
                                             "2:VRPERCTEMPOEST", "edtOther"}));
  // The grid comes back with the cell it was left on, the last one, so Shift+Tab goes to the code
  // cell of the same row.
  grid->UserFocus();
  form->UserKey(VK_TAB, ssShift);
  EXPECT_EQ(grid->SelectedField(), cod);
}

TEST_F(GridTest, ReadOnlyFieldsAndColumnsAreNotEdited) {
  GoTo(1, "CDARVPROCESS");
  cod->SetReadOnly(true);
  form->UserType("1");
  EXPECT_EQ(cds->State(), dsBrowse);
  // Makes the field writable again, so that the second half proves the column's own read-only flag
  // enough to block both typing and F2.
  cod->SetReadOnly(false);
  grid->Columns()[0].SetReadOnly(true);
  form->UserType("1");
  form->UserKey(VK_F2);
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_FALSE(grid->EditorMode());
}

TEST_F(GridTest, TheEditorOfAStringFieldStopsAtItsSize) {
  cod->SetEditMask("");
  GoTo(1, "CDARVPROCESS");
  // Five characters more than the field's size of 20. The surplus is dropped while typing, so
  // Enter has nothing to reject.
  form->UserType(std::string(25, '1'));
  EXPECT_EQ(grid->EditorText(), std::string(20, '1'));
  form->UserKey(VK_RETURN);
  EXPECT_EQ(cod->AsString(), std::string(20, '1'));
}

TEST_F(GridTest, ClickingAnotherRowPostsThePendingEdit) {
  GoTo(1);
  form->UserType("33");
  grid->UserClickRow(2);
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_EQ(cds->RecNo(), 2);
  cds->First();
  EXPECT_DOUBLE_EQ(perc->AsFloat(), 33.0);
}

// A write from the program replaces the text in the open editor. Without that, leaving the cell
// would put the old "0102" over the new value.
TEST_F(GridTest, AProgramWritingTheEditedFieldUpdatesTheEditor) {
  GoTo(1, "CDARVPROCESS");
  form->UserType("0102");
  cod->SetAsString("090909");  // a lookup filling the row
  EXPECT_EQ(grid->EditorText(), "090909");
  grid->UserClickColumn("VRPERCTEMPOEST");
  EXPECT_EQ(cod->AsString(), "090909");
}

// The dataset holds two rows, so 3 names none. The error goes to the list of messages and the
// cursor stays where it was.
TEST_F(GridTest, ClickingARowNotShownIsAnError) {
  grid->UserClickRow(3);
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_EQ(cds->RecNo(), 1);
}

TEST_F(GridTest, DestroyingAFormWhoseDataIsDestroyedBeforeItsControls) {
  // Controls created before the dataset and source they show: the form destroys the
  // source and dataset first; the controls must let go of them cleanly (asan).
  TForm* f2 = nullptr;
  app->CreateForm(f2);
  auto* g2 = new TDBGrid(f2);
  g2->SetParent(f2);
  auto* t2 = new TDBText(f2);
  t2->SetParent(f2);
  auto* n2 = new TDBNavigator(f2);
  n2->SetParent(f2);
  auto* c2 = new TClientDataSet(f2);
  DataPacket p;
  p.fields = {{"A", FieldType::String, 5}};
  p.rows = {{Variant("x")}};
  c2->SetData(Variant(std::move(p)));
  auto* s2 = new TDataSource(f2);
  s2->SetDataSet(c2);
  g2->SetDataSource(s2);
  t2->SetDataSource(s2);
  t2->SetDataField("A");
  n2->SetDataSource(s2);
  f2->Show();
  g2->SetFocus();
  // Leaves an edit and an open editor pending, so the source is destroyed while the grid is still
  // in use. The label keeps showing "x", as "y" has not reached the field.
  f2->UserType("y");
  EXPECT_EQ(c2->State(), dsEdit);
  EXPECT_TRUE(g2->EditorMode());
  EXPECT_EQ(g2->Columns().Count(), 1);  // a default column for the visible field
  EXPECT_EQ(t2->Caption(), "x");
  delete s2;  // the source goes first: the controls see no dataset
  EXPECT_EQ(g2->DataSet(), nullptr);
  EXPECT_EQ(t2->Caption(), "");
  delete f2;
}

// The label shows text only while it has both a field name and an open dataset. Taking either away
// empties the caption.
TEST_F(GridTest, ADataTextLabelFollowsTheCurrentRow) {
  auto* dbt = new TDBText(form);
  dbt->SetParent(form);
  dbt->SetDataSource(dts);
  dbt->SetDataField("NMPROCESSO");
  EXPECT_EQ(dbt->Caption(), "Montagem");
  cds->Next();
  EXPECT_EQ(dbt->Caption(), "Pintura");
  dbt->SetDataField("");
  EXPECT_EQ(dbt->Caption(), "");
  dbt->SetDataField("NMPROCESSO");
  cds->Close();
  EXPECT_EQ(dbt->Caption(), "");
}

TEST_F(GridTest, NavigatorButtonsFollowTheState) {
  auto* nav = new TDBNavigator(form);
  nav->SetParent(form);
  nav->SetDataSource(dts);
  // The cursor is on the first row of a browsing dataset: there is nothing before it and nothing
  // to post.
  EXPECT_FALSE(nav->ButtonEnabled(TNavigateBtn::nbPrior));
  EXPECT_TRUE(nav->ButtonEnabled(TNavigateBtn::nbNext));
  EXPECT_FALSE(nav->ButtonEnabled(TNavigateBtn::nbPost));
  nav->UserClickButton(TNavigateBtn::nbNext);
  EXPECT_EQ(cds->RecNo(), 2);
  nav->UserClickButton(TNavigateBtn::nbEdit);
  EXPECT_TRUE(nav->ButtonEnabled(TNavigateBtn::nbPost));
  EXPECT_FALSE(nav->ButtonEnabled(TNavigateBtn::nbInsert));
  // Ends the edit, so that Delete is tried on a plain browsing row and only the missing
  // confirmation keeps it.
  nav->UserClickButton(TNavigateBtn::nbCancel);
  nav->UserClickButton(TNavigateBtn::nbDelete);  // not confirmed: kept
  EXPECT_EQ(cds->RecordCount(), 2);
  EXPECT_EQ(form->ActiveControl(), other);  // the navigator never takes the focus
}

// Five rows on a grid that picks several.
class GridSelectTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid->SetOptions(grid->Options() | dgMultiSelect);
    Load({{"010101", "Montagem", 30.0},
          {"010102", "Pintura", 20.0},
          {"010103", "Lixa", 10.0},
          {"010104", "Solda", 5.0},
          {"010105", "Corte", 1.0}});
    // Reset after Load, and the handler is bound last, so preparing the rows is not counted as
    // scrolling.
    scrolls = 0;
    cds->AfterScroll.Bind([this](TDataSet&) { ++scrolls; });
  }
  using Rows = std::vector<int>;
  int scrolls = 0;
};

// Every click also sets the row from which the next Shift click counts. A plain click picks one
// row and moves the cursor; Ctrl toggles or adds, Shift takes a range, and neither of them touches
// the cursor.
TEST_F(GridSelectTest, CtrlAndShiftClicksPickRowsWithoutMovingTheCurrentRow) {
  grid->UserClickRow(2);
  EXPECT_EQ(grid->SelectedRows(), Rows{2});
  EXPECT_EQ(cds->RecNo(), 2);
  scrolls = 0;
  grid->UserClickRow(4, ssCtrl);
  EXPECT_EQ(grid->SelectedRows(), (Rows{2, 4}));
  grid->UserClickRow(5, ssShift);  // from 4, the row clicked last, and nothing else
  EXPECT_EQ(grid->SelectedRows(), (Rows{4, 5}));
  grid->UserClickRow(2, ssCtrl);
  EXPECT_EQ(grid->SelectedRows(), (Rows{2, 4, 5}));
  // The last click was on 2, so the range is 1 to 2. With Ctrl held it joins the rows already
  // picked instead of replacing them, which gives 1, 2, 4 and 5.
  grid->UserClickRow(1, ssCtrl | ssShift);
  EXPECT_EQ(grid->SelectedRows(), (Rows{1, 2, 4, 5}));
  EXPECT_EQ(cds->RecNo(), 2);
  EXPECT_EQ(scrolls, 0);  // the row the form works on never moved
  // The values come in row order, not in the order of the clicks: row 1 was picked last and stands
  // first.
  EXPECT_EQ(grid->SelectedValues("NMPROCESSO"),
            (std::vector<std::string>{"Montagem", "Pintura", "Solda", "Corte"}));
  EXPECT_EQ(nm->AsString(), "Pintura");  // read without moving the cursor

  grid->UserClickRow(3);  // a plain click: only that row, and the current row goes there
  EXPECT_EQ(grid->SelectedRows(), Rows{3});
  EXPECT_EQ(cds->RecNo(), 3);
  grid->UserClickRow(3);  // again on the current row: still only it
  EXPECT_EQ(grid->SelectedRows(), Rows{3});
  grid->ClearSelection();
  EXPECT_TRUE(grid->SelectedRows().empty());
  grid->UserClickRow(6, ssCtrl);  // no such row: an error, nothing picked
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(grid->SelectedRows().empty());
}

// The range runs from a fixed row to the cursor, so it can shrink as well: from 2, two steps down
// give 2 to 4 and one step back gives 2 to 3. A plain arrow makes the row it reaches the new fixed
// end.
TEST_F(GridSelectTest, ShiftArrowsExtendFromTheLastRowClickedAndPlainArrowsStartAgain) {
  GoTo(2);
  form->UserKey(VK_DOWN, ssShift);
  form->UserKey(VK_DOWN, ssShift);
  EXPECT_EQ(grid->SelectedRows(), (Rows{2, 3, 4}));
  EXPECT_EQ(cds->RecNo(), 4);
  form->UserKey(VK_UP, ssShift);
  EXPECT_EQ(grid->SelectedRows(), (Rows{2, 3}));
  form->UserKey(VK_DOWN);
  EXPECT_EQ(grid->SelectedRows(), Rows{4});
  form->UserKey(VK_UP, ssShift);
  EXPECT_EQ(grid->SelectedRows(), (Rows{3, 4}));
  cds->First();                   // a program's move keeps the selection
  form->UserKey(VK_UP, ssShift);  // nowhere to go: nothing changes
  EXPECT_EQ(grid->SelectedRows(), (Rows{3, 4}));
}

// The selection is kept as row positions, so it may last only while each position surely names the
// same row. Scrolling, an ordinary posted edit and an open insert keep it; whatever can renumber
// the rows clears it.
TEST_F(GridSelectTest, TheSelectionGoesWhenItsPositionsMayNameOtherRows) {
  struct Case {
    const char* name;
    std::function<void()> change;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"a scroll by program", [&] { cds->Last(); }, true},
      {"an edit posted",
       [&] {
         cds->Edit();
         perc->SetAsFloat(2);
         cds->Post();
       },
       true},
      {"an insert still open", [&] { cds->Insert(); }, true},
      {"controls enabled again",
       [&] {
         cds->DisableControls();
         cds->EnableControls();
       },
       true},
      {"a reload",
       [&] {
         Load({{"090909", "Outro", 1.0}, {"080808", "Mais", 2.0}});
       },
       false},
      {"a row deleted", [&] { cds->Delete(); }, false},
      {"an insert posted",
       [&] {
         cds->Insert();
         nm->SetAsString("Nova");
         cds->Post();
       },
       false},
      {"a filter",
       [&] {
         // All four rows pass this filter, so the positions would still be right. The selection
         // goes all the same, because a change of filter clears it whatever the result.
         cds->SetFilter("VRPERCTEMPOEST > 1");
         cds->SetFiltered(true);
       },
       false},
      {"an edit the filter then hides",
       [&] {
         cds->SetFilter("VRPERCTEMPOEST > 1");
         cds->SetFiltered(true);
         // Setting the filter has just cleared the selection, so the rows are picked again. The
         // Ctrl click leaves the cursor on row 2, whose value then becomes 0 and drops out of the
         // filter when posted.
         grid->UserClickRow(2);
         grid->UserClickRow(3, ssCtrl);
         cds->Edit();
         perc->SetAsFloat(0);
         cds->Post();
       },
       false},
      {"closed", [&] { cds->Close(); }, false},
      {"another data source", [&] { grid->SetDataSource(nullptr); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Attaches the grid again if a case detached it. The rows are clicked only after the reload,
    // since loading clears the selection.
    grid->SetDataSource(dts);
    cds->SetFiltered(false);
    Load({{"010101", "Montagem", 30.0},
          {"010102", "Pintura", 20.0},
          {"010103", "Lixa", 10.0},
          {"010104", "Solda", 5.0}});
    grid->UserClickRow(2);
    grid->UserClickRow(3, ssCtrl);
    const Rows before = grid->SelectedRows();
    ASSERT_FALSE(before.empty());
    c.change();
    if (c.kept) {
      EXPECT_EQ(grid->SelectedRows(), before);
    } else {
      EXPECT_TRUE(grid->SelectedRows().empty());
    }
    // Ends an insert that a case left open before the next round reloads. The check skips the case
    // that closed the dataset.
    if (cds->Active()) cds->Cancel();
  }
}

// With the option off, Ctrl and Shift are ignored: such a click moves the cursor like a plain one,
// and the selection stays empty even on the current row.
TEST_F(GridSelectTest, WithoutTheOptionClicksIgnoreTheKeysAndSelectNothing) {
  grid->SetOptions(grid->Options() & ~dgMultiSelect);
  grid->UserClickRow(2);
  grid->UserClickRow(4, ssCtrl);
  EXPECT_EQ(cds->RecNo(), 4);
  grid->UserClickRow(1, ssShift);
  EXPECT_EQ(cds->RecNo(), 1);
  form->UserKey(VK_DOWN, ssShift);
  EXPECT_EQ(cds->RecNo(), 2);
  EXPECT_TRUE(grid->SelectedRows().empty());
  EXPECT_TRUE(grid->SelectedValues("NMPROCESSO").empty());
}

TEST_F(GridSelectTest, SelectedRowsPaintHighlightedAndTheRowsBelowANewRowStayTheirs) {
  grid->UserClickRow(2);
  grid->UserClickRow(4, ssCtrl);
  // Without the focus, the highlight can only come from the picked rows and not from the focused
  // cell.
  other->SetFocus();
  std::vector<std::string> picked;
  grid->OnDrawColumnCell.Bind(
      [&](TObject&, const TRect&, int data_col, TColumn&, TGridDrawState st) {
        if (data_col == 0 && st.Selected) picked.push_back(cod->AsString());
      });
  grid->Paint();
  EXPECT_EQ(picked, (std::vector<std::string>{"010102", "010104"}));
  const auto& ops = backend.CanvasOps(*grid);
  ASSERT_GE(ops.size(), 8u);
  // The handler draws nothing, so a row takes four operations: fills at 0 and 2 for row 1, at 4
  // and 6 for row 2. A picked row is highlighted in both cells, not just in the selected column.
  EXPECT_NE(ops[0].brush.Color, clHighlight);  // row 1
  EXPECT_EQ(ops[4].brush.Color, clHighlight);  // row 2, both cells
  EXPECT_EQ(ops[6].brush.Color, clHighlight);

  picked.clear();
  cds->SetRecNo(3);
  cds->Insert();  // shown as the third row: the picked rows below it move down
  grid->Paint();
  // Row "010104" is now drawn on the fifth line but keeps its highlight, because the open insert
  // does not count among the picked positions.
  EXPECT_EQ(picked, (std::vector<std::string>{"010102", "010104"}));
  EXPECT_EQ(grid->SelectedValues("CDARVPROCESS"), (std::vector<std::string>{"010102", "010104"}));
}

}  // namespace
}  // namespace platform::test
