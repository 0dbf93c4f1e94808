// The absences' remote methods in process: an operator's absences of a month read by
// anyone, the import written only by an administrator, all or nothing.
#include <gtest/gtest.h>

#include "server/planning_service.h"
#include "server/rpc_handler.h"
#include "unit_db.h"

namespace server {
namespace {

// Calls PlanningService directly, and once through RpcHandler, on a small database with one team
// and two operators. SetAusencias writes a file's absences and Month reads them back through
// GetAusenciaOper, so each test checks a write by what the reading method then returns. The
// service's clock is fixed at 15 March 2024, which keeps the results independent of the day the
// tests run.
class AbsenceMethods : public ::testing::Test {
 protected:
  AbsenceMethods()
      : pool_(db_.url(), 2),
        service_(pool_, [] { return platform::EncodeDate(2024, 3, 15); }),
        handler_(service_) {
    auto db = platform::Database::Open(db_.url());
    db->Execute("INSERT INTO EQUIPETRAB VALUES ('T1', 'Equipe Um')");
    db->Execute("INSERT INTO OPERADOR VALUES ('O1', 'Ana', 'T1', 8)");
    db->Execute("INSERT INTO OPERADOR VALUES ('O2', 'Bruno', 'T1', 6)");
  }
  // The operator's absences of the month, a "first|last|code|name|hours" line each.
  std::string Month(const std::string& op, int month) {
    std::string out;
    // Day 20 only names the month: March also returns a vacation that ended on the 8th.
    for (const platform::Row& r :
         service_.GetAusenciaOper(op, platform::EncodeDate(2024, month, 20)).rows) {
      for (const platform::Variant& v : r) out += v.DebugText() + "|";
      out += "\n";
    }
    return out;
  }

  // The order of these members matters. They are built in this order, each from the one before it,
  // and destroyed in reverse, so the handler goes before the service and the service before its
  // pool.
  UnitDb db_;
  DatabasePool pool_;
  PlanningService service_;
  RpcHandler handler_;
};

// O1's training comes before the earlier vacation, so the order by first day is not the order of
// the file. The vacation runs from 26 February to 8 March and therefore belongs to two months.
constexpr const char* kFile =
    "O1;18/03/2024;18/03/2024;Treinamento;2,5\n"
    "O1;26/02/2024;08/03/2024;Férias\n"
    "O1;01/04/2024;05/04/2024;folga\n"
    "O2;11/03/2024;12/03/2024;Atestado médico\n";

TEST_F(AbsenceMethods, AnOperatorsAbsencesOfTheMonthByFirstDay) {
  const platform::DataPacket written = service_.SetAusencias(kFile);
  ASSERT_EQ(written.rows.size(), 1u);
  // The first column of the answer is the number of absences added; the third, read further down,
  // is the number unchanged.
  EXPECT_EQ(written.rows[0][0].AsInt64(), 4);
  const std::string march = Month("O1", 3);
  // The null is the hours a day, which the vacation's line leaves out. The 48 covers March alone:
  // the six weekdays 1 and 4 to 8 March at O1's 8 hours. The training gives 2.5 hours on its
  // single day.
  EXPECT_EQ(march, platform::Variant(platform::EncodeDate(2024, 2, 26)).DebugText() + "|" +
                       platform::Variant(platform::EncodeDate(2024, 3, 8)).DebugText() +
                       "|ferias|férias|null|48|\n" +
                       platform::Variant(platform::EncodeDate(2024, 3, 18)).DebugText() + "|" +
                       platform::Variant(platform::EncodeDate(2024, 3, 18)).DebugText() +
                       "|treinamento|treinamento|2.5|2.5|\n")
      << march;
  EXPECT_NE(Month("O1", 2).find("ferias"), std::string::npos);
  // A month without absences and an unknown operator both give no rows rather than a refusal.
  EXPECT_EQ(Month("O1", 5), "");
  EXPECT_EQ(Month("OX", 3), "");
  // The same file again writes nothing.
  const platform::DataPacket again = service_.SetAusencias(kFile);
  EXPECT_EQ(again.rows[0][0].AsInt64(), 0);
  EXPECT_EQ(again.rows[0][2].AsInt64(), 4);
  EXPECT_EQ(Month("O1", 3), march);
}

TEST_F(AbsenceMethods, OnlyAnAdministratorImportsAndARefusedFileWritesNothing) {
  // The planner has team T1, to which both operators belong, and is refused all the same: the role
  // decides, not the team.
  Caller planner{true, "pia", Role::kPlanner, {"T1"}, ""};
  Caller reader{true, "rui", Role::kReader, {}, ""};
  Caller admin{true, "adm", Role::kAdministrator, {}, ""};
  for (const Caller& c : {planner, reader}) {
    try {
      service_.SetAusencias(kFile, c);
      // Reached only if no refusal was thrown. It records the failure without leaving the loop, so
      // the reader is still tried.
      ADD_FAILURE() << c.login << " imported";
    } catch (const ServiceRefusal& e) {
      EXPECT_STREQ(e.what(), "Somente um administrador pode importar ausências");
    }
  }
  EXPECT_EQ(Month("O1", 3), "");
  try {
    service_.SetAusencias(std::string(kFile) + "O9;01/03/2024;01/03/2024;folga\n", admin);
    ADD_FAILURE() << "a file with an unknown operator was imported";
  } catch (const ServiceRefusal& e) {
    EXPECT_NE(std::string(e.what()).find("linha 5: o operador \"O9\" não está cadastrado"),
              std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("Nada foi gravado"), std::string::npos);
  }
  EXPECT_EQ(Month("O1", 3), "");
  // All four count as added, which also shows that the refused file left none of them behind.
  EXPECT_EQ(service_.SetAusencias(kFile, admin).rows[0][0].AsInt64(), 4);
}

// Over the wire: the refusal is the service's answer with every refused line.
TEST_F(AbsenceMethods, TheRefusalTravelsAsTheServicesAnswer) {
  // In a raw string the \n stays a backslash and an n, which is the JSON escape for a line end, so
  // the service receives two lines: one ending before it starts, one of unknown kind.
  const HttpResponse r =
      handler_.Handle({"POST", "/rpc/KDM05800.rdmPlanejEquip",
                       R"({"jsonrpc":"2.0","id":1,"method":"SetAusencias","params":[)"
                       R"("O1;05/03/2024;01/03/2024;folga\nO1;01/03/2024;01/03/2024;x\n"]})"});
  // The call itself succeeded over HTTP; the refusal is told by the status inside the body.
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("\"status\":\"error\""), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("linha 1: o fim"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("linha 2: o tipo"), std::string::npos) << r.body;
  EXPECT_EQ(Month("O1", 3), "");
}

}  // namespace
}  // namespace server
