// Absences imported into the database, on both back ends: all or nothing, each refused
// line reported, the same file twice changing nothing; and through planner-admin.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "plan_fixture.h"
#include "server/absence_import.h"
#include "server/schema.h"

namespace server_test {
namespace {

// Imports whole files with server::ImportAbsences on each back end and compares the AUSENCIA
// table, read back as text, before and after. SetUp must create the schema before the fixture's
// rows go in, and the import then checks its operators against those rows. The last test runs the
// compiled planner-admin on a SQLite database instead and judges it by exit status and printed
// text.
class AbsenceImport : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // A skip here returns from SetUp and the test body does not run, so data_ stays null without
    // being used.
    if (!TestDatabase::Available(GetParam())) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
    data_ = std::make_unique<TestDatabase>(GetParam());
    server::MigrateSchema(data_->db());
    data_->Exec(kFixtureSql);
  }
  // Every stored absence, a line each, in key order.
  std::string Absences() {
    std::string out;
    // The explicit order makes two dumps of equal tables equal strings; without it the database
    // could return the rows in a different order each time.
    data_->db().Query(
        "SELECT CDOPERADOR, DTINICIO, DTFIM, TPAUSENCIA, VRHORASDIA FROM AUSENCIA ORDER BY 1, 2, "
        "3, 4",
        {}, [&](const platform::SqlRow& r) {
          for (size_t i = 0; i < r.size(); ++i) out += r[i].DebugText() + "|";
          out += "\n";
        });
    return out;
  }
  std::unique_ptr<TestDatabase> data_;
};

constexpr const char* kGoodFile =
    "operador;início;fim;tipo;horas por dia\n"
    "O1;04/03/2024;15/03/2024;Férias\n"
    "O2;11/03/2024;12/03/2024;Atestado médico\n"
    "O2;12/03/2024;13/03/2024;Folga\n"  // a sick note and a day off may share a day
    "O2;18/03/2024;22/03/2024;Treinamento;2,5\n";

TEST_P(AbsenceImport, TheSameFileTwiceChangesNothing) {
  server::AbsenceImport first = server::ImportAbsences(data_->db(), kGoodFile);
  EXPECT_TRUE(first.refused.empty());
  // Five lines in the file, but the header is not counted as an absence.
  EXPECT_EQ(first.added, 4);
  const std::string stored = Absences();
  EXPECT_NE(stored.find("O2|2024-03-18"), std::string::npos) << stored;
  server::AbsenceImport again = server::ImportAbsences(data_->db(), kGoodFile);
  EXPECT_TRUE(again.refused.empty());
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(again.changed, 0);
  // An absence already stored with the same hours is counted as unchanged, so a second import of
  // the four gives 0 added, 0 changed, 4 unchanged.
  EXPECT_EQ(again.unchanged, 4);
  EXPECT_EQ(Absences(), stored);
  // A line of the file with other hours a day changes that absence alone.
  server::AbsenceImport changed =
      server::ImportAbsences(data_->db(), "O2;18/03/2024;22/03/2024;Treinamento;4\n");
  // Operator, dates and kind match a stored absence and only the hours differ, 2.5 against 4, so
  // it counts as changed and not as added. This file has no header either.
  EXPECT_EQ(changed.changed, 1);
  EXPECT_NE(Absences().find("treinamento|4"), std::string::npos) << Absences();
}

TEST_P(AbsenceImport, ABadLineWritesNothingAndEachIsReported) {
  ASSERT_TRUE(server::ImportAbsences(data_->db(), kGoodFile).refused.empty());
  const std::string before = Absences();
  const std::string bad =
      "O3;04/03/2024;08/03/2024;folga\n"            // good on its own
      "OX;04/03/2024;08/03/2024;folga\n"            // unknown operator
      "O3;20/03/2024;19/03/2024;folga\n"            // end before start
      "O1;14/03/2024;18/03/2024;Atestado médico\n"  // inside a stored vacation
      "O3;06/03/2024;06/03/2024;licença\n"          // inside line 1 of this file
      "O3;25/03/2024;26/03/2024;treinamento\n"      // good
      "O3;25/03/2024;26/03/2024;treinamento;2\n";   // line 6 again, other hours
  const server::AbsenceImport r = server::ImportAbsences(data_->db(), bad);
  EXPECT_EQ(r.added + r.changed + r.unchanged, 0);
  const struct {
    int line;
    const char* says;
  } expected[] = {
      {2, "o operador \"OX\" não está cadastrado"},
      {3, "o fim (19/03/2024) é anterior ao início (20/03/2024)"},
      {4,
       "atestado médico de 14/03/2024 a 18/03/2024 se sobrepõe a férias de 04/03/2024 a "
       "15/03/2024 (já gravada), e férias não pode se sobrepor"},
      {5,
       "licença de 06/03/2024 a 06/03/2024 se sobrepõe a folga de 04/03/2024 a 08/03/2024 "
       "(linha 1)"},
      {7, "repete a linha 6 com outras horas por dia"},
  };
  // Asserted, because the loop below indexes refused by the positions of expected. The refusals
  // come in file order.
  ASSERT_EQ(r.refused.size(), std::size(expected)) << server::ImportReportText(r);
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(r.refused[i].line, expected[i].line);
    EXPECT_NE(r.refused[i].reason.find(expected[i].says), std::string::npos) << r.refused[i].reason;
  }
  EXPECT_NE(server::ImportReportText(r).find("Nada foi gravado"), std::string::npos);
  EXPECT_EQ(Absences(), before);
}

PLAN_BACKENDS(AbsenceImport);

TEST(AdminProgram, ImportsAbsencesAllOrNothing) {
  TestDatabase data(Backend::SQLite);
  server::MigrateSchema(data.db());
  data.Exec(kFixtureSql);
  const std::string dir = ::testing::TempDir();
  // Writes the bytes to a file, runs planner-admin on it and returns its exit status, or -1 if it
  // could not be started or did not exit normally. The output is appended to said.
  const auto import = [&](const std::string& name, const std::string& bytes, std::string* said) {
    const std::string path = dir + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program reads it. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
    // popen reads only standard output, so 2>&1 brings the error messages along.
    const std::string command = std::string(PLANNER_ADMIN_PATH) + " --db '" + data.url() +
                                "' import-absences '" + path + "' 2>&1";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) *said += buf;
    // pclose returns a wait status, not the exit code itself, hence the macros on the next line.
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string said;
  // Windows-1252, as the HR system's spreadsheet saves it.
  EXPECT_EQ(import("ferias.csv", "O1;04/03/2024;15/03/2024;F\xE9rias\r\n", &said), 0) << said;
  EXPECT_NE(said.find("1 novas"), std::string::npos) << said;
  // The lambda only appends, so old text would otherwise satisfy the next search.
  said.clear();
  EXPECT_EQ(
      import("ruim.csv", "O2;04/03/2024;05/03/2024;folga\nO9;04/03/2024;05/03/2024;folga\n", &said),
      1);
  EXPECT_NE(said.find("linha 2: o operador \"O9\" não está cadastrado"), std::string::npos) << said;
  // The one row is the vacation from the first import; O2's good line was not kept beside the
  // refused O9.
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM AUSENCIA"), "1");
  said.clear();
  // The folder does not exist, so the stream fails to open without throwing, no file is written,
  // and the program is given a path it cannot read.
  EXPECT_EQ(import("no/such/folder.csv", "", &said), 1);
  EXPECT_NE(said.find("cannot read the file"), std::string::npos) << said;
}

}  // namespace
}  // namespace server_test
