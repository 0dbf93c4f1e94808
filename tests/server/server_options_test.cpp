// The service's options from a configuration file and the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/server_options.h"

namespace {

using server::ConfigFileArguments;
using server::ParseServerOptions;
using server::UsageError;
using Args = std::vector<std::string>;

// Checks how the text of a configuration file turns into command-line arguments, and how those and
// the real command line are parsed into one ServerOptions. ConfigFileArguments is driven with
// plain strings; ParseServerOptions reads real files through the ConfigFileOnDisk fixture, whose
// one temporary path serves as configuration file or password file. Faults are expected as
// UsageError, compared by whole message or by a telling fragment. A separate table covers how
// values are escaped before they enter a directory name or search filter.
TEST(ConfigFile, LinesBecomeArgumentsInOrder) {
  const std::string text =
      "# comment\n"
      "\n"
      "  db =  sqlite:/var/lib/x.db  \r\n"
      "listen=0.0.0.0:8211\n"
      "create-db = true\n"
      "busy-timeout-ms = 500\n"
      "   # indented comment\n";
  // Blanks around name and value and the carriage return are dropped, and a true switch becomes
  // the bare --create-db with no value after it.
  EXPECT_EQ(ConfigFileArguments(text, "f.conf"),
            (Args{"--db", "sqlite:/var/lib/x.db", "--listen", "0.0.0.0:8211", "--create-db",
                  "--busy-timeout-ms", "500"}));
  // A switch set to false yields no argument at all, rather than a negated one.
  EXPECT_EQ(ConfigFileArguments("create-db = false\n", "f.conf"), Args{});
}

// Every option the usage lists with a value may be set in the file, bar the commands and
// --config itself: an option added to the command line and not to the file's list would
// leave an installed service unable to set it.
TEST(ConfigFile, TakesEveryValueOptionOfTheUsage) {
  std::istringstream usage(server::ServerUsage());
  std::string line;
  int seen = 0;
  while (std::getline(usage, line)) {
    std::istringstream words(line);
    std::string name, value;
    // An option counts when the first word of its line starts with "--" and the second starts with
    // a capital, the mark of a value's placeholder. A switch whose description began with a
    // capital would be picked up too, and then fail below because it wants true or false. The cast
    // is needed since isupper is undefined for negative char values.
    if (!(words >> name >> value) || !name.starts_with("--") || value.empty() ||
        !std::isupper(static_cast<unsigned char>(value[0]))) {
      continue;
    }
    const std::string bare = name.substr(2);
    if (bare == "config" || bare == "backup" || bare == "restore") continue;
    ++seen;
    // The value 1 fits few of these options, but only the name is judged at this stage; values are
    // checked later, by ParseServerOptions.
    EXPECT_NO_THROW(ConfigFileArguments(bare + " = 1\n", "f.conf")) << name;
  }
  // Without this floor, a new layout that matched no line would let the test pass having tried
  // nothing.
  EXPECT_GT(seen, 10) << "the usage text's layout changed; read its options another way";
}

TEST(ConfigFile, FaultsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"db sqlite:x.db\n", "f.conf:1: expected name = value"},
      {"\n# x\nport = 1\n", "f.conf:3: unknown option \"port\""},
      {"config = other.conf\n", "f.conf:1: unknown option \"config\""},
      {"demo-data = true\n", "f.conf:1: unknown option \"demo-data\""},
      {"help = true\n", "f.conf:1: unknown option \"help\""},
      {"listen =\n", "f.conf:1: listen needs a value"},
      {"create-db = yes\n", "f.conf:1: create-db wants true or false, not \"yes\""},
  };
  for (const Case& c : cases) {
    try {
      ConfigFileArguments(c.text, "f.conf");
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test through the framework.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

// Gives each test an empty temporary file, which Write fills and TearDown removes.
class ConfigFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/planner-conf-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // Only the name is needed from here on; the file stays in place and Write opens it again by
    // path.
    close(fd);
    path_ = name;
  }
  void TearDown() override { std::remove(path_.c_str()); }
  // Replaces the whole content. The temporary stream closes at the end of the statement, so the
  // text is on disk before the parser reads it.
  void Write(const std::string& text) { std::ofstream(path_) << text; }
  std::string path_;
};

TEST_F(ConfigFileOnDisk, TheCommandLineWinsOverTheFile) {
  Write("db = sqlite:/from/file.db\nlisten = 0.0.0.0:9000\nthreads = 3\ncreate-db = true\n");
  // --listen stands before --config and --threads after it, so the command line has to win
  // whatever the order. The database and create-db come from the file alone.
  const server::ServerOptions o =
      ParseServerOptions({"--listen", "127.0.0.1:0", "--config", path_, "--threads", "5"});
  EXPECT_EQ(o.db_url, "sqlite:/from/file.db");
  EXPECT_EQ(o.http.address, "127.0.0.1");
  EXPECT_EQ(o.http.port, 0);
  EXPECT_EQ(o.http.threads, 5);
  EXPECT_TRUE(o.create_db);
  EXPECT_EQ(o.config_file, path_);
}

TEST_F(ConfigFileOnDisk, TheFileAloneSuffices) {
  Write("db = sqlite:/from/file.db\n");
  EXPECT_EQ(ParseServerOptions({"--config", path_}).db_url, "sqlite:/from/file.db");
  // A value in the file is checked as on the command line.
  Write("db = /bare/file.db\n");
  // The path without a "sqlite:" in front is what is refused; the line itself is well formed.
  EXPECT_THROW(ParseServerOptions({"--config", path_}), UsageError);
}

TEST(ServerCommandLine, ConfigFaults) {
  EXPECT_THROW(ParseServerOptions({"--config"}), UsageError);
  EXPECT_THROW(ParseServerOptions({"--config", "/nonexistent/planner-server.conf"}), UsageError);
  // Without --config nothing is read: the database stays required.
  EXPECT_THROW(ParseServerOptions({}), UsageError);
  // Asking for the version works without a database, which the line above shows to be required
  // otherwise.
  EXPECT_TRUE(ParseServerOptions({"--version"}).version);
}

TEST(ServerCommandLine, BackupAndRestoreAreOneSqliteCommandAtATime) {
  EXPECT_EQ(ParseServerOptions({"--db", "sqlite:a.db", "--backup", "b.db"}).backup_to, "b.db");
  EXPECT_EQ(ParseServerOptions({"--db", "sqlite:a.db", "--restore", "b.db"}).restore_from, "b.db");
  // The first two fail because backup and restore are for SQLite only, the others because they ask
  // for two commands at once.
  for (const Args& args : {Args{"--db", "postgresql://u@h/d", "--backup", "b.db"},
                           Args{"--db", "postgresql://u@h/d", "--restore", "b.db"},
                           Args{"--db", "sqlite:a.db", "--backup", "b.db", "--restore", "c.db"},
                           Args{"--db", "sqlite:a.db", "--backup", "b.db", "--demo-data"},
                           Args{"--db", "sqlite:a.db", "--working-day", "--demo-data"}}) {
    EXPECT_THROW(ParseServerOptions(args), UsageError) << args[1] << " " << args[2];
  }
  // The working-day question is asked of either database.
  EXPECT_TRUE(ParseServerOptions({"--db", "postgresql://u@h/d", "--working-day"}).working_day);
}

TEST(ServerCommandLine, TlsCertificateAndKeyGoTogether) {
  const server::ServerOptions o = ParseServerOptions(
      {"--db", "sqlite:a.db", "--tls-certificate", "c.pem", "--tls-key", "k.pem"});
  EXPECT_EQ(o.http.tls.certificate, "c.pem");
  EXPECT_EQ(o.http.tls.key, "k.pem");
  // Each half of the pair alone, so the check has to work in both directions.
  for (const Args& args : {Args{"--db", "sqlite:a.db", "--tls-certificate", "c.pem"},
                           Args{"--db", "sqlite:a.db", "--tls-key", "k.pem"}}) {
    try {
      ParseServerOptions(args);
      ADD_FAILURE() << args[2] << " alone accepted";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find("go together"), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(ParseServerOptions({"--db", "sqlite:a.db"}).http.tls.Enabled());
}

}  // namespace

namespace {

// The directory's bind password comes from a file or the configuration file; on the
// command line, where every user of the machine can read it, it is refused.
TEST_F(ConfigFileOnDisk, DirectoryBindPasswordNeverFromTheCommandLine) {
  // A complete search set-up with a bind DN but no password, so each part below differs only in
  // where the password comes from.
  const Args base = {"--db",
                     "sqlite:a.db",
                     "--directory-uri",
                     "ldaps://dir.planta:636",
                     "--directory-search-base",
                     "ou=pessoas,dc=planta",
                     "--directory-bind-dn",
                     "cn=busca,dc=planta"};
  Write("directory-bind-password = segredo-do-arquivo\n");
  Args args = base;
  args.insert(args.end(), {"--config", path_});
  EXPECT_EQ(ParseServerOptions(args).directory.bind_password, "segredo-do-arquivo");

  args = base;
  args.insert(args.end(), {"--directory-bind-password", "segredo"});
  try {
    ParseServerOptions(args);
    ADD_FAILURE() << "a password on the command line was taken";
  } catch (const UsageError& e) {
    // The message may name the option but must not contain its value, since it could end up on a
    // screen or in a log.
    EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos) << "not echoed";
  }

  // The same path now plays the password file. Only its first line counts, and the carriage return
  // before the line break is not part of the password.
  Write("segredo-da-linha\r\nsegunda linha\n");
  args = base;
  args.insert(args.end(), {"--directory-bind-password-file", path_});
  EXPECT_EQ(ParseServerOptions(args).directory.bind_password, "segredo-da-linha");
  // args still names this path, so the next parse reads the emptied file.
  Write("");
  EXPECT_THROW(ParseServerOptions(args), UsageError) << "an empty file";
}

TEST(ServerCommandLine, DirectoryOptionsMustMakeSense) {
  // Adds the required database, so that a refusal can only come from the directory options under
  // test.
  const auto parse = [](Args extra) {
    Args args = {"--db", "sqlite:a.db"};
    args.insert(args.end(), extra.begin(), extra.end());
    return ParseServerOptions(args);
  };
  const server::ServerOptions o =
      parse({"--directory-uri", "ldap://dir.planta", "--directory-user-dn",
             "uid={login},ou=pessoas,dc=planta", "--directory-timeout-ms", "2500"});
  EXPECT_EQ(o.directory.uri, "ldap://dir.planta");
  EXPECT_EQ(o.directory.timeout, std::chrono::milliseconds(2500));
  EXPECT_FALSE(parse({}).directory.enabled());
  // Either a user DN or a search base has to be given, not both: the second case has neither, the
  // fourth has both, and each is told "one of". The last two lack the {login} placeholder that the
  // login is put into.
  const struct {
    Args args;
    const char* fault;
  } cases[] = {
      {{"--directory-uri", "http://dir.planta", "--directory-user-dn", "uid={login}"}, "ldaps://"},
      {{"--directory-uri", "ldaps://dir.planta"}, "one of"},
      {{"--directory-user-dn", "uid={login}"}, "need --directory-uri"},
      {{"--directory-uri", "ldaps://dir.planta", "--directory-user-dn", "uid={login}",
        "--directory-search-base", "dc=planta"},
       "one of"},
      {{"--directory-uri", "ldaps://dir.planta", "--directory-user-dn", "uid=ana"}, "{login}"},
      {{"--directory-uri", "ldaps://dir.planta", "--directory-search-base", "dc=planta",
        "--directory-search-filter", "(uid=ana)"},
       "{login}"},
  };
  for (const auto& c : cases) {
    try {
      parse(c.args);
      ADD_FAILURE() << "accepted: " << c.args[1];
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
  }
}

// Values put into a DN or a search filter stay values, whatever they hold.
TEST(DirectoryNames, EscapedForTheirPlace) {
  // The two columns escape different characters. In a DN, "#" matters only at the start and a
  // blank only at either end: "#1 " has both escaped, while " a#" keeps its "#". In a filter, the
  // backslash, star and brackets become a backslash and two hex digits.
  const struct {
    const char* value;
    const char* dn;
    const char* filter;
  } cases[] = {
      {"ana.silva@planta", "ana.silva@planta", "ana.silva@planta"},
      {"a,b+c=d", "a\\,b\\+c\\=d", "a,b+c=d"},
      {"x\\y", "x\\\\y", "x\\5cy"},
      {"*)(uid=*", "*)(uid\\=*", "\\2a\\29\\28uid=\\2a"},
      {"#1 ", "\\#1\\ ", "#1 "},
      {" a#", "\\ a#", " a#"},
      {"<a>;\"b\"", "\\<a\\>\\;\\\"b\\\"", "<a>;\"b\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server::EscapeDnValue(c.value), c.dn) << c.value;
    EXPECT_EQ(server::EscapeFilterValue(c.value), c.filter) << c.value;
  }
  // The explicit length keeps the zero byte, which the table's C strings would end at.
  EXPECT_EQ(server::EscapeDnValue(std::string("a\0b", 3)), "a\\00b");
  EXPECT_EQ(server::EscapeFilterValue(std::string("a\0b", 3)), "a\\00b");
  // Each placeholder is replaced, not just the first, and a text without one comes back unchanged.
  EXPECT_EQ(server::FillLogin("(|(uid={login})(mail={login}))", "ana"), "(|(uid=ana)(mail=ana))");
  EXPECT_EQ(server::FillLogin("cn=fixo", "ana"), "cn=fixo");
}

}  // namespace

namespace {

// Each fault of the command line is named, and help or version is answered before the
// options are checked together.
TEST_F(ConfigFileOnDisk, CommandLineFaultsAreNamed) {
  // Used by the two cases with --config; in the last one it supplies a password for which no bind
  // DN is given.
  Write("db = sqlite:a.db\ndirectory-bind-password = segredo\n");
  // The memory limit 1048575 is one below the smallest accepted value, which pins the lower bound
  // as inclusive.
  const struct {
    Args args;
    const char* message;
  } cases[] = {
      {{"--config", path_, "--config", path_}, "--config given twice"},
      {{"--db", "sqlite:a.db", "list"}, "unknown option \"list\""},
      {{"--db", "sqlite:a.db", "-x"}, "unknown option \"-x\""},
      {{"--db", "sqlite:a.db", "--threads"}, "--threads needs a value"},
      {{"--db", "sqlite:a.db", "--body-limit", "2048", "--client-memory-limit", "1048575"},
       "--client-memory-limit wants a whole number from 1048576 to 1099511627776, not "
       "\"1048575\""},
      {{"--config", path_, "--directory-uri", "ldaps://dir.planta", "--directory-search-base",
        "dc=planta"},
       "a directory bind password needs --directory-bind-dn"},
  };
  for (const auto& c : cases) {
    try {
      ParseServerOptions(c.args);
      ADD_FAILURE() << "accepted: " << c.args.back();
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.args.back();
    }
  }
  EXPECT_TRUE(ParseServerOptions({"-h"}).help);
  // A key without its certificate and a missing database would both be faults, yet help is
  // answered first.
  EXPECT_TRUE(ParseServerOptions({"--tls-key", "k.pem", "--help"}).help);
}

}  // namespace
