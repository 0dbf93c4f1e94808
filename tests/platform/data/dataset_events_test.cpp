/*
 * Pins the order in which a client dataset raises its before, after and state events, and the
 * rows, cursor and change count each operation leaves. The fixture loads a plan of four rows and
 * routes both the dataset's events and the data source's state changes into one list, so their
 * order relative to each other is compared too. Tests call Take before the operation under test to
 * discard earlier events and again after it to compare the new ones; a forgotten Take shows up as
 * extra leading events.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"

namespace platform {
namespace {

using namespace testing_data;
using Trace = std::vector<std::string>;

// A dataset with the plan loaded, its events recorded, and the state each event saw.
struct Traced : ::testing::Test {
  // The trace and the source both refer to cds, so it is declared first and destroyed last.
  TClientDataSet cds{nullptr};
  EventTrace trace{cds};
  TDataSource source{nullptr};

  // The load's events are taken out of the trace, and the source is attached before its handler is
  // bound, so the change from inactive to browse on attaching is not recorded. A test therefore
  // starts on row 1 with an empty trace.
  void SetUp() override {
    cds.SetData(Variant(PlanPacket()));
    trace.Take();
    source.SetDataSet(&cds);
    source.OnStateChange.Bind([this](TObject&) {
      trace.events.push_back(std::string("State:") + StateName(source.State()));
    });
  }
  static const char* StateName(TDataSetState s) {
    switch (s) {
      case dsInactive:
        return "inactive";
      case dsBrowse:
        return "browse";
      case dsEdit:
        return "edit";
      case dsInsert:
        return "insert";
    }
    return "?";
  }
  // Dereferences without a check, so the name must be a field of the loaded plan.
  TField& F(const char* name) { return *cds.FieldByName(name); }
};

TEST_F(Traced, InsertThenPost) {
  cds.Insert();
  EXPECT_EQ(trace.Take(), (Trace{"BeforeInsert", "BeforeScroll", "State:insert", "OnNewRecord",
                                 "AfterInsert", "AfterScroll"}));
  F("CDPROCESSO").SetAsString("P9");
  cds.Post();
  EXPECT_EQ(trace.Take(), (Trace{"BeforePost", "State:browse", "AfterPost"}));
  EXPECT_EQ(cds.RecordCount(), 5);
  EXPECT_EQ(cds.RecNo(), 1);  // inserted before the current (first) row
  EXPECT_EQ(F("CDPROCESSO").AsString(), "P9");
}

// A cancelled edit falls back to the last posted value, not to the one loaded from the packet: 31
// is posted, 99 is typed over it, and Cancel brings 31 back.
TEST_F(Traced, EditThenPostAndEditThenCancel) {
  cds.Next();
  trace.Take();
  cds.Edit();
  EXPECT_EQ(trace.Take(), (Trace{"BeforeEdit", "State:edit", "AfterEdit"}));
  F("VRPERCTEMPOEST").SetAsFloat(31);
  cds.Post();
  EXPECT_EQ(trace.Take(), (Trace{"BeforePost", "State:browse", "AfterPost"}));
  cds.Edit();
  F("VRPERCTEMPOEST").SetAsFloat(99);
  trace.Take();
  cds.Cancel();
  EXPECT_EQ(trace.Take(), (Trace{"BeforeCancel", "State:browse", "AfterCancel"}));
  EXPECT_EQ(F("VRPERCTEMPOEST").AsFloat(), 31);
  cds.Post();  // browse: nothing
  cds.Cancel();
  EXPECT_EQ(trace.Take(), Trace{});
}

// Starting from VAZIO, P1, P2, P3: deleting P1 leaves P2 current, deleting P3 at the end steps
// back to P2, deleting P2 leaves VAZIO, and the last successful delete empties the dataset. A
// delete from browse raises no state event, since the state does not change.
TEST_F(Traced, DeleteMovesToTheNextRow) {
  cds.Next();
  trace.Take();
  cds.Delete();
  EXPECT_EQ(trace.Take(), (Trace{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
  EXPECT_EQ(F("CDPROCESSO").AsString(), "P2");
  cds.Last();
  cds.Delete();  // the last row: the new last becomes current
  EXPECT_EQ(F("CDPROCESSO").AsString(), "P2");
  cds.Edit();
  trace.Take();
  cds.Delete();  // while editing: the edit goes with the row
  EXPECT_EQ(trace.Take(),
            (Trace{"BeforeDelete", "BeforeScroll", "State:browse", "AfterDelete", "AfterScroll"}));
  cds.Insert();
  trace.Take();
  cds.Delete();  // while inserting: a cancel
  EXPECT_EQ(trace.Take(), (Trace{"BeforeCancel", "State:browse", "AfterCancel"}));
  cds.Delete();
  EXPECT_TRUE(cds.IsEmpty());
  EXPECT_THROW(cds.Delete(), EDatabaseError);
}

// Each entry binds one before-event to Abort and checks that the exception reaches the caller with
// four rows, row 1 current and no change logged. Post and cancel first open an edit of their own,
// so a veto leaves them in dsEdit; in the post case the typed text is still pending and does not
// count as a change.
TEST_F(Traced, BeforeEventsVetoWithTheSilentAbort) {
  struct Veto {
    const char* name;
    // A pointer to member lets one loop bind a different event for each entry; append shares
    // BeforeInsert with insert.
    Event<TDataSet&> TDataSet::*event;
    void (*act)(TClientDataSet&);
    TDataSetState state_after;
  };
  const Veto vetoes[] = {
      {"insert", &TDataSet::BeforeInsert, [](TClientDataSet& d) { d.Insert(); }, dsBrowse},
      {"append", &TDataSet::BeforeInsert, [](TClientDataSet& d) { d.Append(); }, dsBrowse},
      {"edit", &TDataSet::BeforeEdit, [](TClientDataSet& d) { d.Edit(); }, dsBrowse},
      {"delete", &TDataSet::BeforeDelete, [](TClientDataSet& d) { d.Delete(); }, dsBrowse},
      {"scroll", &TDataSet::BeforeScroll, [](TClientDataSet& d) { d.Next(); }, dsBrowse},
      {"post", &TDataSet::BeforePost,
       [](TClientDataSet& d) {
         d.Edit();
         d.FieldByName("NMPROCESSO")->SetAsString("changed");
         d.Post();
       },
       dsEdit},
      {"cancel", &TDataSet::BeforeCancel,
       [](TClientDataSet& d) {
         d.Edit();
         d.Cancel();
       },
       dsEdit},
  };
  for (const Veto& v : vetoes) {
    SCOPED_TRACE(v.name);
    // A fresh dataset per entry keeps the bound Abort and a still pending edit out of the next
    // one.
    TClientDataSet d(nullptr);
    d.SetData(Variant(PlanPacket()));
    (d.*v.event).Bind([](TDataSet&) { Abort(); });
    bool after = false;
    for (auto e : {&TDataSet::AfterInsert, &TDataSet::AfterEdit, &TDataSet::AfterDelete,
                   &TDataSet::AfterScroll, &TDataSet::AfterPost, &TDataSet::AfterCancel}) {
      (d.*e).Bind([&](TDataSet&) { after = true; });
    }
    EXPECT_THROW(v.act(d), EAbort);
    EXPECT_EQ(d.State(), v.state_after);
    EXPECT_EQ(d.RecordCount(), 4);
    EXPECT_EQ(d.RecNo(), 1);
    EXPECT_EQ(d.ChangeCount(), 0);
    // Edit and post ran their own after-events before the vetoed step.
    if (v.state_after == dsBrowse) {
      EXPECT_FALSE(after);
    }
  }
}

TEST_F(Traced, EditOnAnEmptyDatasetIsAnInsert) {
  cds.EmptyDataSet();
  trace.Take();
  cds.Edit();
  EXPECT_EQ(trace.Take(), (Trace{"BeforeInsert", "BeforeScroll", "State:insert", "OnNewRecord",
                                 "AfterInsert", "AfterScroll"}));
  EXPECT_EQ(cds.State(), dsInsert);
  // The pending row makes the dataset non-empty, although RecordCount leaves it out until it is
  // posted.
  EXPECT_FALSE(cds.IsEmpty());
  EXPECT_EQ(cds.RecordCount(), 0);
  cds.Cancel();
  EXPECT_TRUE(cds.IsEmpty());
}

TEST_F(Traced, ScrollEvents) {
  cds.Next();
  EXPECT_EQ(trace.Take(), (Trace{"BeforeScroll", "AfterScroll"}));
  // Last moves from row 2 to row 4, so the Next after it has nowhere to go and raises BeforeScroll
  // without AfterScroll.
  cds.Last();
  cds.Next();  // at the end: asked, not moved
  EXPECT_EQ(trace.Take(), (Trace{"BeforeScroll", "AfterScroll", "BeforeScroll"}));
  EXPECT_TRUE(cds.Eof());
  cds.First();
  cds.First();  // already there: still a scroll
  EXPECT_EQ(trace.Take(), (Trace{"BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll"}));
  EXPECT_TRUE(cds.Bof());
  EXPECT_TRUE(cds.Locate("CDPROCESSO", Variant("P3")));
  EXPECT_EQ(trace.Take(), (Trace{"BeforeScroll", "AfterScroll"}));
  // A failed search raises no events and leaves the cursor on P3, row 4.
  EXPECT_FALSE(cds.Locate("CDPROCESSO", Variant("P7")));
  EXPECT_EQ(trace.Take(), Trace{});
  EXPECT_EQ(cds.RecNo(), 4);
}

TEST_F(Traced, AssigningDataClosesReopensAndScrollsWhenNotEmpty) {
  cds.Edit();
  F("NMPROCESSO").SetAsString("pending");
  trace.Take();
  cds.SetData(Variant(PlanPacket()));  // the pending edit is dropped without events
  EXPECT_EQ(trace.Take(), (Trace{"BeforeClose", "State:inactive", "AfterClose", "BeforeOpen",
                                 "State:browse", "AfterOpen", "AfterScroll"}));
  EXPECT_EQ(F("NMPROCESSO").AsString(), "Tempo disponível para planejamento");
  EXPECT_EQ(cds.RecNo(), 1);
  EXPECT_EQ(cds.ChangeCount(), 0);
  DataPacket empty = PlanPacket();
  // Clearing just the rows keeps the field list, so the dataset still opens, but with no row to
  // land on AfterScroll is not raised.
  empty.rows.clear();
  cds.SetData(Variant(empty));
  EXPECT_EQ(trace.Take(), (Trace{"BeforeClose", "State:inactive", "AfterClose", "BeforeOpen",
                                 "State:browse", "AfterOpen"}));
  EXPECT_TRUE(cds.Bof());
  EXPECT_TRUE(cds.Eof());
  EXPECT_EQ(cds.RecNo(), 0);
  // An integer holds no packet; the refusal leaves the dataset open in browse.
  EXPECT_THROW(cds.SetData(Variant(int64_t{3})), EDatabaseError);
  EXPECT_EQ(cds.State(), dsBrowse);
}

// Row 2 gets 25, and the first Next posts it before scrolling to row 3. The second edit types
// nothing, so Prior cancels it before scrolling back to row 2, where 25 is read again.
TEST_F(Traced, NavigationSettlesAPendingEdit) {
  cds.Next();
  cds.Edit();
  F("VRPERCTEMPOEST").SetAsFloat(25);
  trace.Take();
  cds.Next();  // modified: posted
  EXPECT_EQ(trace.Take(),
            (Trace{"BeforePost", "State:browse", "AfterPost", "BeforeScroll", "AfterScroll"}));
  EXPECT_EQ(cds.ChangeCount(), 1);
  cds.Edit();
  trace.Take();
  cds.Prior();  // unmodified: cancelled
  EXPECT_EQ(trace.Take(),
            (Trace{"BeforeCancel", "State:browse", "AfterCancel", "BeforeScroll", "AfterScroll"}));
  EXPECT_EQ(F("VRPERCTEMPOEST").AsFloat(), 25);
}

// Values set by OnNewRecord leave Modified false, so CheckBrowseMode cancels a row holding just
// defaults and the count stays 4. Once CDPROCESSO is typed, the same call posts the row as number
// 5.
TEST_F(Traced, NewRecordDefaultsDoNotCountAsChanges) {
  cds.OnNewRecord.Bind([](TDataSet& d) { d.FieldByName("CDOPERADOR")->SetAsString("OP1"); });
  cds.Append();
  EXPECT_EQ(F("CDOPERADOR").AsString(), "OP1");
  EXPECT_FALSE(cds.Modified());
  cds.CheckBrowseMode();  // nothing typed: the new row goes
  EXPECT_EQ(cds.RecordCount(), 4);
  cds.Append();
  F("CDPROCESSO").SetAsString("P8");
  EXPECT_TRUE(cds.Modified());
  cds.CheckBrowseMode();
  EXPECT_EQ(cds.RecordCount(), 5);
  EXPECT_EQ(cds.RecNo(), 5);
}

TEST_F(Traced, CursorWalksEveryRowOnce) {
  std::vector<std::string> seen;
  // Eof turns true when Next fails to move, not on reaching the last row, so P3 is still visited.
  for (cds.First(); !cds.Eof(); cds.Next()) seen.push_back(F("CDPROCESSO").AsString());
  EXPECT_EQ(seen, (std::vector<std::string>{"VAZIO", "P1", "P2", "P3"}));
  seen.clear();
  for (cds.Last(); !cds.Bof(); cds.Prior()) seen.push_back(F("CDPROCESSO").AsString());
  EXPECT_EQ(seen, (std::vector<std::string>{"P3", "P2", "P1", "VAZIO"}));
  // The backward walk ended on row 1. MoveBy returns the distance really moved: 2 to row 3, then 1
  // of the 10 asked to row 4, then -3 of the -10 asked back to row 1.
  EXPECT_EQ(cds.MoveBy(2), 2);
  EXPECT_EQ(cds.MoveBy(10), 1);
  EXPECT_TRUE(cds.Eof());
  EXPECT_EQ(cds.MoveBy(-10), -3);
  EXPECT_TRUE(cds.Bof());
  cds.SetRecNo(3);
  EXPECT_EQ(F("CDPROCESSO").AsString(), "P2");
  EXPECT_THROW(cds.SetRecNo(5), EDatabaseError);
}

TEST_F(Traced, ReadOnlyAndClosedDatasetsRefuseWork) {
  cds.SetReadOnly(true);
  EXPECT_THROW(cds.Edit(), EDatabaseError);
  EXPECT_THROW(cds.Insert(), EDatabaseError);
  EXPECT_THROW(cds.Delete(), EDatabaseError);
  cds.SetReadOnly(false);
  cds.Close();
  EXPECT_THROW(cds.Edit(), EDatabaseError);
  EXPECT_THROW(cds.Next(), EDatabaseError);
  EXPECT_THROW(cds.Data(), EDatabaseError);
  // After Close, Open alone has no data to show and throws; SetData is what brings the dataset
  // back. The count and emptiness queries below still answer while it is closed.
  EXPECT_THROW(cds.Open(), EDatabaseError);
  EXPECT_EQ(cds.RecordCount(), 0);
  EXPECT_TRUE(cds.IsEmpty());
}

TEST_F(Traced, HandlersMayReloadTheDatasetFromAnAfterEvent) {
  // The plan screen reloads its plan from the after-post handler.
  cds.AfterPost.Bind([](TDataSet& d) {
    // The handler is bound to cds, which is a TClientDataSet, so the downcast holds.
    static_cast<TClientDataSet&>(d).MergeChangeLog();
    static_cast<TClientDataSet&>(d).SetData(Variant(PlanPacket()));
  });
  cds.Next();
  cds.Edit();
  F("VRPERCTEMPOEST").SetAsFloat(1);
  cds.Next();  // posts, reloads inside the post, then moves on in the new rows
  EXPECT_EQ(cds.State(), dsBrowse);
  // The reload puts the cursor on row 1 and the interrupted Next then moves one row on. Without
  // the reload it would have gone from row 2 to row 3.
  EXPECT_EQ(cds.RecNo(), 2);
  EXPECT_EQ(cds.ChangeCount(), 0);
}

}  // namespace
}  // namespace platform
