// Sign-in, sessions and write permissions: the service in process over each back end
// (a clock of its own for expiry and the sign-in limits), and real servers over one
// database for what must hold across instances.
#include <string>
#include <vector>

#include "plan_fixture.h"
#include "protocol/service_answers.h"
#include "server/accounts.h"
#include "server/database_pool.h"
#include "server/password_hash.h"
#include "server/planning_service.h"
#include "server/rpc_handler.h"
#include "server/schema.h"

namespace server_test {
namespace {

// Drives the same accounts and permissions through two fixtures. Sessions passes requests straight
// to an RpcHandler and moves its own clock, so expiry and sign-in waits take no real time;
// SessionServers sends HTTP to running server processes. In both, a test signs in, carries the
// returned token on later calls, and compares the plan table before and after to show that a
// refused write left nothing behind. Accounts are changed through AccountStore directly, next to
// the service, and the service has to notice on the next call.
constexpr const char* kPassword = "senha-de-teste-1";

// The static makes the hash once per process; all accounts of all tests share it.
const std::string& PasswordHash() {
  static const std::string hash = server::HashPassword(kPassword);
  return hash;
}

// chefe administers, ana plans T1, bia plans T2, leo only reads.
void AddAccounts(platform::Database& db) {
  server::AccountStore store(db);
  const struct {
    const char* login;
    server::Role role;
    std::vector<std::string> teams;
  } accounts[] = {
      {"chefe", server::Role::kAdministrator, {}},
      {"ana", server::Role::kPlanner, {"T1"}},
      {"bia", server::Role::kPlanner, {"T2"}},
      {"leo", server::Role::kReader, {}},
  };
  for (const auto& a : accounts) {
    store.Add({a.login, a.login, a.role, true, a.teams}, PasswordHash());
  }
}

// Sets only the active flag, so the account keeps its password.
server::AccountChange Deactivation() {
  server::AccountChange c;
  c.active = false;
  return c;
}
// Hashes afresh on each call, unlike PasswordHash, because the password differs.
server::AccountChange NewPassword(const std::string& password) {
  server::AccountChange c;
  c.password_hash = server::HashPassword(password);
  return c;
}

// An insert carries only the new row, a delete only the old one and an update both. The permission
// check relies on this to see the team before and after a change.
json Insert(const json& row) { return {{"op", "insert"}, {"row", row}}; }
json Update(const json& old, const json& row) {
  return {{"op", "update"}, {"old", old}, {"row", row}};
}
json Delete(const json& old) { return {{"op", "delete"}, {"old", old}}; }

// The id is fixed at 1, which the server log check in SessionServers looks for.
json Request(const std::string& method, const json& params) {
  return {{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}};
}

// The method takes one positional argument, an object with the field names and the list of
// changes, hence the array around it.
json SetPlanParams(const std::vector<json>& changes) {
  return json::array({{{"fields", PlanFields()}, {"changes", json(changes)}}});
}

class Sessions : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // Skipping here leaves the pointers below null, and the test body does not run.
    if (!TestDatabase::Available(GetParam())) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
    data_ = std::make_unique<TestDatabase>(GetParam());
    // The tables have to exist before the fixture rows and accounts are written. data_ keeps a
    // connection of its own, apart from the pool's, so checks see what was really stored.
    server::MigrateSchema(data_->db());
    data_->Exec(kFixtureSql);
    AddAccounts(data_->db());
    pool_ = std::make_unique<server::DatabasePool>(data_->url(), 2);
    service_ = std::make_unique<server::PlanningService>(
        *pool_, [] { return platform::EncodeDate(2024, 3, 15); }, std::chrono::hours(1));
    // The lambda reads now_ at each call, so a test moves time on by adding seconds to it.
    service_->SetSessionClock([this] { return now_; });
    // First the idle time of 600 s, then the whole lifetime of 3600 s counted from the sign-in.
    service_->SetSessionLimits({std::chrono::seconds(600), std::chrono::seconds(3600)});
    handler_ = std::make_unique<server::RpcHandler>(*service_);
  }

  // The whole answer of a call carrying `token`, from `peer`.
  json Call(const std::string& method, const json& params, const std::string& token = "",
            const std::string& peer = "127.0.0.1") {
    // No socket is involved: the peer is just a string, so a test can pose as several addresses.
    server::HttpRequest request("POST", "/rpc/KDM05800.rdmPlanejEquip",
                                Request(method, params).dump(),
                                token.empty() ? "" : "Bearer " + token, peer);
    return json::parse(handler_->Handle(request).body);
  }
  json SignIn(const std::string& login, const std::string& password = kPassword,
              const std::string& peer = "127.0.0.1") {
    return Call(std::string(protocol::kSignInMethod), {login, password}, "", peer);
  }
  // Signs in anew on each call, so two calls give two sessions.
  std::string TokenOf(const std::string& login) {
    const json r = SignIn(login);
    EXPECT_EQ(r["result"]["status"], "ok") << r.dump();
    return r["result"]["data"].value("token", "");
  }
  // A short fingerprint of the plan: row count, sum of percentages, lowest and highest team. The
  // teams are needed because moving a row from T1 to T2 leaves count and sum as they were.
  std::string Plans() {
    return data_->Scalar(
        "SELECT COUNT(*) || ':' || SUM(VRPERCTEMPOEST) || ':' || MIN(CDEQUIPETRAB) || "
        "MAX(CDEQUIPETRAB) FROM PLANOPER");
  }

  // Declaration order matters: members are destroyed in reverse, so the handler goes before the
  // service it refers to, the service before the pool, and the pool before the database.
  std::unique_ptr<TestDatabase> data_;
  std::unique_ptr<server::DatabasePool> pool_;
  std::unique_ptr<server::PlanningService> service_;
  std::unique_ptr<server::RpcHandler> handler_;
  int64_t now_ = 1'700'000'000;
};

// Every role against a read and the writes of each team: allowed, or refused whole with
// the team named and nothing stored.
TEST_P(Sessions, RoleMethodTeamTable) {
  // Has to match the stored row, 30 percent for T1, because it serves as the old row of updates
  // and deletes. The next one is the same row moved to T2.
  const json o1_p112 = PlanRow("010102", "O1", "P112", 30, "T1", "2024-03-01");
  const json o1_p112_t2 = PlanRow("010102", "O1", "P112", 30, "T2", "2024-03-01");
  const json o1_new = PlanRow("010103", "O1", "P113", 10, "T1", "2024-03-01");
  const json o3_new = PlanRow("010103", "O3", "P113", 10, "T2", "2024-03-01");
  const struct {
    const char* login;
    const char* method;
    json params;
    const char* refused_team;  // nullptr: allowed
  } cases[] = {
      {"chefe", "GetPlanOper", {"O3", Iso("2024-03-01")}, nullptr},
      {"ana", "GetPlanOper", {"O3", Iso("2024-03-01")}, nullptr},
      {"leo", "GetPlanEquip", {"T2", Iso("2024-03-01")}, nullptr},
      {"leo", "GetPlanEquipOper", {"T1", Iso("2024-03-01")}, nullptr},
      {"chefe", "SetPlanOper", SetPlanParams({Insert(o3_new)}), nullptr},
      {"chefe", "SetPlanOper", SetPlanParams({Update(o1_p112, o1_p112_t2)}), nullptr},
      {"ana", "SetPlanOper", SetPlanParams({Insert(o1_new)}), nullptr},
      {"ana", "SetPlanOper", SetPlanParams({Delete(o1_p112)}), nullptr},
      {"ana", "SetPlanOper", SetPlanParams({Insert(o3_new)}), "T2"},
      // One refused change refuses the log whole: the allowed insert is not stored.
      {"ana", "SetPlanOper", SetPlanParams({Insert(o1_new), Insert(o3_new)}), "T2"},
      // The row's team after the change, and before it.
      {"ana", "SetPlanOper", SetPlanParams({Update(o1_p112, o1_p112_t2)}), "T2"},
      {"bia", "SetPlanOper", SetPlanParams({Update(o1_p112, o1_p112_t2)}), "T1"},
      {"bia", "SetPlanOper", SetPlanParams({Insert(o3_new)}), nullptr},
      {"leo", "SetPlanOper", SetPlanParams({Insert(o1_new)}), "T1"},
      {"leo", "SetPlanOper", SetPlanParams({Delete(o1_p112)}), "T1"},
  };
  const std::string fixture = Plans();
  // An update that moves a row from T1 to T2 needs rights on both teams: ana is refused for T2,
  // the new team, bia for T1, the old one, and only chefe may do it.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.login) + " " + c.method + " " + c.params.dump().substr(0, 160));
    const json r = Call(c.method, c.params, TokenOf(c.login));
    // A missing permission is an ordinary result with status "error", not a JSON-RPC error, which
    // is kept for sessions and bad calls.
    ASSERT_TRUE(r.contains("result")) << r.dump();
    if (!c.refused_team) {
      EXPECT_EQ(r["result"]["status"], "ok") << r.dump();
    } else {
      EXPECT_EQ(r["result"]["status"], "error");
      EXPECT_EQ(r["result"]["message"],
                std::string("Você não tem permissão para alterar o planejamento da equipe ") +
                    c.refused_team);
      EXPECT_EQ(Plans(), fixture) << "nothing stored";
    }
    // Allowed cases change the table, so each case ends by putting the rows back. They have to
    // give the same fingerprint as the one taken before the loop, or later refusals would seem to
    // have stored something.
    data_->Exec(
        "DELETE FROM PLANOPER;"
        "INSERT INTO PLANOPER VALUES ('O1', '2024-03-01', 'P112', 'T1', 30);"
        "INSERT INTO PLANOPER VALUES ('O1', '2024-03-01', 'P111', 'T1', 20.4);"
        "INSERT INTO PLANOPER VALUES ('O2', '2024-03-01', 'P111', 'T1', 100);"
        "INSERT INTO PLANOPER VALUES ('O1', '2024-02-01', 'P113', 'T1', 50)");
  }
}

// A call without a valid session runs nothing once accounts exist; the sign-in and the
// connection check need none.
TEST_P(Sessions, CallsNeedAValidSession) {
  // 0 stands for an answer without an error.
  const auto code = [](const json& r) {
    return r.contains("error") ? r["error"].value("code", 0) : 0;
  };
  const json params =
      SetPlanParams({Insert(PlanRow("010103", "O1", "P113", 10, "T1", "2024-03-01"))});
  const std::string before = Plans();
  EXPECT_EQ(code(Call("SetPlanOper", params)), protocol::kSessionRequiredCode);
  EXPECT_EQ(Call("GetDataAtual", json::array())["error"]["message"],
            protocol::kSessionMissingMessage);
  // A token that no sign-in handed out is refused with the same code as a missing one.
  EXPECT_EQ(code(Call("GetDataAtual", json::array(), "0123abcd")), protocol::kSessionRequiredCode);
  EXPECT_EQ(Call("rpc.ping", json::array())["result"]["status"], "ok");
  EXPECT_EQ(Plans(), before);

  // The login is matched without regard to case, and the answer gives it as the account spells it.
  const json in = SignIn("ANA");
  EXPECT_EQ(in["result"]["data"]["login"], "ana");
  EXPECT_EQ(in["result"]["data"]["role"], "planner");
  EXPECT_EQ(in["result"]["data"]["teams"], json::array({"T1"}));
  const std::string token = in["result"]["data"]["token"];
  EXPECT_GE(token.size(), 32u);
  // Only the token's hash is kept.
  EXPECT_EQ(data_->Scalar("SELECT COUNT(*) FROM SESSAO WHERE DSTOKENHASH = :T", {{"T", token}}),
            "0");
  EXPECT_EQ(Call("GetDataAtual", json::array(), token)["result"]["status"], "ok");
  // The same change that was refused above, so only the missing session can have stopped it.
  EXPECT_EQ(Call("SetPlanOper", params, token)["result"]["status"], "ok");

  EXPECT_EQ(Call(std::string(protocol::kSignOutMethod), json::array(), token)["result"]["status"],
            "ok");
  // Signing out ends the session on the server; the client still holding the token gains nothing.
  EXPECT_EQ(code(Call("GetDataAtual", json::array(), token)), protocol::kSessionRequiredCode);
}

// Reads that run statements (their session check goes with the first on PostgreSQL):
// refused without a valid session, also with bad arguments, and never answered then;
// served with one, which their use alone keeps alive; refused once it is revoked.
TEST_P(Sessions, ReadsWithStatementsCheckTheSession) {
  const auto code = [](const json& r) {
    return r.contains("error") ? r["error"].value("code", 0) : 0;
  };
  struct Read {
    const char* method;
    json params;
    int code_signed_in;  // 0: served
  };
  // The last entry passes a number where a date belongs. With a session it gets -32602, the
  // JSON-RPC code for invalid params; without one it must get the session code, so the caller
  // learns nothing about its arguments.
  const Read reads[] = {
      {"GetPlanOper", {"O1", "2024-03-01T00:00:00"}, 0},
      {"GetPlanEquip", {"T1", "2024-03-01T00:00:00"}, 0},
      {"GetDiasUteis", {"2024-03-01T00:00:00"}, 0},
      {"GetPlanOper", {"O1", 5}, -32602},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(std::string(r.method) + r.params.dump());
    const json none = Call(r.method, r.params);
    EXPECT_EQ(code(none), protocol::kSessionRequiredCode) << none.dump();
    EXPECT_FALSE(none.contains("result"));
    EXPECT_EQ(code(Call(r.method, r.params, "0123abcd")), protocol::kSessionRequiredCode);
  }
  const std::string token = TokenOf("ana");
  // The rounds end 1500 s after the sign-in, well past the idle limit but within the lifetime, so
  // the session survives only if these reads renew it.
  for (int i = 0; i < 3; ++i) {
    now_ += 500;  // the idle limit is 600 s
    for (const Read& r : reads) {
      SCOPED_TRACE(std::string(r.method) + r.params.dump() + " " + std::to_string(i));
      const json answer = Call(r.method, r.params, token);
      EXPECT_EQ(code(answer), r.code_signed_in) << answer.dump();
      if (!r.code_signed_in) {
        EXPECT_EQ(answer["result"]["status"], "ok");
      }
    }
  }
  server::AccountStore(data_->db()).Change("ana", Deactivation());
  for (const Read& r : reads) {
    // The call with bad arguments now gets the session code as well, not -32602.
    EXPECT_EQ(code(Call(r.method, r.params, token)), protocol::kSessionRequiredCode) << r.method;
  }
}

// Idle and absolute expiry, and revocation by deactivation or a new password.
TEST_P(Sessions, SessionsEndByTimeAndByRevocation) {
  const auto valid = [this](const std::string& token) {
    return Call("GetDataAtual", json::array(), token).contains("result");
  };
  // Idle 600 s: used every 500 s it lives on, until the lifetime of 3600 s.
  const std::string token = TokenOf("ana");
  // Seven steps of 500 s reach 3500 s, still under the lifetime.
  for (int i = 0; i < 7; ++i) {
    now_ += 500;
    EXPECT_TRUE(valid(token)) << i;
  }
  now_ += 500;  // 4000 s after the sign-in
  // The last use was only 500 s ago, so it is the lifetime and not idleness that ends the session.
  EXPECT_FALSE(valid(token));
  const std::string idle = TokenOf("ana");
  // Exactly the idle limit: a session unused for 600 s is already over.
  now_ += 600;
  EXPECT_FALSE(valid(idle));

  server::AccountStore store(data_->db());
  const std::string a = TokenOf("ana"), b = TokenOf("bia");
  // Changing the password ends ana's session but not bia's.
  store.Change("ana", NewPassword("outra-senha-1"));
  EXPECT_FALSE(valid(a));
  EXPECT_TRUE(valid(b));
  store.Change("bia", Deactivation());
  EXPECT_FALSE(valid(b));
  // The right password was given, so the account's state may be told; ana's old password, below,
  // gets only the general message.
  EXPECT_EQ(SignIn("bia")["result"]["message"],
            "Esta conta está desativada. Procure o administrador do planejamento");
  EXPECT_EQ(SignIn("ana")["result"]["message"], "Login ou senha inválidos");
  EXPECT_EQ(SignIn("ana", "outra-senha-1")["result"]["status"], "ok");
}

// Failed sign-ins make the login, then the address, wait; a success clears the login's
// count; the log names the login, never the password.
TEST_P(Sessions, FailedSignInsAreSlowed) {
  const auto message = [](const json& r) { return r["result"].value("message", ""); };
  // Five failures are answered plainly; the fifth starts the wait that the sixth attempt meets.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(message(SignIn("ana", "errada-123")), "Login ou senha inválidos") << i;
  }
  const std::string wait =
      "Muitas tentativas de entrada sem sucesso. Tente novamente em 30 segundos";
  EXPECT_EQ(message(SignIn("ana", "errada-123")), wait);
  // Attempts made during a wait are turned away without counting as failures. Were they counted,
  // the next wait below would be longer than 60 seconds.
  EXPECT_EQ(message(SignIn("ana")), wait) << "the right password waits too";
  EXPECT_EQ(SignIn("bia")["result"]["status"], "ok") << "another login is not held up";
  now_ += 30;
  server::CallRecord record;
  // Comes from another address, yet ana's next sign-in from the usual one has to wait: the count
  // belongs to the login.
  server::HttpRequest request("POST", "/rpc/KDM05800.rdmPlanejEquip",
                              Request("session.signIn", {"ana", "errada-123"}).dump(), "",
                              "10.0.0.9");
  handler_->Handle(request, &record);
  EXPECT_EQ(record.login, "ana");
  EXPECT_EQ(record.outcome, "refused");
  // Searches for part of the wrong password, so a shortened copy in the record would be found too.
  EXPECT_EQ(record.detail.find("errada"), std::string::npos);
  EXPECT_EQ(message(SignIn("ana")),
            "Muitas tentativas de entrada sem sucesso. Tente novamente em 60 segundos")
      << "each failure past the free ones doubles the wait";
  now_ += 60;
  EXPECT_EQ(SignIn("ana")["result"]["status"], "ok");
  // With the old count still standing, this failure would be followed by a wait; now the next five
  // are free again.
  EXPECT_EQ(message(SignIn("ana", "errada-123")), "Login ou senha inválidos")
      << "a success cleared the count";

  // One address guessing many logins.
  for (int i = 0; i < 20; ++i) SignIn("nobody" + std::to_string(i), "x", "10.1.1.1");
  EXPECT_EQ(message(SignIn("chefe", kPassword, "10.1.1.1")),
            "Muitas tentativas de entrada sem sucesso. Tente novamente em 30 segundos");
  // The same login and password from another address go through, so the wait was not charged to
  // chefe.
  EXPECT_EQ(SignIn("chefe", kPassword, "10.1.1.2")["result"]["status"], "ok");
}

PLAN_BACKENDS(Sessions);

// Real servers: sessions and permissions as a client meets them, and revocation across
// two instances of one PostgreSQL database.
class SessionServers : public PlanServerTest {
 protected:
  void SetUp() override {
    PlanServerTest::SetUp();
    // A skip in the base only leaves the base's SetUp; without this test the accounts would be
    // added to a database that was not set up.
    if (IsSkipped()) return;
    AddAccounts(data_->db());
  }
  static json Rpc(RawConnection& c, const std::string& method, const json& params,
                  const std::string& token) {
    std::string bytes = RawConnection::PostRequest(Request(method, params).dump());
    if (!token.empty()) {
      // The first line break ends the request line, so the header goes in as the first one after
      // it.
      bytes.insert(bytes.find("\r\n") + 2, "Authorization: Bearer " + token + "\r\n");
    }
    c.Send(bytes);
    return c.Read().Json();
  }
  // Returns an empty string when the answer's data holds no token.
  static std::string SignInTo(RawConnection& c, const std::string& login) {
    const json r = Rpc(c, "session.signIn", {login, kPassword}, "");
    return r["result"]["data"].value("token", "");
  }
};

TEST_P(SessionServers, PlannerReaderAndExpiredSessionRefused) {
  RawConnection c = Connect();
  const std::string before = PlanTable();
  const json o3 = SetPlanParams({Insert(PlanRow("010103", "O3", "P113", 10, "T2", "2024-03-01"))});
  // ana and leo use one connection in turn: a session hangs on the token sent, not on the
  // connection.
  const std::string ana = SignInTo(c, "ana");
  json r = Rpc(c, "SetPlanOper", o3, ana);
  EXPECT_EQ(r["result"]["message"],
            "Você não tem permissão para alterar o planejamento da equipe T2");
  const std::string leo = SignInTo(c, "leo");
  r = Rpc(c, "SetPlanOper",
          SetPlanParams({Insert(PlanRow("010103", "O1", "P113", 10, "T1", "2024-03-01"))}), leo);
  EXPECT_EQ(r["result"]["message"],
            "Você não tem permissão para alterar o planejamento da equipe T1");
  EXPECT_EQ(PlanTable(), before);
  EXPECT_EQ(Rpc(c, "GetPlanOper", {"O3", Iso("2024-03-01")}, leo)["result"]["status"], "ok");

  // A session last used longer ago than the idle time.
  data_->Exec("UPDATE SESSAO SET NRUSO = NRUSO - 30000");
  r = Rpc(c, "GetPlanOper", {"O3", Iso("2024-03-01")}, leo);
  EXPECT_EQ(r["error"]["code"], protocol::kSessionRequiredCode);
  // An expired session has a message of its own, apart from the one for a call that carries no
  // token.
  EXPECT_EQ(r["error"]["message"], protocol::kSessionExpiredMessage);
  EXPECT_NE(server_->Log().find("SetPlanOper id=1 refused user=ana"), std::string::npos)
      << server_->Log();
  // The password went over the wire in two sign-ins and must not show up in the log.
  EXPECT_EQ(server_->Log().find(kPassword), std::string::npos);
}

TEST_P(SessionServers, RevocationHoldsOnEveryInstance) {
  if (GetParam() != Backend::PostgreSQL) GTEST_SKIP() << "instances share PostgreSQL";
  // A second process on the same database URL, with its own port.
  ServerProcess second(data_->url(), Today());
  RawConnection a = Connect();
  RawConnection b(second.port());
  const std::string token = SignInTo(a, "ana");
  const json read = {"O1", Iso("2024-03-01")};
  // The second server accepts a token the first one issued, so sessions live in the database. It
  // also means both have seen the session before it is revoked, and a remembered copy would show
  // up below.
  EXPECT_EQ(Rpc(b, "GetPlanOper", read, token)["result"]["status"], "ok");
  // planner-admin's deactivation, as it writes it.
  server::AccountStore(data_->db()).Change("ana", Deactivation());
  EXPECT_EQ(Rpc(a, "GetPlanOper", read, token)["error"]["code"], protocol::kSessionRequiredCode);
  EXPECT_EQ(Rpc(b, "GetPlanOper", read, token)["error"]["code"], protocol::kSessionRequiredCode);
  // The session rows are deleted, not just marked as ended.
  EXPECT_EQ(data_->Scalar("SELECT COUNT(*) FROM SESSAO WHERE CDLOGIN = 'ana'"), "0");
}

PLAN_BACKENDS(SessionServers);

}  // namespace
}  // namespace server_test
