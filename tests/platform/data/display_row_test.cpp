/*
 * Checks the row guard TDataSet::DisplayRow, which makes the fields read another row of the view
 * while the cursor stays where it is. The DisplayRows fixture opens a small plan packet and
 * attaches two recorders, one on the dataset's events and one on a data link. Tests put the
 * dataset in some state, empty the recorders with Quiet, read rows through guards, then compare
 * state, cursor and recorders with what they were. Further tests cover nested guards, rows out of
 * range, and calls that are refused or allowed while a guard is alive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"

namespace platform {
namespace {

using namespace testing_data;
using Trace = std::vector<std::string>;

// Records every callback a control's link would get.
class CountingLink : public TDataLink {
 public:
  // Public so that tests can compare and clear it directly; the overrides below only append to it,
  // in the order the notifications arrive.
  Trace calls;

 protected:
  void ActiveChanged() override { calls.push_back("ActiveChanged"); }
  void DataSetChanged() override { calls.push_back("DataSetChanged"); }
  void DataSetScrolled(int) override { calls.push_back("Scrolled"); }
  void RecordChanged(TField*) override { calls.push_back("RecordChanged"); }
  void EditingChanged() override { calls.push_back("EditingChanged"); }
  void UpdateData() override { calls.push_back("UpdateData"); }
  void FocusControl(TField&) override { calls.push_back("FocusControl"); }
};

// The plan dataset (CDPROCESSO: VAZIO, P1, P2, P3) with its events and a link recorded.
struct DisplayRows : ::testing::Test {
  // Declaration order matters here: trace binds to cds in its own initializer, so cds has to be
  // constructed first.
  TClientDataSet cds{nullptr};
  EventTrace trace{cds};
  TDataSource source{nullptr};
  CountingLink link;

  // The packet is loaded before the source and link are attached. Opening and attaching may both
  // notify, so Quiet comes last and each test starts with empty recorders.
  void SetUp() override {
    cds.SetData(Variant(PlanPacket()));
    source.SetDataSet(&cds);
    link.SetDataSource(&source);
    Quiet();
  }
  // Has to run after the setup steps of a test and before the part being checked, or the setup's
  // own events would fail the comparison with an empty Trace.
  void Quiet() {
    trace.Take();
    link.calls.clear();
  }
  TField& Proc() { return *cds.FieldByName("CDPROCESSO"); }

  // CDPROCESSO of every display row, read through guards.
  Trace ReadAll() {
    Trace out;
    // Display rows count from 1. Each pass builds its own guard and destroys it before the next
    // one starts, so the guards follow one another here and do not nest.
    for (int k = 1; k <= cds.DisplayRowCount(); ++k) {
      TDataSet::DisplayRow row(cds, k);
      EXPECT_EQ(cds.DisplayedRow(), k);
      // AsString gives empty text for a null field, so null gets a marker of its own to tell it
      // apart in the expected lists.
      out.push_back(Proc().IsNull() ? "<null>" : Proc().AsString());
    }
    return out;
  }
};

struct ViewCase {
  const char* name;
  std::function<void(TClientDataSet&)> setup;
  Trace rows;  // what each display row reads, in order
};

// Each case prepares a view, takes a snapshot of state, cursor, flags and current value, reads all
// rows through guards, and then expects the snapshot to hold and both recorders to be empty.
TEST_F(DisplayRows, EveryRowReadsInViewOrderWithoutMovingOrTelling) {
  auto set = [](TDataSet& ds, const char* v) { ds.FieldByName("CDPROCESSO")->SetAsString(v); };
  const std::vector<ViewCase> cases = {
      {"browse", [](TClientDataSet& ds) { ds.SetRecNo(2); }, {"VAZIO", "P1", "P2", "P3"}},
      {"filtered",
       [](TClientDataSet& ds) {
         // With the placeholder filtered out, display row 1 is P1. Last leaves the cursor on P3,
         // so the rows before it are read from a cursor at the end.
         ds.SetFilter("CDPROCESSO <> 'VAZIO'");
         ds.SetFiltered(true);
         ds.Last();
       },
       {"P1", "P2", "P3"}},
      {"editing the current row",
       [&](TClientDataSet& ds) {
         // Record 3 is P2. The unposted X9 has to show in its place, because the row being edited
         // is read from the edit buffer and not from the stored data.
         ds.SetRecNo(3);
         ds.Edit();
         set(ds, "X9");
       },
       {"VAZIO", "P1", "X9", "P3"}},
      {"editing in a filtered view, typed value no longer passing",
       [&](TClientDataSet& ds) {
         ds.SetFilter("CDPROCESSO <> 'VAZIO'");
         ds.SetFiltered(true);
         // Record 2 of the filtered view is P2. Typing VAZIO makes it fail the filter, but the row
         // keeps its place until it is posted, so three rows are still expected.
         ds.SetRecNo(2);
         ds.Edit();
         set(ds, "VAZIO");
       },
       {"P1", "VAZIO", "P3"}},
      {"inserted row before the current one",
       [&](TClientDataSet& ds) {
         // The cursor is on P1, so the new row takes display position 2 and P1 to P3 move down by
         // one, giving five rows.
         ds.SetRecNo(2);
         ds.Insert();
         set(ds, "N1");
       },
       {"VAZIO", "N1", "P1", "P2", "P3"}},
      {"appended row, nothing typed yet",
       [](TClientDataSet& ds) { ds.Append(); },
       {"VAZIO", "P1", "P2", "P3", "<null>"}},
      {"inserted into a filtered view",
       [&](TClientDataSet& ds) {
         ds.SetFilter("CDPROCESSO = 'P2' OR CDPROCESSO = 'P3'");
         ds.SetFiltered(true);
         // Last selects P3 and Insert opens the new row before it, so N2 shows between P2 and P3
         // although the filter would reject that value.
         ds.Last();
         ds.Insert();
         set(ds, "N2");
       },
       {"P2", "N2", "P3"}},
      {"empty dataset", [](TClientDataSet& ds) { ds.EmptyDataSet(); }, {}},
      {"empty dataset, inserting",
       [&](TClientDataSet& ds) {
         // Without stored rows the row being inserted is the whole view, so the display count is 1
         // and not 0.
         ds.EmptyDataSet();
         ds.Insert();
         set(ds, "N3");
       },
       {"N3"}},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reloading drops the rows and any open edit of the previous case. The filter is switched off
    // separately, since it would otherwise carry over into this one.
    cds.SetData(Variant(PlanPacket()));
    cds.SetFiltered(false);
    c.setup(cds);
    // The setup has just fired events of its own; they must be gone before the guards are tried.
    Quiet();
    const TDataSetState state = cds.State();
    const int recno = cds.RecNo();
    const bool bof = cds.Bof(), eof = cds.Eof(), modified = cds.Modified();
    const std::string current = Proc().AsString();

    EXPECT_EQ(cds.DisplayRowCount(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(ReadAll(), c.rows);

    EXPECT_EQ(cds.DisplayedRow(), 0);
    EXPECT_EQ(Proc().AsString(), current);  // the current row reads as before
    EXPECT_EQ(cds.State(), state);
    EXPECT_EQ(cds.RecNo(), recno);
    EXPECT_EQ(cds.Bof(), bof);
    EXPECT_EQ(cds.Eof(), eof);
    EXPECT_EQ(cds.Modified(), modified);
    EXPECT_EQ(trace.Take(), Trace{});
    EXPECT_EQ(link.calls, Trace{});
  }
}

// The cursor stays on the placeholder, whose values differ from those of row 3, so a reading that
// ignored the guard would show up at once.
TEST_F(DisplayRows, TheDisplayedRowReachesEveryReadingOfAField) {
  TField& perc = *cds.FieldByName("VRPERCTEMPOEST");
  TField& name = *cds.FieldByName("NMPROCESSO");
  TField& arv = *cds.FieldByName("CDARVPROCESS");
  // The prefix tells which of the two text paths ran. The handler reads the field itself, so it
  // also proves that code called back during a guard sees the displayed row.
  name.OnGetText.Bind([&](TField& f, std::string& text, bool display) {
    text = (display ? "D:" : "T:") + f.AsString();
  });
  TDataSet::DisplayRow row(cds, 3);
  EXPECT_DOUBLE_EQ(perc.AsFloat(), 20.4);
  EXPECT_EQ(perc.Value(), Variant(20.4));
  EXPECT_EQ(name.DisplayText(), "D:Pintura");
  EXPECT_EQ(name.Text(), "T:Pintura");
  EXPECT_FALSE(arv.IsNull());
  EXPECT_EQ(arv.AsString(), "010102");
  {
    TDataSet::DisplayRow first(cds, 1);  // the placeholder row has no tree code
    EXPECT_TRUE(arv.IsNull());
  }
  // Leaving the inner guard goes back to row 3, the row of the outer guard, and not to the
  // cursor's row.
  EXPECT_EQ(arv.AsString(), "010102");
}

// Record 2 (P1) is being edited as TYPED throughout, so three sources are in play: the edit
// buffer, the stored row 4 and the stored row 1.
TEST_F(DisplayRows, GuardsNestAndRestoreTheRowBeforeThemEvenWhenUnwinding) {
  cds.SetRecNo(2);
  cds.Edit();
  Proc().SetAsString("TYPED");
  Quiet();
  {
    TDataSet::DisplayRow outer(cds, 4);
    EXPECT_EQ(Proc().AsString(), "P3");
    {
      TDataSet::DisplayRow inner(cds, 2);  // the row being edited: its buffer
      EXPECT_EQ(Proc().AsString(), "TYPED");
      EXPECT_EQ(cds.DisplayedRow(), 2);
    }
    EXPECT_EQ(Proc().AsString(), "P3");
    EXPECT_EQ(cds.DisplayedRow(), 4);
    // The inner guard is destroyed while the exception leaves the block, before the macro catches
    // it, so row 4 must already be back on the next line.
    EXPECT_THROW(
        {
          TDataSet::DisplayRow inner(cds, 1);
          throw Exception("a draw handler failed");
        },
        Exception);
    EXPECT_EQ(Proc().AsString(), "P3");
    // A guard that fails to start changes nothing either.
    EXPECT_THROW(TDataSet::DisplayRow(cds, 9), EDatabaseError);
    EXPECT_EQ(cds.DisplayedRow(), 4);
  }
  EXPECT_EQ(cds.DisplayedRow(), 0);
  EXPECT_EQ(Proc().AsString(), "TYPED");
  Proc().SetAsString("AGAIN");  // writable again once no row is displayed
  cds.Post();
  // After Post the typed value is read from the stored row, so row 2 now shows AGAIN in place of
  // P1.
  EXPECT_EQ(ReadAll(), (Trace{"VAZIO", "AGAIN", "P2", "P3"}));
}

TEST_F(DisplayRows, RowsOutOfRangeAndClosedDatasetsAreRefused) {
  // The packet has four rows and counting starts at 1, so 0 and -1 lie below the range and 5 lies
  // just past it.
  for (int row : {0, -1, 5}) {
    SCOPED_TRACE(row);
    EXPECT_THROW(TDataSet::DisplayRow(cds, row), EDatabaseError);
    EXPECT_EQ(cds.DisplayedRow(), 0);
  }
  cds.Insert();  // one more row to show while inserting
  // The same row 5 that was refused above is valid now, because the unposted row raises the
  // display count from 4 to 5.
  EXPECT_NO_THROW(TDataSet::DisplayRow(cds, 5));
  cds.Cancel();
  cds.Close();
  // A closed dataset reports no display rows and does not throw for the count; asking for a row
  // does throw.
  EXPECT_EQ(cds.DisplayRowCount(), 0);
  EXPECT_THROW(TDataSet::DisplayRow(cds, 1), EDatabaseError);
}

// A named call to try while a guard is alive; the name ends up in the failure message.
struct Refusal {
  const char* name;
  std::function<void(TClientDataSet&)> call;
};

// While a row is displayed nothing may move the cursor or change rows, state or
// values: the call fails, changes nothing and tells nobody.
TEST_F(DisplayRows, ChangesWhileARowIsDisplayedAreRefused) {
  // The return type is spelled out because a lambda would otherwise deduce a plain TField and try
  // to copy the field.
  auto proc = [](TClientDataSet& ds) -> TField& { return *ds.FieldByName("CDPROCESSO"); };
  // Tried from browse state, where each call would have an effect if no row were displayed. Post
  // and Cancel are missing since they do nothing in this state.
  const std::vector<Refusal> browsing = {
      {"Next", [](TClientDataSet& ds) { ds.Next(); }},
      {"Prior", [](TClientDataSet& ds) { ds.Prior(); }},
      {"First", [](TClientDataSet& ds) { ds.First(); }},
      {"Last", [](TClientDataSet& ds) { ds.Last(); }},
      {"MoveBy", [](TClientDataSet& ds) { ds.MoveBy(2); }},
      {"SetRecNo", [](TClientDataSet& ds) { ds.SetRecNo(4); }},
      {"Locate", [](TClientDataSet& ds) { ds.Locate("CDPROCESSO", Variant("P3")); }},
      {"Insert", [](TClientDataSet& ds) { ds.Insert(); }},
      {"Append", [](TClientDataSet& ds) { ds.Append(); }},
      {"Edit", [](TClientDataSet& ds) { ds.Edit(); }},
      {"Delete", [](TClientDataSet& ds) { ds.Delete(); }},
      {"write in browse state", [&](TClientDataSet& ds) { proc(ds).SetAsString("X"); }},
      {"SetFiltered", [](TClientDataSet& ds) { ds.SetFiltered(true); }},
      {"Close", [](TClientDataSet& ds) { ds.Close(); }},
      {"SetData", [](TClientDataSet& ds) { ds.SetData(Variant(PlanPacket())); }},
      {"EmptyDataSet", [](TClientDataSet& ds) { ds.EmptyDataSet(); }},
      {"CancelUpdates", [](TClientDataSet& ds) { ds.CancelUpdates(); }},
  };
  // Tried with an edit open. Post, Cancel and CheckBrowseMode belong here because there is now a
  // pending edit that they would end.
  const std::vector<Refusal> editing = {
      {"write", [&](TClientDataSet& ds) { proc(ds).SetAsString("X"); }},
      {"Clear", [&](TClientDataSet& ds) { proc(ds).Clear(); }},
      {"Post", [](TClientDataSet& ds) { ds.Post(); }},
      {"Cancel", [](TClientDataSet& ds) { ds.Cancel(); }},
      {"CheckBrowseMode", [](TClientDataSet& ds) { ds.CheckBrowseMode(); }},
      {"Next", [](TClientDataSet& ds) { ds.Next(); }},
      {"Delete", [](TClientDataSet& ds) { ds.Delete(); }},
  };
  auto check = [&](const std::vector<Refusal>& refusals, bool edit) {
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.name);
      cds.SetData(Variant(PlanPacket()));
      // Set but not switched on, so that the SetFiltered case would really hide the placeholder
      // row if it were let through.
      cds.SetFilter("CDPROCESSO <> 'VAZIO'");
      // The cursor is on P1 while the guard below shows row 3, P2. The two values differ, so it is
      // clear afterwards which row a field reads.
      cds.SetRecNo(2);
      if (edit) {
        cds.Edit();
        Proc().SetAsString("TYPED");
      } else {
        cds.Edit();  // one logged change, for CancelUpdates to have something to undo
        Proc().SetAsString("CHANGED");
        cds.Post();
      }
      Quiet();
      const int count = cds.RecordCount(), changes = cds.ChangeCount();
      const TDataSetState state = cds.State();
      {
        // The guard's block ends before the checks that follow, so they look at the dataset after
        // the displayed row has been released.
        TDataSet::DisplayRow row(cds, 3);
        EXPECT_THROW(r.call(cds), EDatabaseError);
        EXPECT_EQ(Proc().AsString(), "P2");  // still the displayed row
      }
      EXPECT_EQ(cds.State(), state);
      EXPECT_EQ(cds.RecNo(), 2);
      EXPECT_EQ(cds.RecordCount(), count);
      EXPECT_EQ(cds.ChangeCount(), changes);
      EXPECT_FALSE(cds.Filtered());
      // With the guard gone the field reads the cursor's row again: the unposted text in an edit
      // round, the posted one otherwise.
      EXPECT_EQ(Proc().AsString(), edit ? "TYPED" : "CHANGED");
      EXPECT_EQ(trace.Take(), Trace{});
      EXPECT_EQ(link.calls, Trace{});
    }
  };
  check(browsing, false);
  check(editing, true);
}

TEST_F(DisplayRows, CallsThatWouldDoNothingStillDoNothing) {
  // Alive for the whole test. In browse state there is no edit to post or cancel, so these calls
  // have nothing to change and must not be refused.
  TDataSet::DisplayRow row(cds, 2);
  EXPECT_NO_THROW(cds.Post());
  EXPECT_NO_THROW(cds.Cancel());
  EXPECT_NO_THROW(cds.CheckBrowseMode());
  EXPECT_NO_THROW(cds.SetFilter("CDPROCESSO = 'P1'"));  // not filtering: only kept
  // Still all four rows: the new filter text is stored but not applied, as filtering is off.
  EXPECT_EQ(cds.RecordCount(), 4);
  EXPECT_NO_THROW(cds.Data());
  EXPECT_EQ(trace.Take(), Trace{});
}

}  // namespace
}  // namespace platform
