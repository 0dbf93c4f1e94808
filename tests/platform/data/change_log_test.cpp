/*
 * Exercises the change log of a client dataset: which edits it records, how they fold together,
 * and what comes out through Delta and Data. The fixture loads a four-row plan packet, whose rows
 * in order are VAZIO, P1, P2 and P3, so that tests start from an empty log. Helpers then edit
 * through the dataset's own calls, and Log turns the delta into one text line per entry for
 * comparing content and order together. Later tests cover replacing, merging, cancelling and
 * emptying, and who keeps a packet's rows when it is handed over.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixtures.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/packet_codec.h"

namespace platform {
namespace {

using namespace testing_data;

// Collects a delta through the visitor, as the service's applier walks it.
struct Recorder : DeltaVisitor {
  std::vector<std::string> lines;
  // Column 2 is CDPROCESSO and column 4 VRPERCTEMPOEST in the plan packet; the lines are built
  // from these positions, so reordering the fixture's fields would break every expected text.
  static std::string Key(const Row& r) { return r[2].IsNull() ? "null" : r[2].AsString(); }
  void OnInsert(const Row& row) override { lines.push_back("insert " + Key(row)); }
  void OnUpdate(const Row& old, const Row& row) override {
    lines.push_back("update " + Key(old) + "->" + Key(row) + " " + old[4].DebugText() + "->" +
                    row[4].DebugText());
  }
  void OnDelete(const Row& old) override {
    lines.push_back("delete " + Key(old) + " " + old[4].DebugText());
  }
};

struct ChangeLog : ::testing::Test {
  TClientDataSet cds{nullptr};
  void SetUp() override { cds.SetData(Variant(PlanPacket())); }
  TField& F(const char* name) { return *cds.FieldByName(name); }
  // Takes a new delta on each call, so successive calls in one test show the log as it stands
  // then.
  std::vector<std::string> Log() {
    Recorder r;
    cds.Delta().AsChangePacket().Accept(r);
    return r.lines;
  }
  // A failed ASSERT returns from this helper only: the test goes on with the cursor wherever
  // Locate left it, and later failures may just follow from this one.
  void Goto(const char* proc) { ASSERT_TRUE(cds.Locate("CDPROCESSO", Variant(proc))); }
  // Works on the current row, so callers place the cursor first with Goto or InsertRow.
  void SetPerc(double v) {
    cds.Edit();
    F("VRPERCTEMPOEST").SetAsFloat(v);
    cds.Post();
  }
  void InsertRow(const char* proc, double perc) {
    cds.Append();
    F("CDPROCESSO").SetAsString(proc);
    F("VRPERCTEMPOEST").SetAsFloat(perc);
    cds.Post();
  }
};

TEST_F(ChangeLog, InsertLaterModifiedIsOneInsert) {
  InsertRow("P9", 10);
  // The appended row is still current after its Post, so this modifies the insert itself. The
  // entry stays an Insert and takes the new value, 15 instead of 10.
  SetPerc(15);
  EXPECT_EQ(cds.ChangeCount(), 1);
  const ChangePacket delta = cds.Delta().AsChangePacket();
  ASSERT_EQ(delta.changes.size(), 1u);
  EXPECT_EQ(delta.changes[0].op, ChangeOp::Insert);
  EXPECT_EQ(delta.changes[0].row[4], Variant(15.0));
  EXPECT_EQ(delta.fields, PlanPacket().fields);
}

TEST_F(ChangeLog, InsertLaterDeletedIsNothing) {
  InsertRow("P9", 10);
  cds.Delete();
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(cds.RecordCount(), 4);
}

TEST_F(ChangeLog, ModifyBackToTheOriginalIsNothing) {
  Goto("P1");
  SetPerc(35);
  EXPECT_EQ(cds.ChangeCount(), 1);
  // 30 is P1's loaded value. The log compares with the base row, not with the previous post, so
  // the entry for 35 disappears.
  SetPerc(30);
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_TRUE(Log().empty());
  // A post that changes nothing logs nothing.
  cds.Edit();
  F("VRPERCTEMPOEST").SetAsFloat(30);
  cds.Post();
  EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(ChangeLog, DeletingAModifiedRowCarriesTheBaseValues) {
  Goto("P2");
  SetPerc(50);
  cds.Delete();
  // The delete reports the loaded 20.4, printed with 17 significant digits, and not the posted 50:
  // whoever applies the delta knows only the base row.
  EXPECT_EQ(Log(), (std::vector<std::string>{"delete P2 20.399999999999999"}));
}

TEST_F(ChangeLog, EntriesKeepTheOrderOfEachRowsFirstChange) {
  Goto("P3");
  SetPerc(1);
  InsertRow("P9", 2);
  Goto("P1");
  cds.Delete();
  Goto("P3");
  SetPerc(3);  // still the first entry
  // Four posts and a delete would suggest more, but the two edits of P3 share one entry. It keeps
  // its place at the front and goes straight from the base 9.5 to 3.
  EXPECT_EQ(cds.ChangeCount(), 3);
  EXPECT_EQ(Log(), (std::vector<std::string>{"update P3->P3 9.5->3", "insert P9", "delete P1 30"}));
}

TEST_F(ChangeLog, DeltaRoundTripsThroughJson) {
  Goto("P1");
  SetPerc(31.25);
  // The non-ASCII key checks that text survives both encodings, beside an update and a delete.
  InsertRow("Pç", 0.5);
  Goto("P2");
  cds.Delete();
  const ChangePacket delta = cds.Delta().AsChangePacket();
  EXPECT_EQ(DecodeChangePacket(EncodeChangePacket(delta)), delta);
  EXPECT_EQ(ChangePacketFromJson(ChangePacketToJson(delta)), delta);
}

TEST_F(ChangeLog, DataReadShowsUnmergedChangesInOrder) {
  Goto("P1");
  SetPerc(31);
  cds.First();
  cds.Insert();  // before the first row
  F("CDPROCESSO").SetAsString("P0");
  cds.Post();
  Goto("P3");
  cds.Delete();
  cds.SetFilter("CDPROCESSO = 'VAZIO'");
  cds.SetFiltered(true);  // the filter does not limit Data
  const DataPacket data = cds.Data().AsDataPacket();
  std::vector<std::string> procs;
  for (const Row& r : data.rows) procs.push_back(r[2].AsString());
  EXPECT_EQ(procs, (std::vector<std::string>{"P0", "VAZIO", "P1", "P2"}));
  // P0 now stands first, so P1 has moved from index 1 to index 2.
  EXPECT_EQ(data.rows[2][4], Variant(31.0));

  // A copy taken from Data starts with those rows and an empty log.
  TClientDataSet copy(nullptr);
  copy.SetData(cds.Data());
  EXPECT_EQ(copy.RecordCount(), 4);
  EXPECT_EQ(copy.ChangeCount(), 0);
  EXPECT_EQ(copy.Data().AsDataPacket(), data);
}

TEST_F(ChangeLog, DataWrittenReplacesRowsAndLog) {
  Goto("P1");
  SetPerc(31);
  DataPacket other = PlanPacket();
  // Keeps VAZIO and P1, a packet of a different length from the loaded one, so stale rows would
  // show in the count.
  other.rows.resize(2);
  cds.SetData(Variant(other));
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(cds.RecordCount(), 2);
  EXPECT_EQ(cds.RecNo(), 1);
  EXPECT_EQ(cds.Data().AsDataPacket(), other);
}

TEST_F(ChangeLog, DataGivenAwayLeavesEveryOtherHolderItsPacket) {
  // Each dataset, and each Variant still holding the packet, keeps its own rows: a
  // packet is moved in only when nothing else shares it.
  const DataPacket plan = PlanPacket();
  const Variant kept(plan);
  Variant shared = kept;
  TClientDataSet a(nullptr), b(nullptr);
  a.SetData(std::move(shared));
  EXPECT_EQ(kept.AsDataPacket(), plan);
  a.Edit();
  a.FieldByName("VRPERCTEMPOEST")->SetAsFloat(99);
  a.Post();
  b.SetData(Variant(kept));
  // Here a still has 99 pending. For b that value arrives as loaded data, which is why b counts no
  // changes while a counts one.
  b.SetData(a.Data());  // a snapshot, given away
  EXPECT_EQ(kept.AsDataPacket(), plan);
  EXPECT_EQ(b.Data().AsDataPacket(), a.Data().AsDataPacket());
  EXPECT_EQ(b.ChangeCount(), 0);
  EXPECT_EQ(a.ChangeCount(), 1);
  // A value that is no packet is refused before the rows are touched, so b keeps its count.
  EXPECT_THROW(b.SetData(Variant(1)), EDatabaseError);
  EXPECT_EQ(b.RecordCount(), static_cast<int>(plan.rows.size()));
}

TEST_F(ChangeLog, AnyRowMatchesAsAFilteredCopyOfTheDataWouldHoldRows) {
  // The dataset's own filter and its pending changes count as they do for Data().
  Goto("P1");
  SetPerc(31);
  cds.SetFilter("CDPROCESSO = 'P2'");
  cds.SetFiltered(true);
  const char* filters[] = {"CDPROCESSO <>'VAZIO'",
                           "CDPROCESSO ='VAZIO'",
                           "CDPROCESSO = 'P9'",
                           "VRPERCTEMPOEST > 30",
                           "VRPERCTEMPOEST > 31",
                           "CDARVPROCESS = ''",
                           ""};
  for (const char* filter : filters) {
    TClientDataSet copy(nullptr);
    copy.SetData(cds.Data());
    copy.SetFilter(filter);
    copy.SetFiltered(true);
    // The filtered copy is the reference. For example, VAZIO must match here although the
    // dataset's own filter shows only P2.
    EXPECT_EQ(cds.AnyRowMatches(filter), !copy.IsEmpty()) << filter;
  }
  cds.EmptyDataSet();
  EXPECT_FALSE(cds.AnyRowMatches(""));
  // The incomplete expression must fail even with no rows to test, so the text is checked before
  // looking for a match.
  EXPECT_THROW(cds.AnyRowMatches("CDPROCESSO = "), EDatabaseError);
  cds.Close();
  EXPECT_THROW(cds.AnyRowMatches(""), EDatabaseError);
}

TEST_F(ChangeLog, MergeAndCancelUpdates) {
  Goto("P1");
  SetPerc(31);
  cds.MergeChangeLog();
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_TRUE(Log().empty());
  SetPerc(30);  // the merged value is the new base
  EXPECT_EQ(Log(), (std::vector<std::string>{"update P1->P1 31->30"}));

  InsertRow("P9", 5);
  Goto("VAZIO");
  cds.Delete();
  Goto("P2");
  SetPerc(1);
  // Undoes an insert, a delete and two updates at once, going back to the merged state: P1 returns
  // to 31, not to the 30 first loaded.
  cds.CancelUpdates();
  EXPECT_EQ(cds.ChangeCount(), 0);
  DataPacket merged = PlanPacket();
  merged.rows[1][4] = Variant(31.0);
  EXPECT_EQ(cds.Data().AsDataPacket(), merged);  // base values, order and presence
  EXPECT_EQ(cds.RecNo(), 1);
}

TEST_F(ChangeLog, EmptyDataSetSettlesThePendingEditFirst) {
  Goto("P1");
  cds.Edit();
  F("VRPERCTEMPOEST").SetAsFloat(77);
  int posted = 0;
  cds.AfterPost.Bind([&](TDataSet&) { ++posted; });
  int scrolled = 0;
  cds.AfterScroll.Bind([&](TDataSet&) { ++scrolled; });
  // The edit is still open here. It is posted before the rows go, so AfterPost fires once and the
  // state ends in browse.
  cds.EmptyDataSet();
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(scrolled, 0);  // emptying moves to no row without a scroll
  EXPECT_EQ(cds.State(), dsBrowse);
  EXPECT_TRUE(cds.IsEmpty());
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_TRUE(Log().empty());
  cds.Close();
  EXPECT_THROW(cds.EmptyDataSet(), EDatabaseError);
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_THROW(cds.Delta(), EDatabaseError);
}

TEST_F(ChangeLog, PacketsThatDoNotFitTheirFieldsAreRefused) {
  DataPacket ragged = PlanPacket();
  // One value short of the field count.
  ragged.rows[2].pop_back();
  EXPECT_THROW(cds.SetData(Variant(ragged)), EDatabaseError);
  DataPacket wrong = PlanPacket();
  // Text in a float column: the row length is right, so only a check of each value's type finds
  // this.
  wrong.rows[1][4] = Variant("thirty");
  EXPECT_THROW(cds.SetData(Variant(wrong)), EDatabaseError);
  EXPECT_EQ(cds.State(), dsBrowse);  // refused before closing
  EXPECT_EQ(cds.RecordCount(), 4);
}

// A persistent field that shows the stored value itself; the public getters copy it.
class StoredText : public TStringField {
 public:
  using TField::Raw;
  using TStringField::TStringField;
};

TEST(LoadPacket, MovesTheRows) {
  TComponent owner(nullptr);
  auto* ds = new TClientDataSet(&owner);
  auto* name = new StoredText(&owner);
  name->SetFieldName("NMPROCESSO");
  ds->AddField(name);
  DataPacket p = PlanPacket();
  // A text too long to live inside its string: a copy would have a buffer of its own.
  const char* text = p.rows[0][3].AsString().data();
  ds->LoadPacket(std::move(p));
  EXPECT_EQ(ds->Data().AsDataPacket(), PlanPacket());
  ds->First();
  EXPECT_EQ(name->Raw().AsString().data(), text);
}

}  // namespace
}  // namespace platform
