#include "framework/mko/host_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "framework/mko/hostcfg.h"
#include "platform/core/exceptions.h"

namespace {

namespace fs = std::filesystem;
using framework::HostConfig;

// A scratch folder removed at the end, and PLANNER_CONFIG restored.
class HostConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs in parallel, and tests within one run, out of
    // each other's folder.
    dir_ = fs::temp_directory_path() /
           ("planner-hostcfg-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    const char* old = std::getenv("PLANNER_CONFIG");
    // Kept apart from the text so that a variable set to an empty value is restored as empty, not
    // removed.
    had_env_ = old != nullptr;
    // Copied at once, because a later setenv may invalidate the pointer that getenv returned.
    if (had_env_) old_env_ = old;
  }
  void TearDown() override {
    if (had_env_) {
      ::setenv("PLANNER_CONFIG", old_env_.c_str(), 1);
    } else {
      ::unsetenv("PLANNER_CONFIG");
    }
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(p) << text;
    return p.string();
  }

  fs::path dir_;
  bool had_env_ = false;
  std::string old_env_;
};

TEST(HostConfigTest, DefaultsWhenNothingIsConfigured) {
  const HostConfig c = HostConfig::FromText("", "/srv/planner");
  EXPECT_EQ(c.ServerHost(), "127.0.0.1");
  EXPECT_EQ(c.ServerPort(), 8211);
  EXPECT_EQ(c.ConnectTimeoutMs(), 3000);
  EXPECT_EQ(c.CallTimeoutMs(), 30000);
  EXPECT_EQ(c.DatabaseUrl(), "sqlite:/srv/planner/var/planner.db");
  EXPECT_EQ(c.Picture(13), "99.99.99;0;_");
  EXPECT_EQ(c.Picture(12), "");
  EXPECT_EQ(c.DeviationPercent(), 10);
  EXPECT_TRUE(c.LocaleOverrides().empty());
}

TEST(HostConfigTest, ReadsEverySection) {
  const HostConfig c = HostConfig::FromText(
      "; host of the planning service\n"
      "[Server]\n"
      "  HOST = planner.example  \n"
      "port=9000\r\n"
      "connect_timeout_ms=250\n"
      "call_timeout_ms=1000\n"
      "\n"
      "# the database\n"
      "[database]\n"
      "url=postgresql://planner@127.0.0.1/planner\n"
      "[pictures]\n"
      "13=999.999;1;*\n"
      "2=LL-00\n"
      "[planning]\n"
      "deviation_percent=0\n"
      "[locale]\n"
      "decimal_separator=.\n",
      "/ignored");
  EXPECT_EQ(c.ServerHost(), "planner.example");
  EXPECT_EQ(c.ServerPort(), 9000);
  EXPECT_EQ(c.ConnectTimeoutMs(), 250);
  EXPECT_EQ(c.CallTimeoutMs(), 1000);
  EXPECT_EQ(c.DatabaseUrl(), "postgresql://planner@127.0.0.1/planner");
  EXPECT_EQ(c.Picture(13), "999.999;1;*");
  EXPECT_EQ(c.Picture(2), "LL-00");
  EXPECT_EQ(c.DeviationPercent(), 0);
  EXPECT_EQ(c.LocaleOverrides().at("decimal_separator"), ".");
}

// Only the first = separates key from value, so sslmode=require stays part of the URL. With the
// mark left in place the first line would not begin with [ and could not open a section.
TEST(HostConfigTest, ValuesKeepEqualsSignsAndAByteOrderMarkIsSkipped) {
  const HostConfig c = HostConfig::FromText(
      "\xEF\xBB\xBF[database]\nurl=postgresql://planner@db/planner?sslmode=require\n", "/");
  EXPECT_EQ(c.DatabaseUrl(), "postgresql://planner@db/planner?sslmode=require");
}

// Relative paths are joined to the base folder and normalised: /opt/p with ../data/x.db gives
// /opt/data/x.db. Absolute paths and the in-memory name pass through unchanged.
TEST(HostConfigTest, SqliteUrls) {
  const struct {
    std::string url;
    std::string expected;
  } cases[] = {
      {"sqlite:var/planner.db", "sqlite:/opt/p/var/planner.db"},
      {"sqlite:../data/x.db", "sqlite:/opt/data/x.db"},
      {"sqlite:/abs/x.db", "sqlite:/abs/x.db"},
      {"sqlite::memory:", "sqlite::memory:"},
  };
  for (const auto& c : cases) {
    HostConfig config("/opt/p");
    config.Set("database.url", c.url);
    EXPECT_EQ(config.DatabaseUrl(), c.expected) << c.url;
  }
}

// The authority is a file beside the configuration unless given whole; the name to
// check is the host's unless given, and means nothing without an authority.
TEST(HostConfigTest, TlsSettings) {
  const struct {
    std::string authority, server_name;
    std::string file, name;  // expected
  } cases[] = {
      {"", "", "", ""},
      {"tls/ca.pem", "", "/opt/p/tls/ca.pem", ""},
      {"../ca.pem", "planner.example", "/opt/ca.pem", "planner.example"},
      {"/etc/planner/ca.pem", "10.1.2.3", "/etc/planner/ca.pem", "10.1.2.3"},
  };
  for (const auto& c : cases) {
    HostConfig config("/opt/p");
    if (!c.authority.empty()) config.Set("server.tls_authority", c.authority);
    if (!c.server_name.empty()) config.Set("server.tls_server_name", c.server_name);
    EXPECT_EQ(config.TlsAuthorityFile(), c.file) << c.authority;
    EXPECT_EQ(config.TlsServerName(), c.name) << c.authority;
  }
  HostConfig unchecked;
  unchecked.Set("server.tls_server_name", "planner.example");
  try {
    unchecked.TlsServerName();
    ADD_FAILURE() << "a server name without an authority accepted";
  } catch (const platform::Exception& e) {
    EXPECT_NE(e.Message().find("tls_server_name"), std::string::npos) << e.Message();
  }
}

TEST(HostConfigTest, UnusableValuesAreReportedByName) {
  const struct {
    std::string dotted;
    std::string value;
  } cases[] = {
      {"server.port", "abc"},
      {"server.port", "0"},
      {"server.port", "65536"},
      {"server.port", "80x"},
      {"server.port", "-1"},
      {"server.connect_timeout_ms", ""},
      {"server.call_timeout_ms", "1e3"},
      {"server.host", ""},
      {"database.url", ""},
      {"planning.deviation_percent", "-1"},
      {"planning.deviation_percent", "1001"},
      {"planning.deviation_percent", "10%"},
  };
  for (const auto& c : cases) {
    HostConfig config;
    config.Set(c.dotted, c.value);
    const std::string key = c.dotted.substr(c.dotted.find('.') + 1);
    try {
      if (key == "port") config.ServerPort();
      if (key == "connect_timeout_ms") config.ConnectTimeoutMs();
      if (key == "call_timeout_ms") config.CallTimeoutMs();
      if (key == "host") config.ServerHost();
      if (key == "url") config.DatabaseUrl();
      if (key == "deviation_percent") config.DeviationPercent();
      ADD_FAILURE() << c.dotted << "=" << c.value << " accepted";
    } catch (const platform::Exception& e) {
      EXPECT_NE(e.Message().find(key), std::string::npos) << e.Message();
    }
  }
}

// In order: a key before any section, a line without =, an unclosed bracket, an empty section name
// and an empty key.
TEST(HostConfigTest, MalformedTextNamesTheLine) {
  for (const std::string text :
       {"host=1\n", "[server]\nhost\n", "[server\n", "[]\n", "[server]\n=1\n"}) {
    try {
      HostConfig::FromText(text, ".");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const platform::Exception& e) {
      // "linha" is Portuguese for line; the message has to point at the place in the text.
      EXPECT_NE(e.Message().find("linha"), std::string::npos) << e.Message();
    }
  }
}

// Both sides of the dot must be non-empty. The last step shows that the key of a picture is its
// number, so pictures.13 is what Picture(13) reads.
TEST(HostConfigTest, DottedSetRejectsNamesWithoutSectionOrKey) {
  HostConfig config;
  for (const std::string bad : {"port", ".port", "server.", ""}) {
    EXPECT_THROW(config.Set(bad, "1"), platform::Exception) << bad;
  }
  config.Set("pictures.13", "99.99.99;0;_");
  EXPECT_EQ(config.Picture(13), "99.99.99;0;_");
}

// No base folder is passed here: it is taken from the file's own location, so the default database
// follows custom.ini into the scratch folder.
TEST_F(HostConfigFileTest, PlannerConfigNamesTheFileAndItsFolderAnchorsTheDatabase) {
  const std::string path = Write("custom.ini", "[server]\nport=8300\n");
  ::setenv("PLANNER_CONFIG", path.c_str(), 1);
  EXPECT_EQ(HostConfig::DefaultPath(), path);
  const HostConfig c = HostConfig::LoadDefault();
  EXPECT_EQ(c.FilePath(), path);
  EXPECT_EQ(c.ServerPort(), 8300);
  EXPECT_EQ(c.DatabaseUrl(), "sqlite:" + (dir_ / "var/planner.db").string());
}

// A file named explicitly but absent is an error, not a reason to fall back to the defaults.
TEST_F(HostConfigFileTest, NamedFileMustExist) {
  ::setenv("PLANNER_CONFIG", (dir_ / "missing.ini").c_str(), 1);
  EXPECT_THROW(HostConfig::LoadDefault(), platform::Exception);
}

TEST_F(HostConfigFileTest, WithoutPlannerConfigTheFileBesideTheExecutableIsUsed) {
  ::unsetenv("PLANNER_CONFIG");
  // The link in /proc gives the real location of the running binary, which ties this test to
  // Linux. Only the path is compared, so planner.ini need not exist there.
  const fs::path exe_dir = fs::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(HostConfig::DefaultPath(), (exe_dir / "planner.ini").string());
}

TEST_F(HostConfigFileTest, ScreenFunctionsAnswerFromTheCurrentConfiguration) {
  framework::SetCurrentHostConfig(HostConfig::FromFile(
      Write("planner.ini", "[server]\nhost=10.0.0.7\nport=8400\n[pictures]\n13=9.9;0;_\n")));
  EXPECT_EQ(framework::WebURL(), "10.0.0.7");
  EXPECT_EQ(framework::WebPort(), 8400);
  EXPECT_EQ(framework::DBPict(framework::TPictType::ptArvProcesso), "9.9;0;_");
  EXPECT_EQ(framework::DBPict(framework::TPictType{12}), "");
  // The current configuration is changed in place, and the next WebPort call must see it: the
  // screen functions may not cache their answers.
  framework::CurrentHostConfig().Set("server.port", "8500");
  EXPECT_EQ(framework::WebPort(), 8500);
  // The current configuration outlives the test, so the defaults are put back for whatever runs
  // next in this process.
  framework::SetCurrentHostConfig(HostConfig());
}

}  // namespace

namespace {

// Overrides replace single entries of the base settings and leave the others alone. A misspelt key
// and an empty separator both raise.
TEST(HostConfigLocaleTest, OverridesApplyOverTheBaseAndMistakesAreReported) {
  const framework::HostConfig c = framework::HostConfig::FromText(
      "[locale]\ndecimal_separator=.\nshort_date_format=yyyy-mm-dd\ndate_separator=-\n", "/");
  const platform::TFormatSettings fs =
      c.FormatSettings(platform::TFormatSettings::BrazilianPortuguese());
  EXPECT_EQ(fs.DecimalSeparator, ".");
  EXPECT_EQ(fs.ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(fs.DateSeparator, "-");
  EXPECT_EQ(fs.LongTimeFormat, "hh:nn:ss");  // not overridden: the base's
  EXPECT_EQ(platform::FloatToStr(12.5, fs), "12.5");

  for (const std::string bad : {"[locale]\ndecimal_separtor=.\n", "[locale]\ntime_separator=\n"}) {
    // Parsing has to succeed here, since it is outside the expected throw; locale keys are checked
    // only when the settings are built.
    const auto config = framework::HostConfig::FromText(bad, "/");
    EXPECT_THROW(config.FormatSettings(platform::TFormatSettings::BrazilianPortuguese()),
                 platform::Exception)
        << bad;
  }
}

}  // namespace
