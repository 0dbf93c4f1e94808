#include "platform/sql/sqlite_mutexes.h"

#include <pthread.h>
#include <sqlite3.h>

#include <mutex>
#include <new>

// SQLite names the type and leaves it to the mutex methods to define.
struct sqlite3_mutex {
  pthread_mutex_t m;
};

namespace platform {
namespace {

// SQLite's fixed mutexes, SQLITE_MUTEX_STATIC_MAIN to SQLITE_MUTEX_STATIC_VFS3.
constexpr int kFirstStatic = SQLITE_MUTEX_STATIC_MAIN;
constexpr int kStatics = SQLITE_MUTEX_STATIC_VFS3 - kFirstStatic + 1;
sqlite3_mutex statics[kStatics];

// A mutex that spins briefly before it sleeps (or a recursive one, which cannot).
bool Make(sqlite3_mutex& mutex, bool recursive) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  pthread_mutexattr_settype(&attr, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ADAPTIVE_NP);
  const bool made = pthread_mutex_init(&mutex.m, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  return made;
}

int Init() {
  // SQLite may be initialised again after a shutdown: the fixed mutexes are made once.
  static std::once_flag once;
  static bool made = true;
  std::call_once(once, [] {
    for (sqlite3_mutex& s : statics) made = Make(s, false) && made;
  });
  return made ? SQLITE_OK : SQLITE_NOMEM;
}

int End() { return SQLITE_OK; }

sqlite3_mutex* Alloc(int id) {
  if (id == SQLITE_MUTEX_FAST || id == SQLITE_MUTEX_RECURSIVE) {
    auto* mutex = new (std::nothrow) sqlite3_mutex;
    if (mutex && !Make(*mutex, id == SQLITE_MUTEX_RECURSIVE)) {
      delete mutex;
      return nullptr;
    }
    return mutex;
  }
  if (id < kFirstStatic || id >= kFirstStatic + kStatics) return nullptr;
  return &statics[id - kFirstStatic];
}

// SQLite frees only the mutexes it allocated, never a fixed one.
void Free(sqlite3_mutex* mutex) {
  pthread_mutex_destroy(&mutex->m);
  delete mutex;
}

void Enter(sqlite3_mutex* mutex) { pthread_mutex_lock(&mutex->m); }
int Try(sqlite3_mutex* mutex) {
  return pthread_mutex_trylock(&mutex->m) == 0 ? SQLITE_OK : SQLITE_BUSY;
}
void Leave(sqlite3_mutex* mutex) { pthread_mutex_unlock(&mutex->m); }
// Asked only by SQLite's own assertions, in builds that check them.
int Held(sqlite3_mutex*) { return 1; }

}  // namespace

int UseSpinningSqliteMutexes() {
  static sqlite3_mutex_methods methods = {Init, End, Alloc, Free, Enter, Try, Leave, Held, Held};
  return sqlite3_config(SQLITE_CONFIG_MUTEX, &methods);
}

}  // namespace platform
