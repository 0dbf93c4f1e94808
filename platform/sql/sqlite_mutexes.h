// SQLite's locks as mutexes that spin a moment before they sleep. SQLite's own sleep at
// once when taken: the locks of its shared-memory index, which every read transaction of
// every connection on a file takes and leaves several times, then put a thread to sleep
// and wake it again for a wait of a few hundred nanoseconds whenever readers on many
// threads meet there.
#pragma once

namespace platform {

// Hands SQLite these mutexes. Only possible before SQLite's first use; returns SQLite's
// result code (SQLITE_MISUSE after it, when SQLite keeps its own).
int UseSpinningSqliteMutexes();

}  // namespace platform
