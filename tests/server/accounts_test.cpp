// Accounts administered with planner-admin: each command's effect and refusals, with
// nothing changed when refused, and passwords only ever stored as argon2id hashes.
#include <sys/wait.h>

#include <cstdio>

#include "platform/core/exceptions.h"

#include "plan_fixture.h"
#include "server/accounts.h"
#include "server/admin_command.h"
#include "server/password_hash.h"
#include "server/schema.h"

namespace server_test {
namespace {

// Runs planner-admin command lines through server::RunAdmin, with a callback in place of the
// password prompt, and checks the exit status, the text and the rows left in the account tables.
// Status 0 means done, 1 a command refused while being carried out, and 2 a command line that is
// itself wrong. The parameterized tests start from two teams and no accounts inserted. The
// AdminProgram tests need no back end parameter: one starts the compiled program, the other passes
// command lines that fail early.
class Accounts : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (!TestDatabase::Available(GetParam())) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
    data_ = std::make_unique<TestDatabase>(GetParam());
    server::MigrateSchema(data_->db());
    data_->Exec(
        "INSERT INTO EQUIPETRAB VALUES ('T1', 'Equipe Um');"
        "INSERT INTO EQUIPETRAB VALUES ('T2', 'Equipe Dois')");
  }
  // Callers pass the login in lower case, the form in which accounts are stored: "Ana" is listed
  // as "ana".
  std::string Hash(const std::string& login) {
    return data_->Scalar("SELECT DSSENHAHASH FROM CONTA WHERE CDLOGIN = :L", {{"L", login}});
  }
  std::unique_ptr<TestDatabase> data_;
};

TEST_P(Accounts, CommandsChangeAccountsAndRefusalsChangeNothing) {
  const std::string db = data_->url();
  // The steps share one database and run in order, each relying on what the earlier ones left.
  // "ANA" is taken because "Ana" was added just before, and the last list shows the sum of all the
  // steps that succeeded.
  const struct {
    std::vector<std::string> args;  // after --db URL
    // Null means that no password may be asked for; an empty string is a password given but empty,
    // refused as too short.
    const char* password;           // what the terminal or standard input gives
    int status;
    const char* says;  // in the output (status 0) or the error
  } steps[] = {
      {{"list"}, nullptr, 0, "LOGIN\tNAME\tROLE\tACTIVE\tTEAMS\n"},
      {{"add", "Ana", "--name", "Ana Lima", "--role", "planner", "--teams", "T1"},
       "senha-da-ana",
       0,
       "ana\tAna Lima\tplanner\tyes\tT1\n"},
      {{"add", "ANA", "--name", "Outra", "--role", "reader"}, "senha-outra", 1, "is taken"},
      {{"add", "bob", "--name", "Bob", "--role", "chief"}, "senha-do-bob", 2, "--role is"},
      {{"add", "bob", "--name", "Bob", "--role", "reader", "--teams", "T1,T9"},
       "senha-do-bob",
       1,
       "there is no team \"T9\""},
      {{"add", "bob", "--name", "Bob", "--role", "reader"}, "curta", 1, "at least 8"},
      {{"add", "bo b", "--name", "Bob", "--role", "reader"}, "senha-do-bob", 1, "a login is"},
      {{"add", "bob", "--name", "", "--role", "reader"}, "senha-do-bob", 1, "display name"},
      {{"add", "bob", "--name", "Bob", "--role", "reader"}, "", 1, "at least 8"},
      {{"add", "bob", "--name", "Bob", "--role", "reader"},
       "senha-do-bob",
       0,
       "bob\tBob\treader\tyes\t\n"},
      // A password on the command line is refused and never repeated.
      {{"add", "carl", "hunter2hunter2", "--name", "C", "--role", "reader"},
       "senha-do-carl",
       2,
       "never given on the command line"},
      {{"change", "bob", "--password", "hunter2hunter2"},
       "senha-do-bob",
       2,
       "never given on the command line"},
      {{"teams", "ana", "--add", "T2", "--remove", "T1"},
       nullptr,
       0,
       "ana\tAna Lima\tplanner\tyes\tT2\n"},
      {{"teams", "ana", "--add", "T2,T1"}, nullptr, 0, "\tT1,T2\n"},
      {{"teams", "ana", "--add", "T9", "--remove", "T1"}, nullptr, 1, "no team \"T9\""},
      {{"teams", "ana"}, nullptr, 2, "teams needs"},
      {{"teams", "zed", "--add", "T1"}, nullptr, 1, "no account \"zed\""},
      {{"change", "bob", "--role", "administrator", "--name", "Bob Souza"},
       nullptr,
       0,
       "bob\tBob Souza\tadministrator\tyes\t\n"},
      {{"change", "bob"}, nullptr, 2, "change needs"},
      {{"change", "bob", "--teams", "T1"}, nullptr, 2, "--teams does not go with change"},
      {{"deactivate", "bob"}, nullptr, 0, "bob\tBob Souza\tadministrator\tno\t\n"},
      {{"deactivate", "nobody"}, nullptr, 1, "no account \"nobody\""},
      {{"activate", "bob"}, nullptr, 0, "\tadministrator\tyes\t\n"},
      {{"deactivate", "bob"}, nullptr, 0, "\tadministrator\tno\t\n"},
      {{"remove", "bob"}, nullptr, 2, "unknown command \"remove\""},
      {{"list"},
       nullptr,
       0,
       "LOGIN\tNAME\tROLE\tACTIVE\tTEAMS\n"
       "ana\tAna Lima\tplanner\tyes\tT1,T2\n"
       "bob\tBob Souza\tadministrator\tno\t\n"},
  };
  for (const auto& s : steps) {
    // A bare "list" has no second argument, hence the size check.
    SCOPED_TRACE(s.args[0] + " " + (s.args.size() > 1 ? s.args[1] : ""));
    // A short fingerprint of the accounts: how many, the greatest name, how many active. With ana
    // alone it is "1:Ana Lima:1"; with bob deactivated as well, "2:Bob Souza:1". On the empty
    // table SUM is null and makes the whole string null, but the first two steps succeed, so that
    // value is never compared.
    const std::string before = data_->Scalar(
        "SELECT COUNT(*) || ':' || COALESCE(MAX(NMCONTA), '') || ':' || SUM(FLATIVA) FROM CONTA");
    // Team links are in their own table and need their own count. When ana has T1 and T2, adding
    // T9 while removing T1 must leave 2; a removal carried out before the refusal would leave 1.
    const std::string teams_before = data_->Scalar("SELECT COUNT(*) FROM CONTAEQUIPE");
    std::vector<std::string> args{"--db", db};
    args.insert(args.end(), s.args.begin(), s.args.end());
    int asked = 0;
    std::string out, err;
    const int status = server::RunAdmin(
        args,
        [&](const std::string&) {
          ++asked;
          // Turns an unexpected question into an error, so a step that should not ask ends with
          // the wrong status instead of passing.
          if (!s.password) throw platform::Exception("no password expected");
          return std::string(s.password);
        },
        out, err);
    EXPECT_EQ(status, s.status) << out << err;
    // A successful command is judged by its output and a refused one by its error text.
    EXPECT_NE((status == 0 ? out : err).find(s.says), std::string::npos) << out << err;
    // Checked after every step, though only two of them carry this text as an argument: the
    // refusal must not echo it to the terminal or a log.
    EXPECT_EQ(err.find("hunter2"), std::string::npos) << err;
    if (status != 0) {
      EXPECT_EQ(data_->Scalar("SELECT COUNT(*) || ':' || COALESCE(MAX(NMCONTA), '') || ':' || "
                              "SUM(FLATIVA) FROM CONTA"),
                before);
      EXPECT_EQ(data_->Scalar("SELECT COUNT(*) FROM CONTAEQUIPE"), teams_before);
    }
    // A command line refused as such never asks for a password.
    if (status == 2) {
      EXPECT_EQ(asked, 0);
    }
  }
  // Stored as argon2id hashes that verify, never as the password.
  const std::string ana = Hash("ana");
  EXPECT_TRUE(ana.starts_with("$argon2id$")) << ana;
  EXPECT_EQ(ana.find("senha"), std::string::npos);
  // This also shows that the refused second "add ANA" did not replace the hash with one of its own
  // password.
  EXPECT_TRUE(server::VerifyPassword(ana, "senha-da-ana"));
  EXPECT_FALSE(server::VerifyPassword(ana, "senha-do-bob"));
}

TEST_P(Accounts, ANewPasswordReplacesTheOld) {
  std::string out, err;
  // Puts the database option before the command and answers any question with the given password.
  // The error text is kept outside so that the assertions can print it.
  const auto run = [&](std::vector<std::string> args, const char* password) {
    args.insert(args.begin(), {"--db", data_->url()});
    return server::RunAdmin(
        args, [&](const std::string&) { return std::string(password); }, out, err);
  };
  // Asserted, since everything after it needs the account to exist.
  ASSERT_EQ(run({"add", "ana", "--name", "Ana", "--role", "reader"}, "primeira-senha"), 0) << err;
  const std::string first = Hash("ana");
  // Here --password is a bare switch: it asks for a new password, which comes from the callback
  // and not from the next argument.
  ASSERT_EQ(run({"change", "ana", "--password"}, "segunda-senha"), 0) << err;
  const std::string second = Hash("ana");
  EXPECT_FALSE(server::VerifyPassword(second, "primeira-senha"));
  EXPECT_TRUE(server::VerifyPassword(second, "segunda-senha"));
  // A refused one leaves the last.
  EXPECT_EQ(run({"change", "ana", "--password"}, "curta"), 1);
  // "curta" has five characters, under the minimum of eight, so the change is refused before the
  // stored hash is touched.
  EXPECT_EQ(Hash("ana"), second);
  EXPECT_NE(first, second);
}

// A directory account keeps the marker in place of a hash, is asked no password, shows
// as such in the list, and becomes local again with a new password; each change of kind
// ends its sessions.
TEST_P(Accounts, DirectoryAccountsKeepNoPassword) {
  // A null password makes any question an error. The output is cleared on each call, because some
  // checks below compare it whole.
  const auto run = [&](std::vector<std::string> command, const char* password, std::string* out) {
    std::vector<std::string> args{"--db", data_->url()};
    args.insert(args.end(), command.begin(), command.end());
    std::string err;
    out->clear();
    return server::RunAdmin(
        args,
        [&](const std::string&) -> std::string {
          if (!password) throw platform::Exception("no password expected");
          return password;
        },
        *out, err);
  };
  std::string out;
  // Passing null proves that adding a directory account asks nothing.
  ASSERT_EQ(run({"add", "ana", "--name", "Ana", "--role", "planner", "--directory"}, nullptr, &out),
            0);
  // The marker sits in the same column as the hashes, so this column alone tells the two kinds of
  // account apart here.
  EXPECT_EQ(Hash("ana"), server::kDirectoryMarker);
  ASSERT_EQ(run({"add", "bob", "--name", "Bob", "--role", "reader"}, "senha-do-bob", &out), 0);
  ASSERT_EQ(run({"list"}, nullptr, &out), 0);
  // Compared whole, tabs included: a directory account has one more field after the teams, while a
  // local line ends at its empty team field.
  EXPECT_EQ(out,
            "LOGIN\tNAME\tROLE\tACTIVE\tTEAMS\n"
            "ana\tAna\tplanner\tyes\t\tdirectory\n"
            "bob\tBob\treader\tyes\t\n");
  // One option asks for a password and the other does away with it, so both together are a wrong
  // command line.
  EXPECT_EQ(run({"change", "ana", "--password", "--directory"}, "x", &out), 2);
  EXPECT_EQ(run({"teams", "ana", "--add", "T1", "--directory"}, nullptr, &out), 2);

  // Puts a session of bob's straight into the table, as no login takes place in this test.
  data_->Exec(
      "INSERT INTO SESSAO (DSTOKENHASH, CDLOGIN, NRCRIADA, NRUSO) VALUES ('h', 'bob', 1, 1)");
  ASSERT_EQ(run({"change", "bob", "--directory"}, nullptr, &out), 0);
  // A command on one account prints the header and that account's line only; ana does not appear.
  EXPECT_EQ(out, "LOGIN\tNAME\tROLE\tACTIVE\tTEAMS\nbob\tBob\treader\tyes\t\tdirectory\n");
  EXPECT_EQ(data_->Scalar("SELECT COUNT(*) FROM SESSAO"), "0") << "the old password's sessions";
  // Giving ana a password is enough to make the account local again, with a real hash in place of
  // the marker.
  ASSERT_EQ(run({"change", "ana", "--password"}, "senha-nova-da-ana", &out), 0);
  EXPECT_TRUE(server::VerifyPassword(Hash("ana"), "senha-nova-da-ana"));
  EXPECT_EQ(out.find("directory"), std::string::npos) << out;
}

PLAN_BACKENDS(Accounts);

// The program itself: the password comes on standard input, never in the arguments.
TEST(AdminProgram, ReadsThePasswordFromStandardInput) {
  TestDatabase data(Backend::SQLite);
  server::MigrateSchema(data.db());
  const std::string base = std::string(PLANNER_ADMIN_PATH) + " --db '" + data.url() + "' ";
  // Runs the program with the input as its standard input and returns the exit status, or -1 if it
  // did not start or exit normally. Its own output is thrown away, as a pipe opened for writing
  // cannot read it back.
  const auto feed = [&](const std::string& command, const std::string& input) {
    std::FILE* p = ::popen((base + command + " >/dev/null 2>&1").c_str(), "w");
    if (!p) return -1;
    std::fputs(input.c_str(), p);
    // Closes the pipe first, which is how the program sees the end of its input, and then waits
    // for it to finish.
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // Only the first line is the password, without its CRLF. The check below verifies "senha-da-eva"
  // alone, which would fail if the carriage return or the second line had been hashed along.
  EXPECT_EQ(feed("add eva --name Eva --role reader", "senha-da-eva\r\nignored\n"), 0);
  EXPECT_EQ(feed("add ivo --name Ivo --role reader", ""), 1);  // nothing on standard input
  EXPECT_TRUE(server::VerifyPassword(
      data.Scalar("SELECT DSSENHAHASH FROM CONTA WHERE CDLOGIN = 'eva'"), "senha-da-eva"));
  // Only eva exists: the run without a password created no account for ivo.
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM CONTA"), "1");
}

// A wrong command line is refused before any database is opened, with the reason first.
TEST(AdminProgram, RefusesWrongCommandLines) {
  // Each entry has one mistake and the start of the message it must give. They cover a missing
  // database or command, options without a value or unknown, options that do not go with the
  // command, and missing or excess arguments.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"list"}, "--db URL is required"},
      {{"--db"}, "--db needs a value"},
      {{"--db", "sqlite:x.db", "list", "--name"}, "--name needs a value"},
      {{"--db", "sqlite:x.db", "--bogus", "list"}, "unknown option \"--bogus\""},
      {{"--db", "sqlite:x.db"}, "a command is required"},
      {{"--db", "sqlite:x.db", "list", "ana"}, "unexpected argument after the command"},
      {{"--db", "sqlite:x.db", "deactivate"}, "deactivate needs a LOGIN"},
      {{"--db", "sqlite:x.db", "import-absences"}, "import-absences needs a FILE"},
      {{"--db", "sqlite:x.db", "import-absences", "f.csv", "--role", "planner"},
       "--role does not go with import-absences"},
      {{"--db", "sqlite:x.db", "add", "ana", "--password", "--name", "A", "--role", "planner"},
       "--password does not go with add"},
      {{"--db", "sqlite:x.db", "teams", "ana", "--directory", "--add", "T1"},
       "--directory does not go with teams"},
      {{"--db", "sqlite:x.db", "change", "ana", "--directory", "--password"},
       "--directory and --password exclude each other"},
      {{"--db", "sqlite:x.db", "add", "ana", "--name", "A"}, "add needs --name and --role"},
      {{"--db", "sqlite:x.db", "add", "ana", "--name", "A", "--role", "boss"},
       "--role is administrator, planner or reader"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::string out, err;
    // The callback throws, so a command line that got as far as asking for a password would not
    // give the expected message.
    const int status = server::RunAdmin(
        c.args, [](const std::string&) -> std::string { throw platform::Exception("asked"); }, out,
        err);
    EXPECT_EQ(status, 2) << err;
    // Position 0 means that the error text begins with the program's name and the reason; anything
    // printed before them fails the test.
    EXPECT_EQ(err.find(std::string("planner-admin: ") + c.says), 0u) << err;
    // Nothing goes to the normal output, so a script reading it is not handed an error as a
    // result.
    EXPECT_EQ(out, "");
  }
}

}  // namespace
}  // namespace server_test
