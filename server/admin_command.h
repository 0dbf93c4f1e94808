// planner-admin: the accounts of a planning database, administered without a client.
//
//   planner-admin --db URL list
//   planner-admin --db URL add LOGIN --name NAME --role ROLE [--teams TEAM,...] [--directory]
//   planner-admin --db URL change LOGIN [--name NAME] [--role ROLE] [--password | --directory]
//   planner-admin --db URL deactivate LOGIN | activate LOGIN
//   planner-admin --db URL teams LOGIN [--add TEAM,...] [--remove TEAM,...]
//   planner-admin --db URL import-absences FILE   (server/absence_import.h)
//
// --directory marks a directory account (server/directory.h), which keeps no password.
// A password (add, change --password) is never an argument: the caller's reader takes it
// from the terminal or standard input. The schema is brought up to date first, as the
// server does at its start.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace server {

// Returns the new password for `login`; throws platform::Exception when none can be had
// (the two typed on a terminal differ, standard input is empty).
using PasswordReader = std::function<std::string(const std::string& login)>;

// Runs the command line after the program name. What it reports goes to `out`, faults to
// `err`. Returns 0 when done, 1 when refused (nothing changed), 2 for a wrong command
// line.
int RunAdmin(const std::vector<std::string>& args, const PasswordReader& read_password,
             std::string& out, std::string& err);

// The text of --help.
const char* AdminUsage();

}  // namespace server
