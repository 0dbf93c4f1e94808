/*
 * Checks what a data source and its links pass on from a dataset: which state and data changes
 * they report, in what order, and what remains when one of them is repointed, detached or
 * destroyed. RecordingLink writes its callbacks, prefixed with a tag, into a trace owned by the
 * test, so several links and the dataset's own handlers can share one list and be compared in
 * sequence. Traces are cleared after wiring, because attaching raises callbacks of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "fixtures.h"
#include "platform/core/exceptions.h"
#include "platform/data/datasource.h"

namespace platform {
namespace {

using namespace testing_data;
using Trace = std::vector<std::string>;

// The state is used as an index, so the names must stay in the order of the enumeration, starting
// with dsInactive at 0. There is no range check.
const char* Name(TDataSetState s) {
  static const char* names[] = {"inactive", "browse", "edit", "insert"};
  return names[s];
}

// A link that records its callbacks; optionally types a pending edit on UpdateData, as
// a grid's cell editor does.
class RecordingLink : public TDataLink {
 public:
  // Keeps a reference to the trace, which must therefore outlive the link; the tests declare the
  // trace first.
  explicit RecordingLink(Trace& trace, std::string tag = "link") : trace_(trace), tag_(tag) {}
  std::string pending;  // written into NMPROCESSO on UpdateData
  // Runs inside DataSetChanged, after it is logged, so that a test can alter the links in the
  // middle of a notification.
  std::function<void()> on_changed;

 protected:
  void ActiveChanged() override { Log("ActiveChanged"); }
  void DataSetChanged() override {
    Log("DataSetChanged");
    if (on_changed) on_changed();
  }
  void DataSetScrolled(int d) override { Log("Scrolled(" + std::to_string(d) + ")"); }
  void RecordChanged(TField* f) override {
    // A null field means the whole record changed rather than one value.
    Log("RecordChanged(" + (f ? f->FieldName() : std::string("null")) + ")");
  }
  void EditingChanged() override {
    Log(std::string("EditingChanged:") + (Editing() ? "on" : "off"));
  }
  void UpdateData() override {
    Log("UpdateData");
    if (!pending.empty()) {
      DataSet()->FieldByName("NMPROCESSO")->SetAsString(pending);
      // Cleared after writing, so a later UpdateData does not type the same text again.
      pending.clear();
    }
  }
  void FocusControl(TField& f) override { Log("FocusControl(" + f.FieldName() + ")"); }

 private:
  void Log(const std::string& s) { trace_.push_back(tag_ + ":" + s); }
  Trace& trace_;
  std::string tag_;
};

struct Sources : ::testing::Test {
  // Just a is loaded by SetUp; b stays inactive until a test gives it data.
  TClientDataSet a{nullptr}, b{nullptr};
  TDataSource source{nullptr};
  Trace states;
  void SetUp() override {
    a.SetData(Variant(PlanPacket()));
    source.OnStateChange.Bind([this](TObject&) { states.push_back(Name(source.State())); });
  }
};

TEST_F(Sources, StateChangeFiresOnEveryActualChange) {
  source.SetDataSet(&a);
  // Without a dataset the source is inactive, so attaching an open one is itself a change of
  // state.
  EXPECT_EQ(states, (Trace{"browse"}));
  a.Edit();
  a.Edit();  // no change: no event
  a.Post();  // nothing modified, still a change of state
  a.Insert();
  a.Cancel();
  a.Close();
  EXPECT_EQ(states, (Trace{"browse", "edit", "browse", "insert", "browse", "inactive"}));
  a.SetData(Variant(PlanPacket()));
  EXPECT_EQ(states.back(), "browse");
}

TEST_F(Sources, PointingAtAnotherDatasetGoesThroughInactive) {
  b.SetData(Variant(PlanPacket()));
  source.SetDataSet(&a);
  states.clear();
  source.SetDataSet(&b);  // browse → inactive → browse
  EXPECT_EQ(states, (Trace{"inactive", "browse"}));
  b.Edit();
  states.clear();
  source.SetDataSet(&a);  // edit → inactive → browse
  EXPECT_EQ(states, (Trace{"inactive", "browse"}));
  TClientDataSet closed(nullptr);
  states.clear();
  source.SetDataSet(&closed);  // browse → inactive; inactive → inactive fires nothing
  EXPECT_EQ(states, (Trace{"inactive"}));
  // The source was already inactive on the closed dataset, so dropping it adds no event.
  source.SetDataSet(nullptr);
  EXPECT_EQ(states, (Trace{"inactive"}));
  EXPECT_EQ(source.State(), dsInactive);
  // b still holds the edit begun above; without the cancel, attaching it would report edit instead
  // of browse.
  b.Cancel();
  source.SetDataSet(&b);
  EXPECT_EQ(states, (Trace{"inactive", "browse"}));
  // The old dataset no longer reaches the source.
  a.Edit();
  EXPECT_EQ(states, (Trace{"inactive", "browse"}));
  a.Cancel();
}

TEST_F(Sources, TheInactiveStepOfASwitchSeesTheNewDataset) {
  // Command enabling reads which dataset the source shows on every state change: at
  // the inactive step of a switch it must already be the dataset being shown.
  TClientDataSet closed(nullptr);
  std::vector<const TDataSet*> seen;
  source.OnStateChange.Bind([&](TObject&) { seen.push_back(source.DataSet()); });
  // The three assignments raise one event each: inactive to browse on a, browse to inactive on
  // closed, and inactive to browse on b.
  source.SetDataSet(&a);
  source.SetDataSet(&closed);
  b.SetData(Variant(PlanPacket()));
  source.SetDataSet(&b);
  EXPECT_EQ(seen, (std::vector<const TDataSet*>{&a, &closed, &b}));
}

TEST_F(Sources, LinksHearTheDatasetInOrder) {
  Trace trace;
  RecordingLink link(trace);
  source.SetDataSet(&a);
  link.SetDataSource(&source);
  EXPECT_TRUE(link.Active());
  std::vector<std::string> changes;
  source.OnDataChange.Bind(
      [&](TObject&, TField* f) { changes.push_back(f ? f->FieldName() : "null"); });
  trace.clear();
  a.Next();
  a.Edit();
  a.FieldByName("VRPERCTEMPOEST")->SetAsFloat(5);
  a.Post();
  a.Close();
  // Next gives the scroll, Edit the next two entries, and the field write the one naming
  // VRPERCTEMPOEST. Post asks for pending input first, then leaves editing and reports the dataset
  // changed; Close ends with ActiveChanged.
  EXPECT_EQ(trace, (Trace{"link:Scrolled(1)", "link:EditingChanged:on", "link:RecordChanged(null)",
                          "link:RecordChanged(VRPERCTEMPOEST)", "link:UpdateData",
                          "link:EditingChanged:off", "link:DataSetChanged", "link:ActiveChanged"}));
  // Four data changes against eight link callbacks: the scroll, the two record changes and the
  // dataset change have a counterpart here, while UpdateData, EditingChanged and ActiveChanged do
  // not.
  EXPECT_EQ(changes, (Trace{"null", "null", "VRPERCTEMPOEST", "null"}));
  EXPECT_FALSE(link.Active());
}

TEST_F(Sources, PostHasLinksWriteTheirPendingEditBeforeBeforePost) {
  Trace trace;
  RecordingLink grid(trace, "grid");
  source.SetDataSet(&a);
  grid.SetDataSource(&source);
  std::string seen;
  a.BeforePost.Bind([&](TDataSet& d) {
    trace.push_back("BeforePost");
    seen = d.FieldByName("NMPROCESSO")->AsString();
  });
  a.Next();
  ASSERT_TRUE(grid.Edit());
  grid.pending = "typed in the cell";
  trace.clear();
  a.Post();
  EXPECT_EQ(seen, "typed in the cell");
  EXPECT_EQ(trace[0], "grid:UpdateData");
  // Entry 1 is the RecordChanged caused by the link writing its text, which is why BeforePost
  // comes third.
  EXPECT_EQ(trace[2], "BeforePost");
  EXPECT_EQ(a.FieldByName("NMPROCESSO")->AsString(), "typed in the cell");
  // CheckBrowseMode counts an edit written only on UpdateData as a modification.
  grid.Edit();
  grid.pending = "again";
  // The link must be asked for its text before the dataset decides between posting and cancelling;
  // otherwise the edit would look unmodified and "again" would be lost.
  a.CheckBrowseMode();
  EXPECT_EQ(a.FieldByName("NMPROCESSO")->AsString(), "again");
  // Both posts changed the same row, so they count as one net change.
  EXPECT_EQ(a.ChangeCount(), 1);
}

TEST_F(Sources, FocusControlReachesTheLinks) {
  Trace trace;
  RecordingLink l1(trace, "l1"), l2(trace, "l2");
  source.SetDataSet(&a);
  l1.SetDataSource(&source);
  l2.SetDataSource(&source);
  trace.clear();
  a.FieldByName("VRPERCTEMPOEST")->FocusControl();
  // Links are called in the order in which they were attached.
  EXPECT_EQ(trace, (Trace{"l1:FocusControl(VRPERCTEMPOEST)", "l2:FocusControl(VRPERCTEMPOEST)"}));
}

TEST_F(Sources, AutoEditAndDisabledControls) {
  Trace trace;
  RecordingLink link(trace);
  source.SetDataSet(&a);
  link.SetDataSource(&source);
  source.SetAutoEdit(false);
  // With AutoEdit off, a link's request to edit is refused and returns false.
  EXPECT_FALSE(link.Edit());
  source.SetAutoEdit(true);
  EXPECT_TRUE(link.Edit());
  a.Cancel();
  trace.clear();
  // While controls are disabled the two moves produce no Scrolled callbacks; EnableControls makes
  // up for them with a single DataSetChanged.
  a.DisableControls();
  a.Next();
  a.Next();
  a.Edit();  // state changes still reach the links
  a.Cancel();
  a.EnableControls();
  EXPECT_EQ(trace,
            (Trace{"link:EditingChanged:on", "link:EditingChanged:off", "link:DataSetChanged"}));
}

TEST_F(Sources, LinksMayLeaveDuringACallback) {
  Trace trace;
  auto first = std::make_unique<RecordingLink>(trace, "first");
  RecordingLink second(trace, "second");
  source.SetDataSet(&a);
  first->SetDataSource(&source);
  second.SetDataSource(&source);
  // first is attached before second, so second is removed while its own DataSetChanged is still
  // due. It then hears ActiveChanged for losing its source, and the pending callback must not
  // reach it.
  first->on_changed = [&] { second.SetDataSource(nullptr); };
  trace.clear();
  a.Append();
  EXPECT_EQ(trace, (Trace{"first:EditingChanged:on", "second:EditingChanged:on",
                          "first:DataSetChanged", "second:ActiveChanged"}));
  // The link is destroyed while the dataset is still inserting, so the cancel below changes state
  // with nobody attached.
  first.reset();
  a.Cancel();  // no link left to call
}

TEST_F(Sources, DestructionInEitherOrderIsSafe) {
  Trace trace;
  {
    auto ds = std::make_unique<TClientDataSet>(nullptr);
    ds->SetData(Variant(PlanPacket()));
    TDataSource src(nullptr);
    Trace seen;
    src.OnStateChange.Bind([&](TObject&) { seen.push_back("state"); });
    src.SetDataSet(ds.get());
    RecordingLink link(trace);
    link.SetDataSource(&src);
    trace.clear();
    seen.clear();
    ds.reset();  // the source is left without a dataset
    EXPECT_EQ(src.DataSet(), nullptr);
    EXPECT_EQ(src.State(), dsInactive);
    EXPECT_EQ(trace, (Trace{"link:ActiveChanged"}));
    // Losing the dataset by destruction reaches the link as ActiveChanged but raises no
    // OnStateChange, although State() now reads inactive.
    EXPECT_TRUE(seen.empty());
  }
  {
    RecordingLink link(trace);
    auto src = std::make_unique<TDataSource>(nullptr);
    src->SetDataSet(&a);
    link.SetDataSource(src.get());
    src.reset();  // the link is left without a source
    EXPECT_EQ(link.DataSource(), nullptr);
    // The dataset must have forgotten the destroyed source, or this scroll would notify it.
    a.Next();
  }
  // Components owned by one form, destroyed with it.
  TComponent form(nullptr);
  auto* ds = new TClientDataSet(&form);
  auto* src = new TDataSource(&form);
  src->SetDataSet(ds);
  auto* f = new TStringField(&form);
  f->SetFieldName("CDPROCESSO");
  ds->AddField(f);
  // No expectation follows: the check is that the form, going out of scope, destroys an open
  // dataset, its source and its field without a crash.
  ds->SetData(Variant(PlanPacket()));
}

}  // namespace
}  // namespace platform
