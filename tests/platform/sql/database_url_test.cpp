#include "platform/sql/database_url.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

namespace platform {
namespace {

TEST(ParseDatabaseUrl, SqliteForms) {
  struct {
    const char* url;
    const char* path;
  } cases[] = {
      {"sqlite:var/planner.db", "var/planner.db"},
      {"sqlite:///tmp/x.db", "/tmp/x.db"},
      {"sqlite:/tmp/with space.db", "/tmp/with space.db"},
  };
  for (const auto& c : cases) {
    DatabaseTarget t = ParseDatabaseUrl(c.url);
    EXPECT_EQ(t.dialect, SqlDialect::SQLite);
    EXPECT_EQ(t.sqlite_path, c.path);
    EXPECT_EQ(t.safe_url, c.url);
  }
}

TEST(ParseDatabaseUrl, PostgresFormsQuoteValuesAndHidePassword) {
  struct {
    const char* url;
    const char* conninfo;
    const char* safe;
  } cases[] = {
      {"postgresql://planner@db.local/planning", "host='db.local' dbname='planning' user='planner'",
       "postgresql://planner@db.local/planning"},
      {"postgresql://u:s3cr%27t@127.0.0.1:5433/db",
       "host='127.0.0.1' port='5433' dbname='db' user='u' password='s3cr\\'t'",
       "postgresql://u:***@127.0.0.1:5433/db"},
      {"postgres://u@[::1]:5432/db?sslmode=disable&connect_timeout=3",
       "host='::1' port='5432' dbname='db' user='u' sslmode='disable' connect_timeout='3'",
       "postgres://u@[::1]:5432/db?sslmode=disable&connect_timeout=3"},
      {"postgresql://u@%2Ftmp%2Fsock/db", "host='/tmp/sock' dbname='db' user='u'",
       "postgresql://u@%2Ftmp%2Fsock/db"},
      // A blank or quote in a value stays data, not another keyword.
      {"postgresql://u@h/db%20x%27%20user=root", "host='h' dbname='db x\\' user=root' user='u'",
       "postgresql://u@h/db%20x%27%20user=root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    DatabaseTarget t = ParseDatabaseUrl(c.url);
    EXPECT_EQ(t.dialect, SqlDialect::PostgreSQL);
    EXPECT_EQ(t.conninfo, c.conninfo);
    EXPECT_EQ(t.safe_url, c.safe);
    EXPECT_EQ(t.safe_url.find("s3cr"), std::string::npos);
  }
}

TEST(ParseDatabaseUrl, RejectsMalformedWithoutShowingPassword) {
  const char* bad[] = {
      "mysql://u@h/db",
      "planner.db",
      "sqlite:",
      "postgresql://u:pw@h:99999/db",
      "postgresql://u:pw@h:54x/db",
      "postgresql://u:pw@h/db?sslmode",
      "postgresql://u:pw@h/db?Bad-Key=1",
      "postgresql://u:pw@h/db?password=pw",
      "postgresql://u:pw@[::1/db",
      "postgresql://u:p%zzw@h/db",
  };
  for (const char* url : bad) {
    SCOPED_TRACE(url);
    try {
      ParseDatabaseUrl(url);
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()).find(":pw@"), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("p%zzw"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace platform
