// planner-script as a user of it sees it: exit status, the line it names, what it says
// it found, and what it leaves behind. Each case is a small scenario file run by the
// real program against a real planner-server.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "host/temp_dir.h"

namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

class PlannerScript : public ::testing::Test {
 protected:
  // Runs the scenario `text` with TMPDIR pointing at a private folder, so what the
  // program leaves there can be checked afterwards.
  Outcome Run(const std::string& text, const std::string& config = "") {
    const std::filesystem::path file = dir_.Path() / "case.scn";
    std::ofstream(file) << text;
    return RunArgs("'" + file.string() + "'", config);
  }

  // Runs planner-script with the command line `args` (quoted as the shell wants).
  Outcome RunArgs(const std::string& args, const std::string& config = "") {
    std::filesystem::create_directories(tmp_);
    const std::string command = "env PLANNER_CONFIG='" + config +
                                "' PLANNER_SERVER= PLANNER_PACKAGE_PATH= TMPDIR='" + tmp_.string() +
                                "' '" + PLANNER_SCRIPT_EXE + "' " + args + " 2>&1";
    Outcome out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.output.append(buf, n);
    const int raw = pclose(pipe);
    out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
  }

  // Processes whose command line mentions the private temporary folder: a server the
  // program started and did not stop would be one.
  int ProcessesUsingTmp() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string cmdline;
      try {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        cmdline.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      } catch (const std::ios_base::failure&) {
        continue;  // the process ended while it was read: it uses nothing any more
      }
      if (cmdline.find(tmp_.string()) != std::string::npos) ++count;
    }
    return count;
  }

  bool TmpIsEmpty() const { return std::filesystem::is_empty(tmp_); }

  host::TempDir dir_{"planner-script-test-"};
  std::filesystem::path tmp_ = dir_.Path() / "tmp";
};

// A wrong expectation, of every kind the runner checks, fails the run at its line
// (FILE:N:, named once) and says what was there instead.
TEST_F(PlannerScript, AWrongExpectationFailsAndNamesItsLine) {
  struct Case {
    const char* name;
    const char* text;
    int line;
    const char* found;  // part of the report
  };
  const Case cases[] = {
      {"control property", "service today=2024-03-15\nopen\n\nexpect speAno.Value = 2009\n", 4,
       "found: \"2024\""},
      {"text of an edit", "service today=2024-03-15\nopen\nexpect edtCdEquip.Text = \"x\"\n", 3,
       "found: \"\""},
      {"menu check", "service today=2024-03-15\nopen\nexpect mnuPlanEquip.Checked = true\n", 3,
       "found: \"false\""},
      {"dataset state", "service today=2024-03-15\nopen\nexpect cdsPlanOper.State = browse\n", 3,
       "found: \"inactive\""},
      {"query state", "service today=2024-03-15\nopen\nexpect qryProcesso.State = browse\n", 3,
       "found: \"inactive\""},
      {"page", "service today=2024-03-15\nopen\nexpect page = tshPadrao\n", 3,
       "found: \"tshPlanOper\""},
      {"global after load", "# start values\nload\nexpect global boIdCriado = true\n", 3,
       "found: \"false\""},
      {"number global", "load\nexpect global inPercent = 1\n", 2, "found: \"0\""},
      {"screen global", "load\nexpect global frmPlanejEquip = set\n", 2, "found: \"null\""},
      {"cursor", "load\nexpect cursor = -11\n", 2, "found: \"0\""},
      {"wait animation", "load\nexpect wait = shown\n", 2, "found: \"hidden\""},
      {"calls", "service today=2024-03-15\nopen\nexpect calls GetPlanOper\n", 3,
       "found: GetDataAtual"},
      {"message", "load\nexpect message \"Processo\"\n", 2, "found: no message"},
      {"error", "load\nexpect error \"falhou\"\n", 2, "found: no error"},
      {"error text", "service today=2024-03-15\nservice stop\nopen\nexpect error \"falhou\"\n", 4,
       "Não foi possível conectar"},
      {"database", "service today=2024-03-15\nexpect db \"SELECT COUNT(*) FROM EQUIPETRAB\" = 1\n",
       2, "found: \"0\""},
      {"database row", "service\nexpect db \"SELECT NMEQUIPETRAB FROM EQUIPETRAB\" = x\n", 2,
       "found: no row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = Run(c.text);
    EXPECT_EQ(out.status, 1) << out.output;
    EXPECT_NE(out.output.find("case.scn:" + std::to_string(c.line) + ": expectation failed"),
              std::string::npos)
        << out.output;
    EXPECT_EQ(out.output.find("line " + std::to_string(c.line)), std::string::npos)
        << "the line is named once: " << out.output;
    EXPECT_NE(out.output.find(c.found), std::string::npos) << out.output;
  }
}

// A line that cannot be carried out is a failure at that line too, never a silent
// pass: names the screen does not have, commands without what they need, bad files.
TEST_F(PlannerScript, ALineThatCannotRunFailsAndNamesIt) {
  struct Case {
    const char* name;
    const char* text;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"unknown component", "service today=2024-03-15\nopen\nexpect cdsNada.State = inactive\n", 3,
       "no component cdsNada"},
      {"unknown field", "service today=2024-03-15\nopen\nexpect cdsPlanOper.NADA = x\n", 3,
       "no field NADA"},
      {"unknown property", "service today=2024-03-15\nopen\nexpect speAno.Colour = red\n", 3,
       "unknown property Colour"},
      {"property of another kind", "service today=2024-03-15\nopen\nexpect speAno.Checked = true\n",
       3, "speAno has no property Checked"},
      {"unknown global", "load\nexpect global boNada = true\n", 2, "unknown global boNada"},
      {"globals before load", "expect global boIdCriado = false\n", 1, "not loaded"},
      {"screen not open", "service today=2024-03-15\nfocus edtCdEquip\n", 2, "not open"},
      {"control of another kind", "service today=2024-03-15\nopen\npick speAno \"2009\"\n", 3,
       "not a combo box"},
      {"item not in the list", "service today=2024-03-15\nopen\npick cbbMes \"Marco\"\n", 3,
       "no item \"Marco\""},
      {"unknown key", "service today=2024-03-15\nopen\nfocus edtCdEquip\nkey Ctrl+F9\n", 4,
       "Unknown key"},
      {"sql without a service", "sql \"DELETE FROM EQUIPETRAB\"\n", 1, "no service database"},
      {"bad sql", "service today=2024-03-15\nsql \"INSERT INTO NADA VALUES (1)\"\n", 2, "NADA"},
      {"stop without a service", "service stop\n", 1, "no service yet"},
      {"bad date", "service today=15/03/2024\n", 1, "YYYY-MM-DD"},
      {"bad answer", "answer confirm talvez\n", 1, "yes or no"},
      {"close of something else", "service today=2024-03-15\nopen\nclose janela\n", 3,
       "close takes screen or host"},
      {"close without a screen", "service today=2024-03-15\nclose screen\n", 2, "not open"},
      {"bad locale setting", "config locale.decimal_point=,\n", 1, "locale.decimal_point"},
      {"misspelt command", "load\n\nopne\n", 3, "unknown command"},
      {"malformed text", "load\ntype \"open\n", 2, "unterminated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = Run(c.text);
    EXPECT_EQ(out.status, 1) << out.output;
    EXPECT_NE(out.output.find("case.scn:" + std::to_string(c.line) + ":"), std::string::npos)
        << out.output;
    EXPECT_EQ(out.output.find("line " + std::to_string(c.line)), std::string::npos)
        << "the line is named once: " << out.output;
    EXPECT_NE(out.output.find(c.says), std::string::npos) << out.output;
  }
}

// The service commands over one database: set-up rows stay across a stop and a start
// on the same port, the screen's connection follows the service, and answers queued
// for dialogs that never come are no failure.
TEST_F(PlannerScript, ServiceStopStartKeepsItsDatabase) {
  const Outcome out = Run(
      "service today=2024-03-15\n"
      "sql \"INSERT INTO EQUIPETRAB (CDEQUIPETRAB, NMEQUIPETRAB) VALUES ('E1', 'Equipe 1')\"\n"
      "expect db \"SELECT NMEQUIPETRAB FROM EQUIPETRAB WHERE CDEQUIPETRAB = 'E1'\" = \"Equipe 1\"\n"
      "service stop\n"
      "service start\n"
      "expect db \"SELECT COUNT(*) FROM EQUIPETRAB\" = 1\n"
      "expect calls none\n"
      "answer confirm yes\n"
      "answer search 2\n"
      "open\n"
      "expect netPlanejEquip.Connected = true\n"
      "config pictures.13=\"99.99;0;_\"\n");
  EXPECT_EQ(out.status, 0) << out.output;
}

// After a failure the program still stops the server it started and removes its
// temporary files; so it does after a pass.
TEST_F(PlannerScript, LeavesNoServerAndNoFilesBehind) {
  for (const char* text : {"service today=2024-03-15\nopen\nexpect cursor = 5\nload\n",
                           "service today=2024-03-15\nservice stop\nservice start\nopen\n"}) {
    SCOPED_TRACE(text);
    const Outcome out = Run(text);
    EXPECT_NE(out.status, -1) << out.output;
    EXPECT_EQ(ProcessesUsingTmp(), 0);
    EXPECT_TRUE(TmpIsEmpty());
  }
}

// The host configuration file is read at start; `config` lines change it afterwards.
TEST_F(PlannerScript, ReadsTheHostConfiguration) {
  const std::filesystem::path ini = dir_.Path() / "planner.ini";
  std::ofstream(ini) << "[pictures]\n13=9.9.9;0;_\n";
  const Outcome configured = Run(
      "service today=2024-03-15\nopen\nexpect cdsPlanOper.CDARVPROCESS.EditMask = \"9.9.9;0;_\"\n",
      ini.string());
  EXPECT_EQ(configured.status, 0) << configured.output;

  const Outcome changed =
      Run("config pictures.13=\"99.9;0;_\"\nservice today=2024-03-15\nopen\n"
          "expect cdsPlanOper.CDARVPROCESS.EditMask = \"99.9;0;_\"\n",
          ini.string());
  EXPECT_EQ(changed.status, 0) << changed.output;

  const Outcome missing = Run("load\n", (dir_.Path() / "none.ini").string());
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_NE(missing.output.find("none.ini"), std::string::npos) << missing.output;
}

// What is no scenario is refused with exit status 2 and a message naming the problem,
// before anything starts; an option is never taken for a file name. Only --help is 0.
TEST_F(PlannerScript, RefusesWhatIsNoScenario) {
  const std::filesystem::path d = dir_.Path();
  std::ofstream(d / "empty.scn").close();
  std::ofstream(d / "comments.scn") << "# nothing to run\n\n   \n";
  std::ofstream(d / "-dash.scn").close();
  const auto q = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"", 2, "no scenario file given"},
      {q(d), 2, "is a folder, not a scenario file"},
      {q(d / "empty.scn"), 2, "empty.scn is empty"},
      {q(d / "comments.scn"), 2, "holds no commands"},
      {q(d / "missing.scn"), 2, "cannot read"},
      {q(d / "empty.scn" / "x.scn"), 2, "cannot read"},
      {"--verbose " + q(d / "comments.scn"), 2, "unknown option --verbose"},
      {"-x", 2, "unknown option -x"},
      {q(d / "empty.scn") + " " + q(d / "comments.scn"), 2, "one scenario file at a time"},
      {"-- " + q(d / "-dash.scn"), 2, "-dash.scn is empty"},
      {"--help", 0, "usage: planner-script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome out = RunArgs(c.args);
    EXPECT_EQ(out.status, c.status) << out.output;
    EXPECT_NE(out.output.find(c.says), std::string::npos) << out.output;
  }
}

// --help and --version are answered wherever they stand before "--", and only there.
TEST_F(PlannerScript, AnswersHelpAndVersionBeforeTheFile) {
  const struct {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"--version", 0, "planner-script "},
      {"no-such.scn -h", 0, "usage: planner-script"},
      {"-- --version", 2, "cannot read --version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome out = RunArgs(c.args);
    EXPECT_EQ(out.status, c.status) << out.output;
    EXPECT_NE(out.output.find(c.says), std::string::npos) << out.output;
  }
}

// A failing scenario that relies on the host configuration, run where none is found,
// says in one line what to set; one that starts its own service does not.
TEST_F(PlannerScript, SaysWhatToSetWhenNoConfigurationWasRead) {
  const std::string hint = "set PLANNER_CONFIG=";
  const Outcome relies = Run("load\nexpect cursor = 5\n");
  EXPECT_EQ(relies.status, 1) << relies.output;
  EXPECT_NE(relies.output.find(hint), std::string::npos) << relies.output;

  const Outcome own_service = Run("service today=2024-03-15\nexpect cursor = 5\n");
  EXPECT_EQ(own_service.status, 1) << own_service.output;
  EXPECT_EQ(own_service.output.find(hint), std::string::npos) << own_service.output;
}

}  // namespace
