// The history of undo and redo as data: the inverse of an accepted change packet, the
// packets of a step joined, and where undo and redo stand as steps are recorded, undone,
// redone, and the team or month changes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "screen/undo.h"

namespace screen {
namespace {

using platform::Change;
using platform::ChangeOp;
using platform::ChangePacket;
using platform::FieldType;
using platform::Row;
using platform::Variant;

Row Line(const char* process, double percent) { return {Variant(process), Variant(percent)}; }

ChangePacket Packet(std::vector<Change> changes) {
  ChangePacket p;
  p.fields = {{"CDPROCESSO", FieldType::String, 10}, {"VRPERCTEMPOEST", FieldType::Float, 0}};
  p.changes = std::move(changes);
  return p;
}

// A plan as the service keeps it, by process, with its checks of what a change
// expects to find: a change that does not find it applies nothing.
using Store = std::map<std::string, double>;
bool Apply(Store& store, const ChangePacket& p) {
  Store next = store;
  for (const Change& c : p.changes) {
    if (c.op != ChangeOp::Insert) {
      const auto found = next.find(c.old[0].AsString());
      if (found == next.end() || found->second != c.old[1].AsDouble()) return false;
      next.erase(found);
    }
    if (c.op != ChangeOp::Delete) {
      if (!next.emplace(c.row[0].AsString(), c.row[1].AsDouble()).second) return false;
    }
  }
  store = std::move(next);
  return true;
}

TEST(UndoInverse, EachChangeIsTakenBackInReverseOrder) {
  const ChangePacket delta = Packet({{ChangeOp::Insert, {}, Line("P1", 10)},
                                     {ChangeOp::Update, Line("P2", 20), Line("P2", 25.5)},
                                     {ChangeOp::Delete, Line("P3", 30), {}}});
  const ChangePacket inverse = InverseDelta(delta);
  EXPECT_EQ(inverse.fields, delta.fields);
  EXPECT_EQ(inverse.changes, (std::vector<Change>{
                                 {ChangeOp::Insert, {}, Line("P3", 30)},
                                 {ChangeOp::Update, Line("P2", 25.5), Line("P2", 20)},
                                 {ChangeOp::Delete, Line("P1", 10), {}},
                             }));
  EXPECT_EQ(InverseDelta(inverse), delta);
}

TEST(UndoInverse, UndoRestoresThePlanAndRedoDoesItAgainUnlessTheLinesChanged) {
  const ChangePacket delta = Packet({{ChangeOp::Insert, {}, Line("P1", 10)},
                                     {ChangeOp::Update, Line("P2", 20), Line("P2", 25.5)},
                                     {ChangeOp::Delete, Line("P3", 30), {}}});
  const Store before{{"P2", 20}, {"P3", 30}};
  Store plan = before;
  ASSERT_TRUE(Apply(plan, delta));
  const Store after = plan;
  ASSERT_TRUE(Apply(plan, InverseDelta(delta)));
  EXPECT_EQ(plan, before);
  ASSERT_TRUE(Apply(plan, delta));
  EXPECT_EQ(plan, after);

  // Another planner's change to any line of the step makes its undo find something
  // else: refused whole.
  const struct {
    const char* what;
    Store changed;
  } others[] = {
      {"inserted line changed", {{"P1", 15}, {"P2", 25.5}}},
      {"updated line changed", {{"P1", 10}, {"P2", 30}}},
      {"deleted line planned again", {{"P1", 10}, {"P2", 25.5}, {"P3", 5}}},
  };
  for (const auto& o : others) {
    Store other = o.changed;
    EXPECT_FALSE(Apply(other, InverseDelta(delta))) << o.what;
    EXPECT_EQ(other, o.changed) << o.what;
  }
}

TEST(UndoInverse, AStepOfSeveralPacketsIsOnePacketInTheirOrder) {
  const ChangePacket a = Packet({{ChangeOp::Insert, {}, Line("P1", 10)}});
  const ChangePacket b =
      Packet({{ChangeOp::Insert, {}, Line("P2", 20)}, {ChangeOp::Insert, {}, Line("P3", 30)}});
  const ChangePacket joined = JoinDeltas({a, b});
  EXPECT_EQ(joined.fields, a.fields);
  ASSERT_EQ(joined.changes.size(), 3u);
  EXPECT_EQ(joined.changes[0], a.changes[0]);
  EXPECT_EQ(joined.changes[2], b.changes[1]);
  EXPECT_TRUE(JoinDeltas({}).changes.empty());
}

UndoStep Step(const char* what) { return {what, {}, {}}; }

std::string Next(const UndoStep* step) { return step != nullptr ? step->what : "-"; }

TEST(UndoHistoryTest, UndoAndRedoWalkTheStepsAndANewStepDropsWhatWasUndone) {
  const platform::TDateTime march(45352), april(45383);
  UndoHistory h;
  EXPECT_EQ(Next(h.NextUndo()), "-");
  EXPECT_EQ(Next(h.NextRedo()), "-");
  h.Record("12", march, Step("a"));
  h.Record("12", march, Step("b"));
  EXPECT_EQ(Next(h.NextUndo()), "b");
  h.Undone();
  EXPECT_EQ(Next(h.NextUndo()), "a");
  EXPECT_EQ(Next(h.NextRedo()), "b");
  h.Undone();
  h.Undone();  // nothing left: stays at the start
  EXPECT_EQ(Next(h.NextUndo()), "-");
  EXPECT_EQ(Next(h.NextRedo()), "a");
  h.Redone();
  EXPECT_EQ(Next(h.NextUndo()), "a");
  EXPECT_EQ(Next(h.NextRedo()), "b");
  h.Record("12", march, Step("c"));  // "b" can no longer be redone
  EXPECT_EQ(Next(h.NextRedo()), "-");
  h.Undone();
  EXPECT_EQ(Next(h.NextRedo()), "c");
  EXPECT_EQ(Next(h.NextUndo()), "a");

  // The steps are of their team and month.
  EXPECT_TRUE(h.IsFor("12", march));
  h.Follow("12", march);
  EXPECT_EQ(Next(h.NextUndo()), "a");
  h.Follow("12", april);
  EXPECT_EQ(Next(h.NextUndo()), "-");
  EXPECT_EQ(Next(h.NextRedo()), "-");
  h.Record("12", march, Step("d"));
  h.Record("13", march, Step("e"));  // another team: the earlier steps go
  h.Undone();
  EXPECT_EQ(Next(h.NextUndo()), "-");
  EXPECT_EQ(Next(h.NextRedo()), "e");
  EXPECT_FALSE(h.IsFor("12", march));
}

}  // namespace
}  // namespace screen
