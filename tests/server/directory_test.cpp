// Directory sign-in against a real slapd on loopback: the bind itself (template and
// search, ldaps and StartTLS, the certificate checked, the groups' roles), then the
// service's sign-in of directory accounts beside local ones, and a real planner-server
// configured from a file.
#include <fstream>
#include <memory>
#include <string>

#include "plan_fixture.h"
#include "protocol/service_answers.h"
#include "server/accounts.h"
#include "server/call_log.h"
#include "server/database_pool.h"
#include "server/directory.h"
#include "server/password_hash.h"
#include "server/planning_service.h"
#include "server/rpc_handler.h"
#include "server/schema.h"
#include "tests/server/slapd_server.h"

namespace server_test {
namespace {

using server::DirectoryVerdict;
using server::Role;

// One directory for the whole test process (each test runs in a process of its own).
SlapdServer& Slapd() {
  // Built on the first call and reused by the later ones, so the cases of a test share one slapd.
  // Callers check NEED_SLAPD or Available() first, since this constructs the server whether or not
  // slapd is installed.
  static const auto slapd = std::make_unique<SlapdServer>();
  return *slapd;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would end only the helper and the test body would go on.
#define NEED_SLAPD() \
  if (!SlapdServer::Available()) GTEST_SKIP() << "slapd is not installed"

// The base that the other options here copy and change. It names no groups, so a sign-in accepted
// with it brings no role of its own.
server::DirectoryOptions TemplateOptions() {
  server::DirectoryOptions o;
  o.uri = Slapd().LdapsUri();
  o.ca_file = Slapd().CaFile();
  o.user_dn = SlapdServer::UserDnTemplate();
  o.timeout = std::chrono::seconds(10);
  return o;
}

// The DN template is cleared so that the user's DN has to come from a search under kPeople, made
// as the service's own account.
server::DirectoryOptions SearchOptions() {
  server::DirectoryOptions o = TemplateOptions();
  o.user_dn.clear();
  o.search_base = SlapdServer::kPeople;
  o.bind_dn = SlapdServer::kSearchDn;
  o.bind_password = SlapdServer::kSearchPassword;
  return o;
}

// Takes a copy, so the same mapping can be laid over either way of finding the user without
// changing the caller's options.
server::DirectoryOptions WithGroups(server::DirectoryOptions o) {
  o.administrators_group = SlapdServer::kAdministrators;
  o.planners_group = SlapdServer::kPlanners;
  return o;
}

// Role and verdict are checked together. The role is empty when no groups are configured and when
// the password is refused. With groups configured an accepted user gets a role even when in
// neither group: leo comes back as kReader, not as nullopt.
TEST(DirectoryCheck, BindsOverTlsAndReadsTheRoleFromGroups) {
  NEED_SLAPD();
  // Only the URI differs from the ldaps case; the CA file stays, so the certificate still has to
  // be vouched for by it.
  const auto starttls = [] {
    server::DirectoryOptions o = TemplateOptions();
    o.uri = Slapd().LdapUri();
    return o;
  };
  const auto anonymous_search = [] {
    server::DirectoryOptions o = SearchOptions();
    o.bind_dn.clear();
    o.bind_password.clear();
    return o;
  };
  const struct Case {
    const char* what;
    server::DirectoryOptions options;
    const char* login;
    std::string password;
    DirectoryVerdict verdict;
    std::optional<Role> role;
  } cases[] = {
      {"template, ldaps", TemplateOptions(), "ana", SlapdServer::kAnaPassword,
       DirectoryVerdict::kAccepted, std::nullopt},
      {"template, StartTLS", starttls(), "ana", SlapdServer::kAnaPassword,
       DirectoryVerdict::kAccepted, std::nullopt},
      {"wrong password", TemplateOptions(), "ana", "senha-errada", DirectoryVerdict::kRefused,
       std::nullopt},
      {"another's password", TemplateOptions(), "ana", SlapdServer::kLeoPassword,
       DirectoryVerdict::kRefused, std::nullopt},
      {"no such DN", TemplateOptions(), "ninguem", SlapdServer::kAnaPassword,
       DirectoryVerdict::kRefused, std::nullopt},
      // An empty password would be an anonymous bind, which the directory grants.
      {"empty password", TemplateOptions(), "ana", "", DirectoryVerdict::kRefused, std::nullopt},
      {"search as the service", SearchOptions(), "leo", SlapdServer::kLeoPassword,
       DirectoryVerdict::kAccepted, std::nullopt},
      {"anonymous search", anonymous_search(), "leo", SlapdServer::kLeoPassword,
       DirectoryVerdict::kAccepted, std::nullopt},
      {"search finds nobody", SearchOptions(), "ninguem", "qualquer-uma",
       DirectoryVerdict::kRefused, std::nullopt},
      // A login made to widen the filter finds no one instead.
      {"filter injection", SearchOptions(), "*", SlapdServer::kLeoPassword,
       DirectoryVerdict::kRefused, std::nullopt},
      {"planners' group", WithGroups(TemplateOptions()), "ana", SlapdServer::kAnaPassword,
       DirectoryVerdict::kAccepted, Role::kPlanner},
      {"administrators' group", WithGroups(SearchOptions()), "chefe", SlapdServer::kChefePassword,
       DirectoryVerdict::kAccepted, Role::kAdministrator},
      {"in no group", WithGroups(TemplateOptions()), "leo", SlapdServer::kLeoPassword,
       DirectoryVerdict::kAccepted, Role::kReader},
      {"group, wrong password", WithGroups(TemplateOptions()), "chefe", "senha-errada",
       DirectoryVerdict::kRefused, std::nullopt},
  };
  // A new Directory for each case, so nothing left by one bind can help or spoil the next.
  for (const Case& c : cases) {
    const server::DirectoryAnswer a = server::Directory(c.options).Check(c.login, c.password);
    EXPECT_EQ(a.verdict, c.verdict) << c.what << ": " << a.detail;
    EXPECT_EQ(a.role, c.role) << c.what;
    // The password must not leak into the detail text. The empty one is left out because find("")
    // returns 0, not npos, and the check would fail whatever the detail says.
    if (!c.password.empty()) {
      EXPECT_EQ(a.detail.find(c.password), std::string::npos) << c.what;
    }
  }
}

// No answer, or no answer that can be trusted, is neither a yes nor a wrong password.
TEST(DirectoryCheck, UnreachableOrUntrustedIsNoVerdict) {
  // The login and password are right in each case below, so a verdict other than kAccepted can
  // only come from the one option that was changed.
  NEED_SLAPD();
  server::DirectoryOptions closed = TemplateOptions();
  closed.uri = "ldaps://127.0.0.1:" + std::to_string(FreeLoopbackPort());
  server::DirectoryOptions other_authority = TemplateOptions();
  other_authority.ca_file = Slapd().OtherCaFile();
  // Copied after ca_file was replaced, so it carries the wrong authority too and only the URI
  // changes.
  server::DirectoryOptions other_authority_starttls = other_authority;
  other_authority_starttls.uri = Slapd().LdapUri();
  // The certificate is for 127.0.0.1: a client that asked for localhost must refuse it.
  server::DirectoryOptions other_name = TemplateOptions();
  other_name.uri =
      "ldaps://localhost:" + Slapd().LdapsUri().substr(Slapd().LdapsUri().rfind(':') + 1);
  // The password refused here is the service's, not the user's, so the verdict must not be
  // kRefused: that would blame ana for a configuration mistake.
  server::DirectoryOptions bad_search_account = SearchOptions();
  bad_search_account.bind_password = "nao-e-esta";
  // Unlike a search that finds nobody under an existing base, which is kRefused, a base that does
  // not exist says nothing about the user.
  server::DirectoryOptions missing_base = SearchOptions();
  missing_base.search_base = "ou=sumiu,dc=planta,dc=test";
  const struct {
    const char* what;
    server::DirectoryOptions options;
  } cases[] = {
      {"nothing listens", closed},
      {"another authority, ldaps", other_authority},
      {"another authority, StartTLS", other_authority_starttls},
      {"another host name", other_name},
      {"the service's search account refused", bad_search_account},
      {"the search base missing", missing_base},
  };
  for (const auto& c : cases) {
    const server::DirectoryAnswer a =
        server::Directory(c.options).Check("ana", SlapdServer::kAnaPassword);
    EXPECT_EQ(a.verdict, DirectoryVerdict::kUnreachable) << c.what << ": " << a.detail;
    EXPECT_FALSE(a.detail.empty()) << c.what;
  }
}

// The id can be fixed because each caller reads its answer before sending again. Callers pass
// params as a list of two strings, which becomes a JSON array, so login and password go by
// position.
json Request(const std::string& method, const json& params) {
  return {{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}};
}

constexpr const char* kLocalPassword = "senha-local-1";

// ana, chefe and leo sign in through the directory (stored as readers, chefe as a
// planner of T1); ze is a directory account the directory does not know; lu is local.
void AddAccounts(platform::Database& db) {
  server::AccountStore store(db);
  // The marker is stored where a local account has its password hash; lu, added with a real hash,
  // is the contrast.
  const std::string marker(server::kDirectoryMarker);
  // The stored roles of ana, chefe and leo all differ from those their groups give (planner,
  // administrator, reader), so a sign-in that failed to update the role would show.
  store.Add({"ana", "Ana", Role::kReader, true, {"T1"}}, marker);
  store.Add({"chefe", "Chefe", Role::kPlanner, true, {"T1"}}, marker);
  store.Add({"leo", "Leo", Role::kAdministrator, true, {}}, marker);
  store.Add({"ze", "Zé", Role::kReader, true, {}}, marker);
  store.Add({"lu", "Lu", Role::kPlanner, true, {"T2"}}, server::HashPassword(kLocalPassword));
}

class DirectorySignIn : public ::testing::TestWithParam<Backend> {
 protected:
  // The skips come before anything is built; a skip in SetUp also keeps the test body from
  // running. The schema has to exist before the fixture rows and the accounts can go into it.
  void SetUp() override {
    if (!TestDatabase::Available(GetParam())) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
    NEED_SLAPD();
    data_ = std::make_unique<TestDatabase>(GetParam());
    server::MigrateSchema(data_->db());
    data_->Exec(kFixtureSql);
    AddAccounts(data_->db());
    pool_ = std::make_unique<server::DatabasePool>(data_->url(), 2);
    service_ = std::make_unique<server::PlanningService>(
        *pool_, [] { return platform::EncodeDate(2024, 3, 15); }, std::chrono::hours(1));
    // The service reads now_ through this lambda, so a test lets a waiting time pass by adding to
    // now_ instead of sleeping.
    service_->SetSessionClock([this] { return now_; });
    handler_ = std::make_unique<server::RpcHandler>(*service_);
  }
  // May be called again within a test to switch directories. The assignment destroys the former
  // Directory, and the service is handed a bare pointer, so SetDirectory has to follow before the
  // next sign-in. A test that has not called this runs with no directory.
  void Use(const server::DirectoryOptions& options) {
    directory_ = std::make_unique<server::Directory>(options);
    service_->SetDirectory(directory_.get(), &log_);
  }
  // Goes through the handler in this process, with no socket, but with the same JSON a client
  // would send. Refusals come back inside "result" too, with a message, so callers compare status
  // or message.
  json SignIn(const std::string& login, const std::string& password,
              const std::string& peer = "127.0.0.1") {
    server::HttpRequest request(
        "POST", "/rpc/KDM05800.rdmPlanejEquip",
        Request(std::string(protocol::kSignInMethod), {login, password}).dump(), "", peer);
    return json::parse(handler_->Handle(request).body)["result"];
  }
  // Reads the column itself, so a test can tell what was stored from what the answer claims.
  // Inside this class the name hides the enum Role, and roles are compared as text.
  std::string Role(const std::string& login) {
    return data_->Scalar("SELECT TPPAPEL FROM CONTA WHERE CDLOGIN = :L", {{"L", login}});
  }

  // Members are destroyed in reverse order: the handler goes before the service it was given, and
  // the service before its pool.
  std::unique_ptr<TestDatabase> data_;
  std::unique_ptr<server::DatabasePool> pool_;
  std::unique_ptr<server::PlanningService> service_;
  std::unique_ptr<server::RpcHandler> handler_;
  std::unique_ptr<server::Directory> directory_;
  server::CallLog log_{nullptr};
  // In seconds: adding 30 passes a wait announced as 30 seconds.
  int64_t now_ = 1'700'000'000;
};

// The groups' role is stored at the sign-in and holds for the session's calls; the
// teams stay those assigned here.
TEST_P(DirectorySignIn, RightPasswordSignsInWithTheGroupsRole) {
  Use(WithGroups(TemplateOptions()));
  const struct {
    const char* login;
    const char* password;
    const char* role;
  } cases[] = {{"ana", SlapdServer::kAnaPassword, "planner"},
               {"chefe", SlapdServer::kChefePassword, "administrator"},
               {"leo", SlapdServer::kLeoPassword, "reader"}};
  for (const auto& c : cases) {
    const json r = SignIn(c.login, c.password);
    ASSERT_EQ(r["status"], "ok") << c.login << ": " << r.dump();
    // The same role is looked for in the answer, in the stored row and in the caller found by the
    // session's token, as each could go wrong alone.
    EXPECT_EQ(r["data"]["role"], c.role) << c.login;
    EXPECT_EQ(Role(c.login), c.role) << c.login;
    const server::Caller caller = service_->Authenticate(r["data"].value("token", ""));
    EXPECT_EQ(server::RoleName(caller.role), c.role) << c.login;
  }
  EXPECT_EQ(SignIn("ana", SlapdServer::kAnaPassword)["data"]["teams"], json({"T1"}));

  // Without groups configured the stored role stands.
  Use(TemplateOptions());
  // The loop above left ana stored as planner. Set back to reader, she would come out as planner
  // again if the groups were still being read.
  data_->Exec("UPDATE CONTA SET TPPAPEL = 'reader' WHERE CDLOGIN = 'ana'");
  EXPECT_EQ(SignIn("ana", SlapdServer::kAnaPassword)["data"]["role"], "reader");
  EXPECT_EQ(SignIn("lu", kLocalPassword)["status"], "ok") << "local accounts still sign in";
}

// A wrong password, a DN the directory lacks and a wrong local password get one answer,
// and count against the same limits.
TEST_P(DirectorySignIn, RefusalsAnswerAndCountAsLocalOnes) {
  Use(SearchOptions());
  const auto message = [](const json& r) { return r.value("message", ""); };
  EXPECT_EQ(message(SignIn("ana", "senha-errada")), "Login ou senha inválidos");
  EXPECT_EQ(message(SignIn("ze", "qualquer-uma")), "Login ou senha inválidos");
  EXPECT_EQ(message(SignIn("lu", "senha-errada")), "Login ou senha inválidos");
  EXPECT_EQ(message(SignIn("ana", "")), "Login ou senha inválidos");
  // The marker is what ana's row holds in place of a hash, so a plain comparison with the stored
  // text would let this in.
  EXPECT_EQ(message(SignIn("ana", server::kDirectoryMarker.data())), "Login ou senha inválidos")
      << "the marker is no password";
  // ana was refused three times above (wrong, empty and marker passwords); these make six. After
  // that even the right password gets the waiting message.
  for (int i = 0; i < 3; ++i) SignIn("ana", "senha-errada");
  const std::string wait =
      "Muitas tentativas de entrada sem sucesso. Tente novamente em 30 segundos";
  EXPECT_EQ(message(SignIn("ana", SlapdServer::kAnaPassword)), wait);
  // Exactly the announced wait, no second more: the sign-in must work at the boundary itself.
  now_ += 30;
  EXPECT_EQ(SignIn("ana", SlapdServer::kAnaPassword)["status"], "ok");
}

// A directory that cannot answer: a clear refusal, not a wrong password and not counted;
// local accounts are not held up.
TEST_P(DirectorySignIn, UnreachableDirectoryGivesAClearRefusal) {
  const std::string unavailable = server::messages::kDirectoryUnavailable;
  // No directory configured at all.
  EXPECT_EQ(SignIn("ana", SlapdServer::kAnaPassword).value("message", ""), unavailable);
  server::DirectoryOptions down = TemplateOptions();
  down.uri = "ldaps://127.0.0.1:" + std::to_string(FreeLoopbackPort());
  Use(down);
  // One more try than the six refusals that bring on the wait in the test above. The clock does
  // not move here, so had these been counted, the last sign-in below would get the waiting message
  // instead of "ok".
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(SignIn("ana", SlapdServer::kAnaPassword).value("message", ""), unavailable) << i;
  }
  EXPECT_EQ(SignIn("lu", kLocalPassword)["status"], "ok");
  Use(TemplateOptions());
  EXPECT_EQ(SignIn("ana", SlapdServer::kAnaPassword)["status"], "ok")
      << "an unreachable directory counted no failure";
}

PLAN_BACKENDS(DirectorySignIn);

// planner-server with the directory from its configuration file, the search account's
// password there too.
class DirectoryServer : public PlanServerTest {
 protected:
  // ServerArgs starts slapd, so its presence is checked before the base class sets up. A skip in
  // the base's SetUp returns only from that function; IsSkipped() stops this one before it uses
  // data_.
  void SetUp() override {
    if (!SlapdServer::Available()) GTEST_SKIP() << "slapd is not installed";
    PlanServerTest::SetUp();
    if (IsSkipped()) return;
    AddAccounts(data_->db());
  }
  std::vector<std::string> ServerArgs() const override {
    // The stream closes as the function returns, so the file is complete by the time the caller
    // has the arguments. A further call writes the same file anew.
    const std::string file = (Slapd().dir() / "planner-server.conf").string();
    std::ofstream out(file);
    // An ldap URI with a CA file and a search base but no DN template: the server has to take the
    // StartTLS and search path. Only the planners' group is mapped.
    out << "directory-uri = " << Slapd().LdapUri() << "\n"
        << "directory-ca-file = " << Slapd().CaFile() << "\n"
        << "directory-search-base = " << SlapdServer::kPeople << "\n"
        << "directory-bind-dn = " << SlapdServer::kSearchDn << "\n"
        << "directory-bind-password = " << SlapdServer::kSearchPassword << "\n"
        << "directory-planners-group = " << SlapdServer::kPlanners << "\n";
    return {"--config", file};
  }
  // The same request as the fixture above makes, but over HTTP to the running server. The
  // connection is the caller's, so several sign-ins can share it.
  static json SignIn(RawConnection& c, const std::string& login, const std::string& password) {
    c.Send(RawConnection::PostRequest(
        Request(std::string(protocol::kSignInMethod), {login, password}).dump()));
    return c.Read().Json()["result"];
  }
};

TEST_P(DirectoryServer, SignsInThroughTheConfiguredDirectory) {
  RawConnection c = Connect();
  const json in = SignIn(c, "ana", SlapdServer::kAnaPassword);
  ASSERT_EQ(in["status"], "ok") << in.dump() << server_->Log();
  // ana is stored as a reader, so "planner" can only have come from the group named in the
  // configuration file.
  EXPECT_EQ(in["data"]["role"], "planner");
  EXPECT_EQ(SignIn(c, "ana", "senha-errada")["message"], "Login ou senha inválidos");
  EXPECT_NE(server_->Log().find("directory ldap://127.0.0.1"), std::string::npos);
  // Looked for after both an accepted and a refused sign-in: neither the user's password nor the
  // one read from the configuration file may reach the log.
  for (const char* secret : {SlapdServer::kAnaPassword, SlapdServer::kSearchPassword}) {
    EXPECT_EQ(server_->Log().find(secret), std::string::npos) << secret;
  }
}

PLAN_BACKENDS(DirectoryServer);

}  // namespace
}  // namespace server_test
