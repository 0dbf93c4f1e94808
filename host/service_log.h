// The hosts' log on standard error: one line per connection to a service, with the
// service's address and how it named itself (version, protocol), and one per database
// failure shown to the planner in Portuguese, with the database's own words.
#pragma once

namespace host {

// From now on, every connection a screen makes to a service writes
// "PROGRAM: serviço em HOST:PORT: planner-server/VERSION protocol/N" to standard error.
void LogServiceConnections(const char* program);

// From now on, every database failure the planner reads in Portuguese writes
// "PROGRAM: falha do banco de dados: WHICH: THE DATABASE'S WORDS" to standard error.
void LogDatabaseFailures(const char* program);

}  // namespace host
