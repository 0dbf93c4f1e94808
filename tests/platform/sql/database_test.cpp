#include "platform/sql/database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "tests/support/scratch_database.h"
#include "tests/support/sleeping_threads.h"

namespace platform {
namespace {

// Each test works in a fresh SQLite file or a fresh PostgreSQL schema, so tests can
// run in parallel against one server.
class DatabaseTest : public ::testing::TestWithParam<SqlDialect> {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testsupport::ScratchDatabase>(GetParam(), "t");
    if (scratch_->Skipped()) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
    db_ = Connect();
    db_->Execute(
        "CREATE TABLE T (CD VARCHAR(10) PRIMARY KEY, NM VARCHAR(40), VR DOUBLE PRECISION, "
        "N INTEGER, DT DATE)");
  }

  void TearDown() override {
    db_.reset();
    scratch_.reset();
  }

  std::unique_ptr<Database> Connect(const DatabaseOptions& options = {}) {
    return scratch_->Connect(options);
  }

  int64_t Count(Database& db, const std::string& where = "1=1", const SqlParams& p = {}) {
    int64_t n = -1;
    db.Query("SELECT COUNT(*) AS C FROM T WHERE " + where, p,
             [&](const SqlRow& r) { n = r.Integer(0); }, {{"C", FieldType::Integer}});
    return n;
  }

  std::unique_ptr<testsupport::ScratchDatabase> scratch_;
  std::unique_ptr<Database> db_;
};

TEST_P(DatabaseTest, HostileParameterValuesAreMatchedAsData) {
  const std::string values[] = {
      "O'Brien",   "a'; DROP TABLE T; --", "1 OR 1=1", "x\" OR \"\"=\"", ":P_CD", "$1", "SELECT",
      "Março ção", "back\\slash",          "",
  };
  int i = 0;
  for (const std::string& v : values) {
    db_->Execute("INSERT INTO T (CD, NM) VALUES (:CD, :NM)",
                 {{"CD", "k" + std::to_string(i++)}, {"NM", v}});
  }
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    std::vector<std::string> found;
    db_->Query("SELECT NM FROM T WHERE NM = :P_NM", {{"P_NM", v}},
               [&](const SqlRow& r) { found.push_back(r.Text(0)); });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], v);
  }
  EXPECT_EQ(Count(*db_), static_cast<int64_t>(std::size(values)));
  // A value that looks like a condition matches nothing.
  EXPECT_EQ(Count(*db_, "CD = :X", {{"X", "k0' OR '1'='1"}}), 0);
}

TEST_P(DatabaseTest, ValuesKeepTheirTypesAndNulls) {
  const double third = 100.0 / 3;
  db_->Execute(
      "INSERT INTO T VALUES (:CD, :NM, :VR, :N, :DT)",
      {{"CD", "a"}, {"NM", "Ana"}, {"VR", third}, {"N", 42}, {"DT", EncodeDate(2024, 3, 1)}});
  db_->Execute("INSERT INTO T VALUES (:CD, :NM, :VR, :N, :DT)",
               {{"CD", "b"}, {"NM", nullptr}, {"VR", nullptr}, {"N", nullptr}, {"DT", nullptr}});
  std::vector<std::vector<Variant>> rows;
  std::vector<SqlColumn> cols =
      db_->Query("SELECT CD, NM, VR, N, DT FROM T ORDER BY CD", {}, [&](const SqlRow& r) {
        rows.emplace_back();
        for (size_t i = 0; i < r.size(); ++i) rows.back().push_back(r[i]);
        EXPECT_EQ(r["cd"], r[0]);  // names are found in any case
      });
  ASSERT_EQ(cols.size(), 5u);
  const char* names[] = {"CD", "NM", "VR", "N", "DT"};
  const FieldType types[] = {FieldType::String, FieldType::String, FieldType::Float,
                             FieldType::Integer, FieldType::DateTime};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(cols[i].name, names[i]);
    EXPECT_EQ(cols[i].type, types[i]) << names[i];
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], Variant("a"));
  EXPECT_EQ(rows[0][1], Variant("Ana"));
  EXPECT_EQ(rows[0][2].AsDouble(), third);  // exact, not rounded through text
  EXPECT_EQ(rows[0][3], Variant(int64_t{42}));
  EXPECT_EQ(rows[0][4], Variant(EncodeDate(2024, 3, 1)));
  for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(rows[1][i].IsNull()) << i;
  // A date parameter compares with a DATE column on both back ends.
  EXPECT_EQ(Count(*db_, "DT = :D", {{"D", EncodeDate(2024, 3, 1)}}), 1);
  EXPECT_EQ(Count(*db_, "DT >= :A AND DT < :B",
                  {{"A", EncodeDate(2024, 3, 1)}, {"B", EncodeDate(2024, 4, 1)}}),
            1);
}

// A server or role whose defaults print dates the European way and doubles rounded
// to 15 digits: values still come back as they went in.
TEST_P(DatabaseTest, ServerDefaultsDoNotChangeValuesRead) {
  if (GetParam() != SqlDialect::PostgreSQL) GTEST_SKIP() << "PostgreSQL's settings";
  auto db = Database::Open(scratch_->Url() +
                           "%20-c%20datestyle%3DSQL%2CDMY%20-c%20extra_float_digits%3D0");
  const double third = 100.0 / 3;
  db->Execute("INSERT INTO T (CD, VR, DT) VALUES (:CD, :VR, :DT)",
              {{"CD", "a"}, {"VR", third}, {"DT", EncodeDate(2024, 3, 12)}});
  Variant vr, dt;
  db->Query("SELECT VR, DT FROM T", {}, [&](const SqlRow& r) {
    vr = r[0];
    dt = r[1];
  });
  EXPECT_EQ(vr.AsDouble(), third);
  EXPECT_EQ(dt, Variant(EncodeDate(2024, 3, 12)));
}

TEST_P(DatabaseTest, ExpressionColumnsTakeTheWantedType) {
  db_->Execute("INSERT INTO T (CD, VR, N) VALUES ('a', 1.5, 2), ('b', 2.25, 3)");
  double sum = 0;
  int64_t total = 0;
  db_->Query("SELECT SUM(VR) AS S, SUM(N) AS TOTAL FROM T", {},
             [&](const SqlRow& r) {
               sum = r.Float(0);
               total = r.Integer(1);
             },
             {{"S", FieldType::Float}, {"TOTAL", FieldType::Integer}});
  EXPECT_EQ(sum, 3.75);
  EXPECT_EQ(total, 5);
}

TEST_P(DatabaseTest, QueryPacketHasFieldsAndSizesEvenWhenEmpty) {
  PacketOptions opts;
  opts.sizes = {{"CD", 10}, {"NM", 2}};
  DataPacket empty =
      db_->QueryPacket("SELECT CD, NM, VR, DT FROM T WHERE CD = :CD", {{"CD", "none"}}, opts);
  ASSERT_EQ(empty.fields.size(), 4u);
  EXPECT_EQ(empty.fields[0], (FieldDef{"CD", FieldType::String, 10}));
  EXPECT_EQ(empty.fields[2], (FieldDef{"VR", FieldType::Float, 0}));
  EXPECT_EQ(empty.fields[3], (FieldDef{"DT", FieldType::DateTime, 0}));
  EXPECT_TRUE(empty.rows.empty());

  db_->Execute("INSERT INTO T (CD, NM) VALUES ('a', :NM)", {{"NM", "Conceição"}});
  DataPacket p = db_->QueryPacket("SELECT CD, NM FROM T", {}, opts);
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(p.fields[0].size, 10);
  // A size hint never cuts a longer value; length counts characters, not bytes.
  EXPECT_EQ(p.fields[1].size, 9);
  EXPECT_EQ(db_->QueryPacket("SELECT NM FROM T").fields[0].size, 20);
}

TEST_P(DatabaseTest, MissingParameterAndBadSqlAreClearErrors) {
  EXPECT_THROW(db_->Execute("INSERT INTO T (CD) VALUES (:CD)"), EDatabaseError);
  EXPECT_THROW(db_->Execute("INSERT INTO T (CD) VALUES (:CD)", {{"cd", "x"}}), EDatabaseError);
  EXPECT_THROW(db_->Execute("INSERT INTO NOWHERE VALUES (1)"), EDatabaseError);
  EXPECT_THROW(db_->Execute("INSERT INTO T (CD) VALUES (:CD)", {{"CD", std::vector<Variant>{}}}),
               EDatabaseError);
  // The connection stays usable after errors.
  EXPECT_EQ(db_->Execute("INSERT INTO T (CD) VALUES (:CD)", {{"CD", "ok"}}), 1);
  db_->Execute("INSERT INTO T (CD) VALUES ('dup')");
  EXPECT_THROW(db_->Execute("INSERT INTO T (CD) VALUES ('dup')"), EDatabaseError);
  // Two statements in one text: never the first alone. SQLite refuses the text whole;
  // PostgreSQL runs a text without parameters as it stands, and refuses one with them.
  const char* two = "INSERT INTO T (CD) VALUES ('m1'); INSERT INTO T (CD) VALUES ('m2')";
  if (db_->Dialect() == SqlDialect::SQLite) {
    EXPECT_THROW(db_->Execute(two), EDatabaseError);
  } else {
    db_->Execute(two);
  }
  EXPECT_THROW(db_->Execute("INSERT INTO T (CD) VALUES (:A); INSERT INTO T (CD) VALUES ('m4')",
                            {{"A", "m3"}}),
               EDatabaseError);
  EXPECT_EQ(db_->Execute("INSERT INTO T (CD) VALUES ('m5'); -- the last one\n"), 1);
  EXPECT_EQ(Count(*db_), db_->Dialect() == SqlDialect::SQLite ? 3 : 5);
}

TEST_P(DatabaseTest, TransactionsCommitOrLeaveNothing) {
  {
    SqlTransaction tx(*db_, SqlLock::Immediate);
    db_->Execute("INSERT INTO T (CD) VALUES ('a')");
    EXPECT_TRUE(db_->InTransaction());
    EXPECT_THROW(db_->Begin(), EDatabaseError);
    // Not committed: rolled back at the end of the scope.
  }
  EXPECT_FALSE(db_->InTransaction());
  EXPECT_EQ(Count(*db_), 0);
  try {
    SqlTransaction tx(*db_);
    db_->Execute("INSERT INTO T (CD) VALUES ('a')");
    db_->Execute("INSERT INTO T (CD) VALUES ('a')");  // fails: duplicate key
    tx.Commit();
    FAIL() << "duplicate accepted";
  } catch (const EDatabaseError&) {
  }
  EXPECT_EQ(Count(*db_), 0);
  {
    SqlTransaction tx(*db_);
    EXPECT_EQ(db_->Execute("INSERT INTO T (CD) VALUES ('a'), ('b')"), 2);
    tx.Commit();
  }
  EXPECT_EQ(Count(*db_), 2);
  EXPECT_EQ(db_->Execute("UPDATE T SET N = 1"), 2);
  EXPECT_EQ(db_->Execute("DELETE FROM T WHERE CD = :CD", {{"CD", "zz"}}), 0);
}

TEST_P(DatabaseTest, AnotherConnectionSeesCommittedRowsOnly) {
  auto other = Connect();
  EXPECT_EQ(Count(*other), 0);
  db_->Begin();
  db_->Execute("INSERT INTO T (CD) VALUES ('a')");
  EXPECT_EQ(Count(*other), 0);
  db_->Commit();
  // A query closed and run again reads the rows inserted in between.
  EXPECT_EQ(Count(*other), 1);
  other->Execute("INSERT INTO T (CD) VALUES ('b')");
  EXPECT_EQ(Count(*db_), 2);
}

TEST_P(DatabaseTest, ImmediateWritersWaitForEachOther) {
  // Two connections each add one to a counter under a write lock: no lost update.
  db_->Execute("INSERT INTO T (CD, N) VALUES ('c', 0)");
  constexpr int kPerThread = 25;
  auto work = [this] {
    auto db = Connect();
    for (int i = 0; i < kPerThread; ++i) {
      SqlTransaction tx(*db, SqlLock::Immediate);
      int64_t n = 0;
      const char* sql = db->Dialect() == SqlDialect::PostgreSQL
                            ? "SELECT N FROM T WHERE CD = 'c' FOR UPDATE"
                            : "SELECT N FROM T WHERE CD = 'c'";
      db->Query(sql, {}, [&](const SqlRow& r) { n = r.Integer(0); });
      db->Execute("UPDATE T SET N = :N WHERE CD = 'c'", {{"N", n + 1}});
      tx.Commit();
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  int64_t n = 0;
  db_->Query("SELECT N FROM T", {}, [&](const SqlRow& r) { n = r.Integer(0); });
  EXPECT_EQ(n, 2 * kPerThread);
}

TEST_P(DatabaseTest, RepeatedStatementsStayCorrect) {
  // The same SQL again and again, with values of changing kinds, a failure in between
  // and a reader stopped half-way: each run sees its own values and current data.
  const char* insert = "INSERT INTO T (CD, N, VR) VALUES (:CD, :N, :VR)";
  const Variant numbers[] = {Variant(1), Variant(nullptr), Variant(int64_t{3}), Variant("7")};
  for (int i = 0; i < 40; ++i) {
    db_->Execute(insert, {{"CD", "k" + std::to_string(i)}, {"N", numbers[i % 4]}, {"VR", i * 0.5}});
  }
  EXPECT_THROW(db_->Execute(insert, {{"CD", "k0"}, {"N", 1}, {"VR", 0.0}}), EDatabaseError);
  if (db_->Dialect() == SqlDialect::PostgreSQL) {
    // SQLite keeps any value in any column; PostgreSQL refuses, as a database error.
    EXPECT_THROW(db_->Execute(insert, {{"CD", "bad"}, {"N", 2.5}, {"VR", 0.0}}), EDatabaseError);
    EXPECT_THROW(db_->Execute(insert, {{"CD", "bad"}, {"N", "x"}, {"VR", 0.0}}), EDatabaseError);
  }
  db_->Execute(insert, {{"CD", "after"}, {"N", 5}, {"VR", 1.0}});
  for (int i = 0; i < 40; i += 13) {
    std::string cd;
    double vr = -1;
    db_->Query("SELECT CD, VR FROM T WHERE CD = :CD", {{"CD", "k" + std::to_string(i)}},
               [&](const SqlRow& r) {
                 cd = r.Text(0);
                 vr = r.Float(1);
               });
    EXPECT_EQ(cd, "k" + std::to_string(i));
    EXPECT_EQ(vr, i * 0.5);
  }
  EXPECT_EQ(Count(*db_, "N IS NULL"), 10);
  // A reader that stops at its first row must not keep the database from writers.
  struct Stop {};
  EXPECT_THROW(db_->Query("SELECT CD FROM T", {}, [](const SqlRow&) { throw Stop{}; }), Stop);
  auto other = Connect();
  {
    SqlTransaction tx(*other, SqlLock::Immediate);
    other->Execute("DELETE FROM T WHERE CD = 'after'");
    tx.Commit();
  }
  EXPECT_EQ(Count(*db_), 40);
  EXPECT_EQ(Count(*db_, "CD = :CD", {{"CD", "after"}}), 0);
}

// Statements are kept per connection (compiled by SQLite, prepared on the PostgreSQL
// server): a kept one follows a change of its table's columns, and texts built at run
// time do not pile up, on either side.
TEST_P(DatabaseTest, KeptStatementsFollowTheSchemaAndTheirLimit) {
  db_->Execute("CREATE TABLE W (A INTEGER)");
  db_->Execute("INSERT INTO W VALUES (1)");
  const auto columns = [&] {
    std::vector<std::string> names;
    for (const SqlColumn& c :
         db_->Query("SELECT * FROM W WHERE A = :A", {{"A", 1}}, [](const SqlRow&) {})) {
      names.push_back(c.name);
    }
    return names;
  };
  EXPECT_EQ(columns(), (std::vector<std::string>{"A"}));
  db_->Execute("ALTER TABLE W ADD COLUMN B VARCHAR(5)");
  EXPECT_EQ(columns(), (std::vector<std::string>{"A", "B"}));
  // One buffer rewritten in place, the text's length kept: a statement is known by its
  // text, not by where the text lies.
  std::string text;
  text.reserve(64);
  for (int i = 0; i < 3; ++i) {
    text.assign("SELECT " + std::to_string(i) + " AS S");
    int64_t got = -1;
    db_->Query(text, {}, [&](const SqlRow& r) { got = r.Integer(0); }, {{"S", FieldType::Integer}});
    EXPECT_EQ(got, i);
  }
  for (int i = 0; i < 600; ++i) {
    int64_t got = -1;
    db_->Query("SELECT A + " + std::to_string(i) + " AS S FROM W WHERE A = :A", {{"A", 1}},
               [&](const SqlRow& r) { got = r.Integer(0); }, {{"S", FieldType::Integer}});
    ASSERT_EQ(got, 1 + i);
  }
  EXPECT_EQ(columns(), (std::vector<std::string>{"A", "B"}));
  if (db_->Dialect() == SqlDialect::PostgreSQL) {
    int64_t kept = -1;
    db_->Query("SELECT COUNT(*) AS C FROM pg_prepared_statements", {},
               [&](const SqlRow& r) { kept = r.Integer(0); }, {{"C", FieldType::Integer}});
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 256);
  }
  // Inside a transaction a change of the schema fails the kept statement once, as the
  // transaction cannot go on anyway; the next call outside it runs.
  {
    SqlTransaction tx(*db_);
    db_->Execute("ALTER TABLE W ADD COLUMN C INTEGER");
    if (db_->Dialect() == SqlDialect::PostgreSQL) {
      EXPECT_THROW(columns(), EDatabaseError);
    } else {
      EXPECT_EQ(columns(), (std::vector<std::string>{"A", "B", "C"}));
    }
  }
  EXPECT_EQ(columns(), (std::vector<std::string>{"A", "B"}));
}

// A query queued before a statement: its rows and its end come first, in order, then
// the statement's, whether either has parameters and whether the statement reads or
// writes; transaction statements leave it queued.
TEST_P(DatabaseTest, QueuedQueryGoesFirstWithTheNextStatement) {
  db_->Execute("INSERT INTO T (CD, N) VALUES ('a', 1), ('b', 2)");
  struct Case {
    const char* queued;
    SqlParams queued_params;
    bool next_writes;
  };
  const Case cases[] = {
      {"SELECT CD FROM T WHERE N >= :N ORDER BY CD", {{"N", 1}}, false},
      {"SELECT CD FROM T ORDER BY CD", {}, false},
      {"SELECT CD FROM T WHERE N >= :N ORDER BY CD", {{"N", 1}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued);
    std::vector<std::string> seen;
    db_->Queue(
        c.queued, c.queued_params, [&](const SqlRow& r) { seen.push_back("q:" + r.Text(0)); },
        [&] { seen.push_back("q end"); });
    {
      SqlTransaction tx(*db_);  // BEGIN and COMMIT carry nothing
      EXPECT_TRUE(db_->HasQueued());
      if (c.next_writes) {
        EXPECT_EQ(db_->Execute("UPDATE T SET N = N WHERE CD <> :C", {{"C", "z"}}), 2);
      } else {
        db_->Query("SELECT N FROM T WHERE CD = :C", {{"C", "b"}},
                   [&](const SqlRow& r) { seen.push_back("n:" + std::to_string(r.Integer(0))); });
      }
      tx.Commit();
    }
    EXPECT_FALSE(db_->HasQueued());
    std::vector<std::string> want = {"q:a", "q:b", "q end"};
    if (!c.next_writes) want.push_back("n:2");
    EXPECT_EQ(seen, want);
  }
}

// A refusal by the queued query's handler, or the query's own failure, reaches the
// caller of the next statement and leaves the connection as good as before; a failed
// query leaves the next statement's change undone. RunQueued and DropQueued run it
// alone or not at all.
TEST_P(DatabaseTest, QueuedQueryRefusesOrFailsTheNextStatement) {
  struct Refused : std::runtime_error {
    Refused() : std::runtime_error("refused") {}
  };
  db_->Execute("INSERT INTO T (CD, N) VALUES ('a', 1)");
  bool read = false;
  db_->Queue(
      "SELECT CD FROM T WHERE CD = :C", {{"C", "a"}}, [](const SqlRow&) { throw Refused(); },
      [] {});
  EXPECT_THROW(db_->Query("SELECT N FROM T WHERE CD = :C", {{"C", "a"}},
                          [&](const SqlRow&) { read = true; }),
               Refused);
  EXPECT_FALSE(read);
  db_->Queue(
      "SELECT CD FROM T WHERE CD = :C", {{"C", "none"}}, [](const SqlRow&) {},
      [] { throw Refused(); });
  EXPECT_THROW(db_->Execute("DELETE FROM T WHERE CD = :C", {{"C", "zz"}}), Refused);
  EXPECT_TRUE(db_->Healthy());
  EXPECT_EQ(Count(*db_), 1);

  db_->Queue(
      "SELECT CD FROM NO_SUCH_TABLE WHERE CD = :C", {{"C", "a"}}, [](const SqlRow&) {}, [] {});
  EXPECT_THROW(db_->Execute("INSERT INTO T (CD) VALUES (:C)", {{"C", "b"}}), EDatabaseError);
  EXPECT_TRUE(db_->Healthy());
  EXPECT_EQ(Count(*db_), 1);
  if (db_->Dialect() == SqlDialect::PostgreSQL) {
    // Prepared, then failing as it runs: the statement sent with it is not run.
    db_->Queue(
        "SELECT 1 / :Z AS X", {{"Z", 0}}, [](const SqlRow&) {}, [] {});
    EXPECT_THROW(db_->Execute("INSERT INTO T (CD) VALUES (:C)", {{"C", "b"}}), EDatabaseError);
    EXPECT_TRUE(db_->Healthy());
    EXPECT_EQ(Count(*db_), 1);
  }

  int ends = 0;
  db_->Queue(
      "SELECT CD FROM T WHERE CD = :C", {{"C", "a"}}, [](const SqlRow&) {}, [&] { ++ends; });
  db_->RunQueued();
  EXPECT_EQ(ends, 1);
  db_->Queue(
      "SELECT CD FROM T WHERE CD = :C", {{"C", "a"}}, [](const SqlRow&) {}, [&] { ++ends; });
  db_->DropQueued();
  EXPECT_EQ(Count(*db_), 1);
  EXPECT_EQ(ends, 1);
}

// A queued query whose kept statement no longer fits the table (its columns changed)
// is prepared afresh and still answers before the next statement, with parameters or
// without (PostgreSQL prepares both).
TEST_P(DatabaseTest, QueuedQueryFollowsTheSchema) {
  db_->Execute("CREATE TABLE W (A INTEGER)");
  db_->Execute("INSERT INTO W VALUES (1)");
  const std::pair<const char*, SqlParams> texts[] = {{"SELECT * FROM W WHERE A = :A", {{"A", 1}}},
                                                     {"SELECT * FROM W", {}}};
  int added = 0;
  for (const auto& [sql, params] : texts) {
    SCOPED_TRACE(sql);
    const auto queue = [&](std::vector<size_t>& widths) {
      db_->Queue(
          sql, params, [&](const SqlRow& r) { widths.push_back(r.size()); }, [] {});
    };
    std::vector<size_t> widths;
    queue(widths);
    EXPECT_EQ(Count(*db_, "CD = :C", {{"C", "x"}}), 0);
    db_->Execute("ALTER TABLE W ADD COLUMN B" + std::to_string(++added) + " VARCHAR(5)");
    queue(widths);
    EXPECT_EQ(Count(*db_, "CD = :C", {{"C", "x"}}), 0);
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[1], widths[0] + 1);
  }
}

// A queued query without parameters is prepared once on PostgreSQL, not with every call,
// and its text still runs on its own afterwards.
TEST_P(DatabaseTest, QueuedQueryWithoutParametersIsPreparedOnce) {
  if (GetParam() != SqlDialect::PostgreSQL) GTEST_SKIP() << "PostgreSQL's prepared statements";
  db_->Execute("INSERT INTO T (CD, N) VALUES ('a', 1)");
  const auto kept = [&] {
    int64_t n = -1;
    db_->Query("SELECT COUNT(*) AS C FROM pg_prepared_statements", {},
               [&](const SqlRow& r) { n = r.Integer(0); }, {{"C", FieldType::Integer}});
    return n;
  };
  std::vector<int64_t> counts;
  for (int i = 0; i < 3; ++i) {
    int rows = 0;
    db_->Queue(
        "SELECT CD FROM T", {}, [&](const SqlRow&) { ++rows; }, [] {});
    EXPECT_EQ(Count(*db_, "CD = :C", {{"C", "a"}}), 1);
    EXPECT_EQ(rows, 1);
    counts.push_back(kept());
  }
  EXPECT_EQ(counts[1], counts[0]);
  EXPECT_EQ(counts[2], counts[0]);
  int rows = 0;
  db_->Query("SELECT CD FROM T", {}, [&](const SqlRow&) { ++rows; });
  EXPECT_EQ(rows, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseTest,
                         ::testing::Values(SqlDialect::SQLite, SqlDialect::PostgreSQL),
                         [](const ::testing::TestParamInfo<SqlDialect>& p) {
                           return p.param == SqlDialect::SQLite ? "SQLite" : "PostgreSQL";
                         });

class SqliteOnlyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("planner-sqlite-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    url_ = "sqlite:" + (dir_ / "test.db").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  std::string url_;
};

TEST_F(SqliteOnlyTest, OpensInWalModeWithForeignKeys) {
  auto db = Database::Open(url_);
  std::string mode;
  int64_t fk = 0;
  db->Query("PRAGMA journal_mode", {}, [&](const SqlRow& r) { mode = r.Text(0); });
  db->Query("PRAGMA foreign_keys", {}, [&](const SqlRow& r) { fk = r.Integer(0); },
            {{"foreign_keys", FieldType::Integer}});
  EXPECT_EQ(mode, "wal");
  EXPECT_EQ(fk, 1);
  EXPECT_EQ(db->SafeUrl(), url_);
}

TEST_F(SqliteOnlyTest, BusyTimeoutThenClearError) {
  DatabaseOptions quick;
  quick.busy_timeout = std::chrono::milliseconds(50);
  auto a = Database::Open(url_, quick);
  auto b = Database::Open(url_, quick);
  a->Execute("CREATE TABLE X (N INTEGER)");
  a->Begin(SqlLock::Immediate);
  EXPECT_THROW(b->Begin(SqlLock::Immediate), EDatabaseError);
  EXPECT_FALSE(b->InTransaction());
  // Readers are not blocked by a writer in WAL mode.
  EXPECT_NO_THROW(b->Query("SELECT N FROM X", {}, [](const SqlRow&) {}));
  a->Commit();
  EXPECT_NO_THROW(b->Begin(SqlLock::Immediate));
  b->Rollback();
}

// Another connection's write lock, let go once the other is seen waiting for it:
// waited for, except on a thread inside a NoLockWait, which fails at once and waits
// again once it ends.
TEST_F(SqliteOnlyTest, LockWaitedForUnlessNoLockWait) {
  DatabaseOptions patient;
  patient.busy_timeout = std::chrono::minutes(1);
  auto a = Database::Open(url_, patient);
  auto b = Database::Open(url_, patient);
  a->Execute("CREATE TABLE X (N INTEGER)");
  const auto begin_while_held = [&](bool no_wait) {
    a->Begin(SqlLock::Immediate);
    std::string error;
    if (no_wait) {
      NoLockWait scope;
      try {
        b->Begin(SqlLock::Immediate);
        b->Rollback();
      } catch (const EDatabaseError& e) {
        error = e.what();
      }
      a->Rollback();
      return error;
    }
    bool waited = false;
    std::thread release([&] {
      waited = testsupport::AwaitTrue([] { return testsupport::SleepingThreads(getpid()) >= 1; });
      a->Rollback();
    });
    try {
      b->Begin(SqlLock::Immediate);
      b->Rollback();
    } catch (const EDatabaseError& e) {
      error = e.what();
    }
    release.join();
    EXPECT_TRUE(waited) << "never seen waiting for the lock";
    return error;
  };
  EXPECT_EQ(begin_while_held(false), "");
  EXPECT_NE(begin_while_held(true).find("database is locked"), std::string::npos);
  EXPECT_EQ(begin_while_held(false), "");
}

// How SQLite values are read: a column's type comes from the type its table declares
// (an expression declares none and reads as text), a caller's hint converts, and a
// number travels as a number, never through text.
TEST_F(SqliteOnlyTest, ColumnsReadAsDeclaredOrAsWanted) {
  auto db = Database::Open(url_);
  db->Execute(
      "CREATE TABLE V (S VARCHAR(10), TX TEXT, R REAL, NU NUMERIC(10,2), BI BIGINT, "
      "B BOOLEAN, TS TIMESTAMP, D DATE, X, I INTEGER)");
  db->Execute(
      "INSERT INTO V VALUES ('abc', 'x', 1.5, 2.25, 9007199254740993, 1, '2024-03-01 08:30:00', "
      "'2024-03-01', 7, 4294967297)");
  const double third = 100.0 / 3;
  struct Case {
    const char* expr;
    std::optional<FieldType> hint;
    FieldType type;  // as reported
    Variant value;
  } cases[] = {
      {"S", {}, FieldType::String, Variant("abc")},
      {"TX", {}, FieldType::String, Variant("x")},
      {"R", {}, FieldType::Float, Variant(1.5)},
      {"NU", {}, FieldType::Float, Variant(2.25)},
      {"BI", {}, FieldType::Integer, Variant(int64_t{9007199254740993})},  // beyond a double
      {"B", {}, FieldType::Integer, Variant(int64_t{1})},
      {"I", {}, FieldType::Integer, Variant(int64_t{4294967297})},  // not cut to 32 bits
      {"TS",
       {},
       FieldType::DateTime,
       Variant(EncodeDate(2024, 3, 1) + EncodeTime(8, 30, 0, 0).Value)},
      {"D", {}, FieldType::DateTime, Variant(EncodeDate(2024, 3, 1))},
      {"X", {}, FieldType::String, Variant("7")},
      {"X", FieldType::Integer, FieldType::Integer, Variant(int64_t{7})},
      {"R", FieldType::Integer, FieldType::Integer, Variant(1.5)},  // not whole: kept
      {"R * 2", FieldType::Integer, FieldType::Integer, Variant(int64_t{3})},
      {"S", FieldType::String, FieldType::String, Variant("abc")},
      // An expression's number, exact: not cut to the 15 digits of its text.
      {"100.0 / 3", FieldType::Float, FieldType::Float, Variant(third)},
      {"100.0 / 3", {}, FieldType::String, Variant("33.3333333333333")},
      {"SUM(BI)", FieldType::Integer, FieldType::Integer, Variant(int64_t{9007199254740993})},
      {"'2024-03-01'", FieldType::DateTime, FieldType::DateTime, Variant(EncodeDate(2024, 3, 1))},
      {"'12.5'", FieldType::Float, FieldType::Float, Variant(12.5)},
      {"NULL", FieldType::Float, FieldType::Float, Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    SqlColumnTypes types;
    if (c.hint) types.push_back({"C", *c.hint});
    Variant got("unread");
    const std::vector<SqlColumn> cols = db->Query(
        std::string("SELECT ") + c.expr + " AS C FROM V", {}, [&](const SqlRow& r) { got = r[0]; },
        types);
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0].name, "C");
    EXPECT_EQ(cols[0].type, c.type);
    EXPECT_EQ(got, c.value) << got.DebugText();
  }
  // A text that is not of the wanted type is a clear error, and the connection goes on.
  for (const auto& [expr, want] :
       {std::pair{"'x1'", FieldType::Float}, std::pair{"'2.5'", FieldType::Integer},
        std::pair{"'March'", FieldType::DateTime}}) {
    SCOPED_TRACE(expr);
    EXPECT_THROW(
        db->Query(std::string("SELECT ") + expr + " AS C", {}, [](const SqlRow&) {}, {{"C", want}}),
        EDatabaseError);
  }
  int64_t n = 0;
  db->Query("SELECT COUNT(*) AS N FROM V", {}, [&](const SqlRow& r) { n = r.Integer(0); },
            {{"N", FieldType::Integer}});
  EXPECT_EQ(n, 1);
}

// Compiled statements are kept per SQL text; the kept ones follow a change of the
// schema, and texts built at run time beyond the cache's limit stay correct.
TEST(DatabaseOpen, UnreachableServerAndBadFileFailWithoutPassword) {
  try {
    Database::Open("postgresql://u:topsecret@127.0.0.1:1/db?connect_timeout=2");
    FAIL() << "opened";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).find("topsecret"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Database::Open("sqlite:/nonexistent-folder/x/y.db"), EDatabaseError);
  EXPECT_THROW(Database::Open("sqlite:/tmp/a=b.db"), EDatabaseError);
}

}  // namespace
}  // namespace platform
