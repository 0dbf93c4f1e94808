#include "framework/mko/adoibquery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/mko/dtmdbgeral.h"
#include "framework/mko/host_config.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_case.h"
#include "platform/sql/database.h"
#include "platform/sql/sql_failure.h"
#include "tests/support/scratch_database.h"

namespace {

using framework::TADOConnection;
using framework::TADOIBQuery;
using framework::TADOIBStringField;
using framework::TDatabase;
using platform::SqlDialect;

// Each test gets a fresh SQLite file or a fresh PostgreSQL schema holding the two
// lookup tables the screens read.
class AdoibQueryTest : public ::testing::TestWithParam<SqlDialect> {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testsupport::ScratchDatabase>(GetParam(), "q");
    // Skipping returns from SetUp here, yet TearDown still runs, so it has to cope with a null
    // `writer_` and a connection nothing was attached to.
    if (scratch_->Skipped()) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
    writer_ = Connect();
    writer_->Execute(
        "CREATE TABLE EQUIPETRAB (CDEQUIPETRAB VARCHAR(10) PRIMARY KEY, "
        "NMEQUIPETRAB VARCHAR(50) NOT NULL)");
    writer_->Execute(
        "CREATE TABLE PROCESSO (CDPROCESSO VARCHAR(10) PRIMARY KEY, CDARVPROCESS VARCHAR(20) "
        "NOT NULL UNIQUE, NMPROCESSO VARCHAR(100) NOT NULL, CDNVPROCESSO INTEGER NOT NULL)");
    // The codes fill the ten characters of the column, so they read back the same in both
    // dialects.
    AddTeam("0000000001", "Montagem");
    AddTeam("0000000002", "Usinagem");
    const struct {
      const char* cd;
      const char* arv;
      const char* nm;
      int level;
    } processes[] = {
        {"P1", "01", "Produção", 1},    {"P11", "0101", "Montagem", 2},
        {"P111", "010102", "Solda", 3}, {"P112", "010101", "Pintura", 3},
        {"P12", "0102", "Usinagem", 2},
    };
    // The two processes of the deepest level sort differently by code and by tree code: P111 has
    // 010102 and P112 has 010101. A test can thus tell which column a query was ordered by.
    for (const auto& p : processes) {
      writer_->Execute(
          "INSERT INTO PROCESSO (CDPROCESSO, CDARVPROCESS, NMPROCESSO, CDNVPROCESSO) "
          "VALUES (:CD, :ARV, :NM, :NV)",
          {{"CD", p.cd}, {"ARV", p.arv}, {"NM", p.nm}, {"NV", p.level}});
    }
    // The queries get a connection of their own, apart from the one that writes, so what they read
    // has really passed through the database.
    connection_.Attach(Connect());
  }

  void TearDown() override {
    // Both connections are let go before the scratch database, which can then be removed without
    // one still using it.
    connection_.Close();
    writer_.reset();
    scratch_.reset();
  }

  std::shared_ptr<platform::Database> Connect() { return scratch_->Connect(); }

  void AddTeam(const std::string& cd, const std::string& nm) {
    // The values are bound and not put into the text, so a team code containing quotes can be
    // stored too.
    writer_->Execute("INSERT INTO EQUIPETRAB (CDEQUIPETRAB, NMEQUIPETRAB) VALUES (:CD, :NM)",
                     {{"CD", cd}, {"NM", nm}});
  }

  // The screen's qryVd_EquipeTrab, with its persistent fields.
  void DesignVdEquipe(TADOIBQuery& q) {
    q.SetADOConnection(&connection_);
    q.SetSQL({"SELECT CDEQUIPETRAB, NMEQUIPETRAB", "  FROM EQUIPETRAB",
              " WHERE CDEQUIPETRAB = :P_CDEQUIPETRAB"});
    // The field is created with the query as owner, so no test deletes it. AddField then makes it
    // one of the query's persistent fields.
    auto* cd = new TADOIBStringField(&q);
    cd->SetFieldName("CDEQUIPETRAB");
    cd->SetSize(10);
    q.AddField(cd);
    auto* nm = new TADOIBStringField(&q);
    nm->SetFieldName("NMEQUIPETRAB");
    nm->SetSize(50);
    nm->SetDisplayLabel("Equipe");
    q.AddField(nm);
  }

  // Held by pointer because the dialect is known only once the test runs.
  std::unique_ptr<testsupport::ScratchDatabase> scratch_;
  std::shared_ptr<platform::Database> writer_;
  TADOConnection connection_{nullptr};
};

TEST_P(AdoibQueryTest, ParameterFindsTheRowAndFieldsReadAsText) {
  TADOIBQuery q(nullptr);
  DesignVdEquipe(q);
  // The parameter is found when the SQL is set, before anything is opened, which is why a value
  // can be given ahead of Open.
  ASSERT_EQ(q.Params().Count(), 1);
  q.Close();
  q.ParamByName("P_CDEQUIPETRAB").SetAsString("0000000002");
  q.Open();
  ASSERT_FALSE(q.IsEmpty());
  EXPECT_EQ(q.FieldByName("CDEQUIPETRAB")->AsString(), "0000000002");
  EXPECT_EQ(q.FieldByName("NMEQUIPETRAB")->AsString(), "Usinagem");
  EXPECT_EQ(q.FieldByName("NMEQUIPETRAB")->DisplayLabel(), "Equipe");
  // The two persistent fields are the whole list; opening must not add a second field for a column
  // that already has one.
  EXPECT_EQ(q.Query()->FieldCount(), 2);
}

TEST_P(AdoibQueryTest, HostileParameterValuesAreMatchedAsData) {
  TADOIBQuery q(nullptr);
  DesignVdEquipe(q);
  // This code is exactly ten characters long, so it fits the column on PostgreSQL, which enforces
  // the length.
  AddTeam("O'Neil; --", "Aspas");
  // Put into the SQL as text, some of these would match every row or end the statement early.
  // Bound as values they equal no stored code, not even "O'Neil", which is just the start of one.
  for (const std::string value : {"' OR '1'='1", "0000000001' --", "x'; DROP TABLE EQUIPETRAB; --",
                                  "SELECT", ":P_X", "0000000001 OR 1=1", "O'Neil"}) {
    q.Close();
    q.ParamByName("P_CDEQUIPETRAB").SetAsString(value);
    q.Open();
    EXPECT_TRUE(q.IsEmpty()) << value;
  }
  // The query is still open from the last round, and without this Close the Open below would keep
  // the old empty result.
  q.Close();
  q.ParamByName("P_CDEQUIPETRAB").SetAsString("O'Neil; --");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("NMEQUIPETRAB")->AsString(), "Aspas");
}

TEST_P(AdoibQueryTest, CloseAndOpenReadsRowsInsertedInBetween) {
  TADOIBQuery q(nullptr);
  q.SetADOConnection(&connection_);
  q.SetSQL({"SELECT CDEQUIPETRAB, NMEQUIPETRAB", "  FROM EQUIPETRAB", " ORDER BY CDEQUIPETRAB "});
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  AddTeam("0000000003", "Pintura");  // another connection writes
  q.Open();                          // already open: no new read
  EXPECT_EQ(q.RecordCount(), 2);
  q.Close();
  q.Open();
  // The new row counts only now, after a close: two rows at first, two after the repeated Open,
  // three here.
  ASSERT_EQ(q.RecordCount(), 3);
  q.Query()->Last();
  EXPECT_EQ(q.FieldByName("NMEQUIPETRAB")->AsString(), "Pintura");
}

TEST_P(AdoibQueryTest, ClearedOrUnsetParameterFindsNothing) {
  TADOIBQuery q(nullptr);
  DesignVdEquipe(q);
  // An unset parameter is bound as null. In SQL a comparison with null is never true, so the
  // result is empty and no error is raised.
  q.Open();  // never set
  EXPECT_TRUE(q.IsEmpty());
  q.Close();
  q.ParamByName("P_CDEQUIPETRAB").SetAsString("0000000001");
  q.ParamByName("P_CDEQUIPETRAB").Clear();
  q.Open();
  EXPECT_TRUE(q.IsEmpty());
}

TEST_P(AdoibQueryTest, DeepestLevelProcessesWithDisplayTextAndDataSource) {
  // The screen's qryProcesso: three trailing blank lines, a data source, a hidden
  // field, a display-text handler.
  TADOIBQuery q(nullptr);
  q.SetDataBase(nullptr);
  q.SetADOConnection(&connection_);
  q.SetSQL({"SELECT CDPROCESSO, CDARVPROCESS, NMPROCESSO", "  FROM PROCESSO",
            " WHERE CDNVPROCESSO = (SELECT MAX(CDNVPROCESSO) FROM PROCESSO)",
            " ORDER BY CDARVPROCESS", "", " ", ""});
  // Blank lines at the end of the SQL must neither disturb the statement nor yield parameters.
  EXPECT_EQ(q.Params().Count(), 0);
  auto* arv = new TADOIBStringField(&q);
  arv->SetFieldName("CDARVPROCESS");
  // The handler adds brackets just for display, so the value read through AsString keeps the plain
  // tree code.
  arv->OnGetText.Bind([](platform::TField& f, std::string& text, bool display) {
    text = display ? "[" + f.AsString() + "]" : f.AsString();
  });
  q.AddField(arv);
  // The fields are added in another order than the columns are selected, so they have to be
  // matched by name.
  auto* nm = new TADOIBStringField(&q);
  nm->SetFieldName("NMPROCESSO");
  nm->SetSize(100);
  q.AddField(nm);
  auto* cd = new TADOIBStringField(&q);
  cd->SetFieldName("CDPROCESSO");
  cd->SetSize(10);
  cd->SetVisible(false);
  q.AddField(cd);
  platform::TDataSource dts(nullptr);
  q.SetDataSource(&dts);
  // The data source is given the query's inner dataset, which is how controls attached to it
  // follow the open and close.
  EXPECT_EQ(dts.DataSet(), q.Query());

  q.Open();
  EXPECT_EQ(dts.State(), platform::dsBrowse);
  // The deepest level is 3, which leaves P112 (010101, Pintura) and P111 (010102, Solda), in that
  // order.
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(arv->DisplayText(), "[010101]");
  EXPECT_EQ(nm->AsString(), "Pintura");
  q.Query()->Next();
  EXPECT_EQ(cd->AsString(), "P111");
  // read-only: the rows are the database's
  EXPECT_THROW(q.Query()->Edit(), platform::EDatabaseError);
}

// A lookup the database refuses reads in Portuguese, saying why; the database's own
// words, with the query's name, go to the log.
TEST_P(AdoibQueryTest, ARefusedLookupSaysWhyInPortugueseAndLogsTheDatabasesWords) {
  std::vector<std::string> logged;
  platform::SetDatabaseFailureLog([&logged](const std::string& s) { logged.push_back(s); });
  TADOIBQuery bad(nullptr);
  bad.SetName("qryNada");
  bad.SetADOConnection(&connection_);
  bad.SetSQL({"SELECT NADA FROM LUGAR_NENHUM"});
  std::string shown;
  try {
    bad.Open();
  } catch (const platform::EDatabaseError& e) {
    shown = e.Message();
  }
  platform::SetDatabaseFailureLog({});
  EXPECT_EQ(shown,
            "Não foi possível consultar o banco de dados geral: uma tabela ou coluna que a tela "
            "consulta não existe nesse banco. Tente de novo; se o erro continuar, avise o "
            "suporte do sistema.");
  EXPECT_FALSE(bad.Active());
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].rfind("consulta qryNada: ", 0), 0u) << logged[0];
  EXPECT_NE(platform::AsciiUpperCase(logged[0]).find("LUGAR_NENHUM"), std::string::npos)
      << logged[0];
}

TEST_P(AdoibQueryTest, FailuresAreClearErrorsAndLeaveTheQueryClosed) {
  TADOIBQuery q(nullptr);
  DesignVdEquipe(q);
  // Parameter names are matched whole and with their case; a wrong one raises at once, where it is
  // easier to trace than an empty result.
  EXPECT_THROW(q.ParamByName("P_CDEQUIPE"), platform::EDatabaseError);
  EXPECT_THROW(q.ParamByName("p_cdequipetrab"), platform::EDatabaseError);

  auto* extra = new TADOIBStringField(&q);
  extra->SetFieldName("NMOUTRO");
  q.AddField(extra);
  // The statement itself succeeds, so this failure comes from matching the fields to the columns,
  // and the query must still end up closed.
  EXPECT_THROW(q.Open(), platform::EDatabaseError);  // a field without its column
  EXPECT_FALSE(q.Active());

  TADOIBQuery bad(nullptr);
  bad.SetADOConnection(&connection_);
  bad.SetSQL({"SELECT NADA FROM LUGAR_NENHUM"});
  EXPECT_THROW(bad.Open(), platform::EDatabaseError);
  EXPECT_FALSE(bad.Active());

  // Neither connection is set, so even a statement that needs no table can't run.
  TADOIBQuery unconnected(nullptr);
  unconnected.SetSQL({"SELECT 1"});
  EXPECT_THROW(unconnected.Open(), platform::EDatabaseError);
}

TEST_P(AdoibQueryTest, NewSqlKeepsValuesOfParametersThatStayAndClosesTheQuery) {
  TADOIBQuery q(nullptr);
  DesignVdEquipe(q);
  q.ParamByName("P_CDEQUIPETRAB").SetAsString("0000000001");
  q.Open();
  // The new text keeps one parameter and adds another. Those inside a comment or a quoted string
  // are not parameters, so the count is two and not four.
  q.SetSQL({"SELECT CDEQUIPETRAB, NMEQUIPETRAB FROM EQUIPETRAB",
            " WHERE CDEQUIPETRAB = :P_CDEQUIPETRAB OR NMEQUIPETRAB = :P_NM",
            " -- :P_COMMENT and ':P_QUOTED' are no parameters"});
  EXPECT_FALSE(q.Active());
  ASSERT_EQ(q.Params().Count(), 2);
  EXPECT_EQ(q.ParamByName("P_CDEQUIPETRAB").AsString(), "0000000001");
  EXPECT_TRUE(q.ParamByName("P_NM").IsNull());
  q.ParamByName("P_NM").SetAsString("Usinagem");
  q.Open();
  // One row comes from the value kept through the change, team 0000000001, and the other from the
  // name Usinagem.
  EXPECT_EQ(q.RecordCount(), 2);
}

TEST_P(AdoibQueryTest, MaxRecordsLimitsTheRowsKept) {
  TADOIBQuery q(nullptr);
  q.SetADOConnection(&connection_);
  q.SetSQL({"SELECT CDPROCESSO FROM PROCESSO ORDER BY CDPROCESSO"});
  // Set before Open, which applies it: of the five processes, two are kept.
  q.Settings().ADOMaxRecords = 2;
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
}

std::string DialectName(const ::testing::TestParamInfo<SqlDialect>& p) {
  // The names become part of the test names, where googletest accepts letters and digits but no
  // spaces or dashes.
  return p.param == SqlDialect::SQLite ? "SQLite" : "PostgreSQL";
}

// The host's general database connection only reads, whatever the credentials; on
// PostgreSQL the lookup role of the server's notes (SELECT on the lookup tables) reads
// the teams and processes and can write nothing, on any connection.
TEST_P(AdoibQueryTest, GeneralDataModuleCannotWrite) {
  const std::string insert = "INSERT INTO EQUIPETRAB VALUES ('0000000009', 'Intrusa')";
  const auto read_and_refuse_writes = [&](const std::string& url) {
    framework::TdtmDBGeral module(nullptr);
    module.Open(url);
    TADOIBQuery q(nullptr);
    DesignVdEquipe(q);
    q.SetADOConnection(module.adcGeral);
    q.ParamByName("P_CDEQUIPETRAB").SetAsString("0000000002");
    q.Open();
    EXPECT_EQ(q.FieldByName("NMEQUIPETRAB")->AsString(), "Usinagem");
    platform::Database& db = module.dtbGeral->Database();
    EXPECT_THROW(db.Execute(insert), platform::EDatabaseError);
    EXPECT_THROW(db.Execute("UPDATE PROCESSO SET NMPROCESSO = 'x'"), platform::EDatabaseError);
  };
  read_and_refuse_writes(scratch_->Url());
  if (GetParam() == SqlDialect::PostgreSQL) {
    const std::string role = "planner_lookup_" + std::to_string(getpid());
    const std::string schema = [&] {
      std::string s;
      writer_->Query("SELECT current_schema()", {},
                     [&](const platform::SqlRow& r) { s = r.Text(0); });
      return s;
    }();
    writer_->Execute("CREATE TABLE PLANOPER (CDOPERADOR VARCHAR(12))");
    writer_->Execute("CREATE ROLE " + role + " LOGIN");
    writer_->Execute("GRANT USAGE ON SCHEMA " + schema + " TO " + role);
    writer_->Execute("GRANT SELECT ON EQUIPETRAB, PROCESSO TO " + role);
    const std::string& url = scratch_->Url();
    const size_t user = url.find("://") + 3;
    const std::string as_role = url.substr(0, user) + role + url.substr(url.find('@', user));
    read_and_refuse_writes(as_role);
    // The grants hold on a connection that is not read-only too.
    auto plain = platform::Database::Open(as_role);
    EXPECT_THROW(plain->Execute(insert), platform::EDatabaseError);
    EXPECT_THROW(plain->Execute("SELECT * FROM PLANOPER"), platform::EDatabaseError);
    EXPECT_THROW(plain->Execute("CREATE TABLE X (Y INTEGER)"), platform::EDatabaseError);
    plain.reset();
    writer_->Execute("DROP OWNED BY " + role);
    writer_->Execute("DROP ROLE " + role);
  }
  int teams = 0;
  writer_->Query("SELECT COUNT(*) AS N FROM EQUIPETRAB", {},
                 [&](const platform::SqlRow& r) { teams = static_cast<int>(r.Integer(0)); },
                 {{"N", platform::FieldType::Integer}});
  EXPECT_EQ(teams, 2);
}

INSTANTIATE_TEST_SUITE_P(Dialects, AdoibQueryTest,
                         ::testing::Values(SqlDialect::SQLite, SqlDialect::PostgreSQL),
                         DialectName);

// Two SQLite files telling which connection a query ran on.
class ConnectionChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep runs that happen side by side out of each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("planner-conn-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Creates a database with a single team row and returns its URL. The team's name is the mark by
  // which a test recognises the file.
  std::string MakeDb(const std::string& name, const std::string& team) {
    const std::string url = "sqlite:" + (dir_ / (name + ".db")).string();
    auto db = platform::Database::Open(url);
    db->Execute("CREATE TABLE EQUIPETRAB (CDEQUIPETRAB VARCHAR(10), NMEQUIPETRAB VARCHAR(50))");
    db->Execute("INSERT INTO EQUIPETRAB VALUES ('1', :NM)", {{"NM", team}});
    return url;
  }

  std::filesystem::path dir_;
};

TEST_F(ConnectionChoiceTest, AdoConnectionFirstThenDataBase) {
  TADOConnection ado(nullptr);
  ado.SetConnectionString(MakeDb("ado", "pela conexão ADO"));
  TDatabase dtb(nullptr);
  dtb.SetConnectionString(MakeDb("dtb", "pelo banco"));
  TADOIBQuery q(nullptr);
  q.SetSQL({"SELECT NMEQUIPETRAB FROM EQUIPETRAB"});
  q.SetADOConnection(&ado);
  // Both are set on purpose: the ADO connection has to win, and the other one must not even be
  // opened.
  q.SetDataBase(&dtb);
  q.Open();  // opens the connection it needs
  EXPECT_TRUE(ado.Connected());
  EXPECT_FALSE(dtb.Connected());
  EXPECT_EQ(q.FieldByName("NMEQUIPETRAB")->AsString(), "pela conexão ADO");
  q.Close();
  // With the ADO connection gone, the same query falls back to the database, with no change to its
  // SQL.
  q.SetADOConnection(nullptr);
  q.Open();
  EXPECT_EQ(q.FieldByName("NMEQUIPETRAB")->AsString(), "pelo banco");
}

TEST_F(ConnectionChoiceTest, GeneralDataModuleSharesOneDatabaseFromTheConfiguration) {
  const std::string url = MakeDb("geral", "Montagem");
  framework::HostConfig config;
  config.Set("database.url", url);
  // The configuration is shared by the whole process, so it is put back to an empty one at the end
  // of the test.
  framework::SetCurrentHostConfig(config);
  {
    framework::TdtmDBGeral module(nullptr);
    EXPECT_EQ(framework::dtmDBGeral, &module);
    // The second module has to fail without touching the global pointer, which must still name the
    // first one afterwards.
    EXPECT_THROW(framework::TdtmDBGeral second(nullptr), platform::Exception);
    EXPECT_EQ(framework::dtmDBGeral, &module);
    module.OpenFromConfig();
    ASSERT_TRUE(module.Connected());
    // The two components hold the same database object, so a query gets the same connection by
    // either route.
    EXPECT_EQ(module.adcGeral->Shared(), module.dtbGeral->Shared());
    EXPECT_EQ(module.ibtGeral->DefaultDatabase(), module.dtbGeral);
    EXPECT_EQ(module.FindComponent("adcGeral"), module.adcGeral);

    // Declared after the module, so it is destroyed before it and never outlives the connections
    // it points to.
    TADOIBQuery q(nullptr);
    q.SetADOConnection(framework::dtmDBGeral->adcGeral);
    q.SetDataBase(framework::dtmDBGeral->dtbGeral);
    q.SetTransaction(framework::dtmDBGeral->ibtGeral);
    q.SetSQL({"SELECT NMEQUIPETRAB FROM EQUIPETRAB"});
    q.Open();
    EXPECT_EQ(q.FieldByName("NMEQUIPETRAB")->AsString(), "Montagem");

    // SQLite creates a missing file but not a missing folder, so this open is bound to fail.
    EXPECT_THROW(module.Open("sqlite:" + (dir_ / "no/such/folder/x.db").string()),
                 platform::EDatabaseError);
    // The module was connected before the failed Open; it ends up disconnected and doesn't fall
    // back to the earlier database.
    EXPECT_FALSE(module.Connected());
  }
  // Destroying the module clears the global pointer, so another one can be created later in the
  // same process.
  EXPECT_EQ(framework::dtmDBGeral, nullptr);
  framework::SetCurrentHostConfig(framework::HostConfig());
}

// A general database that cannot be opened is said in Portuguese, with where to look;
// the URL is shown without its password, and not at all when it cannot be read.
TEST(GeneralDataModule, AnUnreachableDatabaseSaysWhatToCheck) {
  const struct {
    const char* url;
    const char* shows;
  } cases[] = {
      {"sqlite:/nonexistent-planner-folder/geral.db",
       "Não foi possível abrir o banco de dados geral sqlite:/nonexistent-planner-folder/geral.db. "
       "Verifique o endereço do banco ([database] url)"},
      {"postgresql://consulta:segredo@127.0.0.1:1/geral",
       "Não foi possível abrir o banco de dados geral "
       "postgresql://consulta:***@127.0.0.1:1/geral."},
      {"ftp://geral", "Não foi possível abrir o banco de dados geral. Verifique"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    framework::TdtmDBGeral module(nullptr);
    try {
      module.Open(c.url);
      ADD_FAILURE() << "opened";
    } catch (const platform::EDatabaseError& e) {
      EXPECT_NE(e.Message().find(c.shows), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find("segredo"), std::string::npos) << e.Message();
    }
  }
}

}  // namespace
