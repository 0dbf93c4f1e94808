// Seeded random sequences of dataset operations checked, step by step, against a
// plain reference model: a vector of rows, the base rows, and the net change of each
// row. After every step the rows, the current row, the state and the delta must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include "fixtures.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/packet_codec.h"

namespace platform {
namespace {

using namespace testing_data;

// The column order is fixed: the filters, RandomValue and the field edits address values by index,
// 0 for CAT, 1 for NUM and 2 for D.
const std::vector<FieldDef> kFields = {
    {"CAT", FieldType::String, 1}, {"NUM", FieldType::Float, 0}, {"D", FieldType::DateTime, 0}};

// One condition in two forms: the text goes to the dataset, the predicate to the model. Both must
// change together, or the two sides disagree on which rows are visible.
struct FilterCase {
  const char* text;
  bool (*match)(const Row&);
};

// A null CAT compares as an empty string, so such a row passes CAT <> 'A' and NOT (CAT = 'B').
// Null numbers and dates, by contrast, fail their comparisons.
std::string Cat(const Row& r) { return r[0].IsNull() ? "" : r[0].AsString(); }

// Index 0 stands for filtering switched off; its text is not handed to the dataset. The limits lie
// between the values RandomValue draws: 10 and 60 around both 20 and 50, and 3 and 5 January
// around 4 January. The range drawn for a filter in RunSequence must match the length of this
// table.
const FilterCase kFilters[] = {
    {"", [](const Row&) { return true; }},
    {"CAT = 'A'", [](const Row& r) { return Cat(r) == "A"; }},
    {"CAT <> 'A'", [](const Row& r) { return Cat(r) != "A"; }},
    {"NUM > 50", [](const Row& r) { return !r[1].IsNull() && r[1].AsDouble() > 50; }},
    {"CAT = 'B' OR NUM <= 20",
     [](const Row& r) { return Cat(r) == "B" || (!r[1].IsNull() && r[1].AsDouble() <= 20); }},
    {"NOT (CAT = 'B') AND D >= '04/01/2024'",
     [](const Row& r) {
       return Cat(r) != "B" && !r[2].IsNull() && r[2].AsDateTime() >= Day(2024, 1, 4);
     }},
};

struct ModelRow {
  // Identity of the row across rows and base. Values cannot serve for this, since random rows are
  // often equal.
  int id;
  Row v;
};

// The reference: obviously right, not fast.
struct Model {
  std::vector<ModelRow> rows;
  std::vector<ModelRow> base;  // rows as of the last load or merge, in order
  std::map<int, int64_t> seq;  // id -> when its standing net change began
  // Neither this counter nor next_id is ever reset, so a later change sorts after the earlier ones
  // and a deleted row's id is not reused.
  int64_t next_seq = 1;
  int next_id = 0;
  int filter = 0;
  // Index into Visible(), not into rows; -1 when no row passes the filter.
  int cur = -1;
  TDataSetState state = dsBrowse;
  Row buffer;
  bool modified = false;
  int edit_id = -1;
  // Also a position among the visible rows; it may equal their count, which means past the last
  // one.
  int insert_pos = 0;

  bool Matches(const Row& r) const { return kFilters[filter].match(r); }
  std::vector<int> Visible() const {
    std::vector<int> out;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (Matches(rows[i].v)) out.push_back(static_cast<int>(i));
    }
    return out;
  }
  int Count() const { return static_cast<int>(Visible().size()); }
  bool Editing() const { return state == dsEdit || state == dsInsert; }
  const ModelRow* Find(const std::vector<ModelRow>& in, int id) const {
    for (const ModelRow& r : in) {
      if (r.id == id) return &r;
    }
    return nullptr;
  }
  // Compares the row's current and base values by id and keeps its sequence number in step. If
  // base CAT is 'A', posting 'B' assigns a number, a further edit to another value keeps it, and
  // posting 'A' again removes it; a later change then goes to the end of the delta. A row inserted
  // and deleted since the base is found in neither list, so its number goes too.
  void Touch(int id) {
    const ModelRow* now = Find(rows, id);
    const ModelRow* was = Find(base, id);
    const bool changed = was ? (!now || now->v != was->v) : now != nullptr;
    if (!changed) {
      seq.erase(id);
    } else if (!seq.count(id)) {
      seq[id] = next_seq++;
    }
  }
  void ToFirst() { cur = Count() > 0 ? 0 : -1; }

  void Load(std::vector<Row> packet_rows) {
    rows.clear();
    for (Row& r : packet_rows) rows.push_back({next_id++, std::move(r)});
    base = rows;
    seq.clear();
    state = dsBrowse;
    ToFirst();
  }
  void CheckBrowseMode() {
    if (!Editing()) return;
    if (modified) {
      Post();
    } else {
      Cancel();
    }
  }
  void Post() {
    if (!Editing()) return;
    if (state == dsInsert) {
      const std::vector<int> vis = Visible();
      // Translates the visible position into a row index before anything is inserted. With rows A,
      // B, A under CAT = 'A' the visible indexes are 0 and 2, so position 1 inserts at index 2,
      // behind the hidden B, and position 2 appends at index 3.
      const int ri = insert_pos < static_cast<int>(vis.size())
                         ? vis[static_cast<size_t>(insert_pos)]
                         : static_cast<int>(rows.size());
      const int id = next_id++;
      rows.insert(rows.begin() + ri, {id, buffer});
      Touch(id);
      // A new row the filter hides leaves the cursor on the row that follows its place, or on the
      // last visible one; with nothing visible this gives -1.
      cur = Matches(buffer) ? insert_pos : std::min(insert_pos, Count() - 1);
    } else {
      for (ModelRow& r : rows) {
        if (r.id == edit_id) r.v = buffer;
      }
      Touch(edit_id);
      // The edited values may hide the row. The next visible row then takes over its index; if it
      // was the last of three, min(2, 1) steps back to index 1.
      cur = std::min(cur, Count() - 1);
    }
    state = dsBrowse;
    modified = false;
  }
  // The cursor is left alone, so cancelling an insert returns to the row that was current before
  // it.
  void Cancel() {
    if (!Editing()) return;
    state = dsBrowse;
    modified = false;
  }
  void Insert(bool append) {
    // Must come first: settling an edit can post a row, and that changes both cur and Count(),
    // which the insert position is taken from.
    CheckBrowseMode();
    buffer.assign(kFields.size(), Variant());
    insert_pos = append ? Count() : std::max(cur, 0);
    state = dsInsert;
    modified = false;
  }
  void Edit() {
    if (Editing()) return;
    if (Count() == 0) {
      Insert(true);
      return;
    }
    const ModelRow& r = rows[static_cast<size_t>(Visible()[static_cast<size_t>(cur)])];
    edit_id = r.id;
    buffer = r.v;
    state = dsEdit;
    modified = false;
  }
  // False when the dataset must refuse it.
  bool Delete() {
    if (state == dsInsert) {
      Cancel();
      return true;
    }
    if (Count() == 0) return false;
    const int ri = Visible()[static_cast<size_t>(cur)];
    const int id = rows[static_cast<size_t>(ri)].id;
    rows.erase(rows.begin() + ri);
    // Called after the erase, because Touch must no longer find the row among the current ones.
    Touch(id);
    cur = std::min(cur, Count() - 1);
    state = dsBrowse;
    modified = false;
    return true;
  }
  void Merge() {
    base = rows;
    seq.clear();
  }
  // Drops a pending edit rather than posting it, then restores the base rows with their original
  // ids, so later changes still match their base row.
  void CancelUpdates() {
    Cancel();
    rows = base;
    seq.clear();
    ToFirst();
  }
  // As SetFiltered(false), then for a filter SetFilter and SetFiltered(true): switching
  // filtering off when it is off does nothing.
  void SetFilter(int f) {
    if (filter == 0 && f == 0) return;
    // The pending edit is settled under the old filter, since Post uses the visible rows to place
    // the record and the cursor.
    CheckBrowseMode();
    filter = f;
    ToFirst();
  }
  void Move(int how) {  // 0 first, 1 last, 2 next, 3 prior
    CheckBrowseMode();
    // Counted after settling, because a post can add a row or hide the current one.
    const int n = Count();
    if (n == 0) return;
    switch (how) {
      case 0:
        cur = 0;
        break;
      case 1:
        cur = n - 1;
        break;
      case 2:
        cur = std::min(cur + 1, n - 1);
        break;
      default:
        cur = std::max(cur - 1, 0);
        break;
    }
  }

  Row Active() const {
    if (Editing()) return buffer;
    // Without a current row the dataset's fields read as nulls, so the model answers with a row of
    // nulls.
    if (cur < 0) return Row(kFields.size());
    return rows[static_cast<size_t>(Visible()[static_cast<size_t>(cur)])].v;
  }
  ChangePacket Delta() const {
    // The map is ordered by id, while the delta lists changes by when they began, so the pairs are
    // sorted with the sequence number first.
    std::vector<std::pair<int64_t, int>> order;
    for (const auto& [id, s] : seq) order.push_back({s, id});
    std::sort(order.begin(), order.end());
    ChangePacket p;
    p.fields = kFields;
    for (const auto& [s, id] : order) {
      const ModelRow* now = Find(rows, id);
      const ModelRow* was = Find(base, id);
      // Presence in the current and base rows decides the operation. A row found in neither cannot
      // get here, as Touch removed its number.
      if (now && was) {
        p.changes.push_back({ChangeOp::Update, was->v, now->v});
      } else if (now) {
        p.changes.push_back({ChangeOp::Insert, {}, now->v});
      } else {
        p.changes.push_back({ChangeOp::Delete, was->v, {}});
      }
    }
    return p;
  }
};

// Few distinct values, so that rows often return to their base values.
Variant RandomValue(std::mt19937& rng, int col) {
  // One draw in three is null, and the other two pick one of two values, so three columns give
  // just 27 different rows.
  const int k = std::uniform_int_distribution<int>(0, 2)(rng);
  if (k == 0) return Variant();
  switch (col) {
    case 0:
      return Variant(k == 1 ? "A" : "B");
    case 1:
      return Variant(k == 1 ? 10.0 : 60.0);
    default:
      return Variant(Day(2024, 1, 1 + 2 * k));
  }
}

Row RandomRow(std::mt19937& rng) {
  // Braced initialisers are evaluated left to right, so the draws come in a fixed order and a seed
  // repeats its sequence.
  return {RandomValue(rng, 0), RandomValue(rng, 1), RandomValue(rng, 2)};
}

// Runs one seeded sequence; returns an empty string or the first disagreement.
std::string RunSequence(unsigned seed, int steps) {
  std::mt19937 rng(seed);
  TClientDataSet ds(nullptr);
  Model m;
  std::vector<Row> initial;
  // Zero to eight rows, so some sequences start on an empty dataset.
  for (int i = std::uniform_int_distribution<int>(0, 8)(rng); i > 0; --i) {
    initial.push_back(RandomRow(rng));
  }
  ds.SetData(Variant(DataPacket{kFields, initial}));
  m.Load(initial);
  std::ostringstream log;

  for (int step = 0; step < steps; ++step) {
    const int op = std::uniform_int_distribution<int>(0, 18)(rng);
    log << op << ' ';
    // The model moves first and tells whether the dataset must refuse the step. The flag has to be
    // set before the dataset call, since a refusal jumps straight to the catch.
    bool expect_error = false;
    try {
      switch (op) {
        case 0:
          m.Insert(false), ds.Insert();
          break;
        case 1:
          m.Insert(true), ds.Append();
          break;
        case 2:
          m.Edit(), ds.Edit();
          break;
        case 3:
        case 4:
        case 5: {
          const int col = std::uniform_int_distribution<int>(0, 2)(rng);
          const Variant v = RandomValue(rng, col);
          // Writing a field outside edit and insert must throw, and the model is then left
          // unchanged.
          if (m.Editing()) {
            m.buffer[static_cast<size_t>(col)] = v;
            m.modified = true;
          } else {
            expect_error = true;
          }
          ds.Field(col)->SetValue(v);
          break;
        }
        case 6:
        case 7:
          m.Post(), ds.Post();
          break;
        case 8:
          m.Cancel(), ds.Cancel();
          break;
        case 9:
          expect_error = !m.Delete();
          ds.Delete();
          break;
        case 10:
          if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) m.Merge(), ds.MergeChangeLog();
          break;
        case 11: {
          const int f = std::uniform_int_distribution<int>(0, 5)(rng);
          m.SetFilter(f);
          // Filtering is off while the text changes, so the new condition takes effect once, in
          // step with the model's single SetFilter.
          ds.SetFiltered(false);
          if (f != 0) {
            ds.SetFilter(kFilters[f].text);
            ds.SetFiltered(true);
          }
          break;
        }
        case 12:
        case 13:
        case 14:
        case 16:
        case 17: {
          const int how = std::uniform_int_distribution<int>(0, 3)(rng);
          m.Move(how);
          switch (how) {
            case 0:
              ds.First();
              break;
            case 1:
              ds.Last();
              break;
            case 2:
              ds.Next();
              break;
            default:
              ds.Prior();
              break;
          }
          break;
        }
        case 18: {
          // Edit the current row back to its base values: its change must vanish.
          m.CheckBrowseMode();
          ds.CheckBrowseMode();
          if (m.cur < 0) break;
          const int id = m.rows[static_cast<size_t>(m.Visible()[static_cast<size_t>(m.cur)])].id;
          const ModelRow* was = m.Find(m.base, id);
          // A row inserted since the last base has no base values to return to.
          if (!was) break;
          const Row base_values = was->v;
          m.Edit();
          ds.Edit();
          for (int c = 0; c < 3; ++c) {
            m.buffer[static_cast<size_t>(c)] = base_values[static_cast<size_t>(c)];
            ds.Field(c)->SetValue(base_values[static_cast<size_t>(c)]);
          }
          m.modified = true;
          m.Post();
          ds.Post();
          break;
        }
        default:
          if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
            m.CancelUpdates();
            ds.CancelUpdates();
          } else {
            m.CheckBrowseMode();
            ds.CheckBrowseMode();
          }
          break;
      }
      // Reached when the dataset did not throw, so an expected refusal is missing.
      if (expect_error) return "step " + std::to_string(step) + ": no error; ops " + log.str();
    } catch (const EDatabaseError&) {
      if (!expect_error)
        return "step " + std::to_string(step) + ": unexpected error; ops " + log.str();
    }

    // The log holds operation codes without the values drawn for them; the seed is what reproduces
    // a failure.
    auto fail = [&](const std::string& what) {
      return "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what +
             "; ops " + log.str();
    };
    if (ds.State() != m.state) return fail("state");
    if (ds.RecordCount() != m.Count()) return fail("record count");
    // An insert reports the place its row will take; with no current row the number is -1 + 1 = 0.
    const int recno = m.state == dsInsert ? m.insert_pos + 1 : m.cur + 1;
    if (ds.RecNo() != recno) {
      return fail("recno " + std::to_string(ds.RecNo()) + " vs " + std::to_string(recno));
    }
    Row active;
    for (int c = 0; c < ds.FieldCount(); ++c) active.push_back(ds.Field(c)->Value());
    if (active != m.Active()) return fail("current row");
    std::vector<Row> expected_rows;
    for (const ModelRow& r : m.rows) expected_rows.push_back(r.v);
    // Data must return the hidden rows as well, and leave out a pending edit, which the model
    // keeps in buffer.
    if (ds.Data().AsDataPacket().rows != expected_rows) return fail("rows");
    // Counts rows with a net change, not operations: a row edited twice counts once.
    if (ds.ChangeCount() != static_cast<int>(m.seq.size())) return fail("change count");
    const ChangePacket delta = ds.Delta().AsChangePacket();
    if (delta != m.Delta()) return fail("delta");
    if (step % 50 == 0 && DecodeChangePacket(EncodeChangePacket(delta)) != delta) {
      return fail("delta through JSON");
    }
  }
  return "";
}

TEST(DatasetModel, RandomSequencesAgreeWithTheReference) {
  // The date literal in the last filter must be read day first, as 4 January. Read as 1 April it
  // would match none of the drawn dates.
  ScopedFormat br(TFormatSettings::BrazilianPortuguese());
  for (unsigned seed = 1; seed <= 200; ++seed) {
    const std::string fault = RunSequence(seed, 200);
    ASSERT_EQ(fault, "") << "seed " << seed;
  }
}

}  // namespace
}  // namespace platform
