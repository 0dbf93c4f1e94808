// The mutexes SQLite is handed exclude as SQLite needs: each kind held by one thread is
// refused to another, a recursive one is taken again by its holder, a fixed one is the
// same mutex each time it is asked for.
#include "platform/sql/sqlite_mutexes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/sql/database.h"
#include "tests/support/scratch_database.h"

namespace {

int TryFromAnotherThread(sqlite3_mutex* m) {
  int rc = -1;
  std::thread([&] {
    rc = sqlite3_mutex_try(m);
    if (rc == SQLITE_OK) sqlite3_mutex_leave(m);
  }).join();
  return rc;
}

TEST(SqliteMutexes, EachKindExcludesOtherThreads) {
  // Opening a database hands SQLite the mutexes before its first use.
  testsupport::ScratchDatabase scratch(platform::SqlDialect::SQLite, "mutexes");
  auto db = scratch.Connect();
  EXPECT_NE(platform::UseSpinningSqliteMutexes(), SQLITE_OK) << "SQLite is already in use";
  const struct {
    const char* what;
    int id;
    bool recursive;
  } kinds[] = {
      {"fast", SQLITE_MUTEX_FAST, false},
      {"recursive", SQLITE_MUTEX_RECURSIVE, true},
      {"fixed (the file system's)", SQLITE_MUTEX_STATIC_VFS1, false},
      {"fixed (the last)", SQLITE_MUTEX_STATIC_VFS3, false},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.what);
    sqlite3_mutex* m = sqlite3_mutex_alloc(k.id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TryFromAnotherThread(m), SQLITE_OK);
    sqlite3_mutex_enter(m);
    EXPECT_EQ(TryFromAnotherThread(m), SQLITE_BUSY);
    if (k.recursive) {
      ASSERT_EQ(sqlite3_mutex_try(m), SQLITE_OK);
      sqlite3_mutex_leave(m);
      EXPECT_EQ(TryFromAnotherThread(m), SQLITE_BUSY) << "still held once";
    }
    sqlite3_mutex_leave(m);
    EXPECT_EQ(TryFromAnotherThread(m), SQLITE_OK);
    if (k.id >= SQLITE_MUTEX_STATIC_MAIN) {
      EXPECT_EQ(sqlite3_mutex_alloc(k.id), m);
    } else {
      sqlite3_mutex_free(m);
    }
  }
}

TEST(SqliteMutexes, CountersUnderManyThreadsLoseNothing) {
  testsupport::ScratchDatabase scratch(platform::SqlDialect::SQLite, "mutexes");
  auto db = scratch.Connect();
  sqlite3_mutex* m = sqlite3_mutex_alloc(SQLITE_MUTEX_FAST);
  ASSERT_NE(m, nullptr);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100000; ++i) {
        sqlite3_mutex_enter(m);
        counter = counter + 1;
        sqlite3_mutex_leave(m);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  sqlite3_mutex_free(m);
  EXPECT_EQ(counter, 800000);
}

}  // namespace
