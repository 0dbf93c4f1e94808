// The order of names in the lists the service sends (operators by name): Brazilian
// Portuguese, as a planner reads a list ("Débora" before "Diego", "Álvaro" before
// "Ana"), the same on every back end because the service sorts, not the database.
#pragma once

#include <string>
#include <string_view>

namespace server {

// The key of `name` (UTF-8; bytes that are not UTF-8 read as U+FFFD) in the Portuguese
// (Brazil) collation: comparing two keys as byte strings orders their names as
// Portuguese does; letters first, then accents, then case decide. Names that differ
// only in their form (composed or decomposed accents) get the same key. Thread-safe.
std::string NameKey(std::string_view name);

}  // namespace server
