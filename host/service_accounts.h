// Accounts and sign-in for the scripted host: an account made on the service's database
// by planner-admin, with a random password that only this process knows (given on the
// program's standard input, never on a command line or in a file), and the sign-in
// that exchanges it for the session every later call carries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

// Runs `admin` (planner-admin) to add `login` with `role` and `teams` on `db_url` and
// returns the new account's password. Throws platform::Exception with what planner-admin
// said when it refuses.
std::string AddServiceAccount(const std::filesystem::path& admin, const std::string& db_url,
                              const std::string& login, const std::string& role,
                              const std::vector<std::string>& teams);

// Runs `admin` (planner-admin) to import the absences file at `file` into `db_url`.
// Returns its exit status (0 written, 1 refused: nothing written) and sets `report` to
// what it said.
int ImportServiceAbsences(const std::filesystem::path& admin, const std::string& db_url,
                          const std::filesystem::path& file, std::string& report);

// Signs `login` in at the service on 127.0.0.1:`port` (over TLS when `tls_authority`
// names the authority to trust, the certificate naming `tls_server_name` or, when empty,
// 127.0.0.1) and returns the session token. Throws platform::Exception with the
// service's message when it refuses.
std::string SignInToService(int port, const std::string& tls_authority,
                            const std::string& tls_server_name, const std::string& login,
                            const std::string& password);

}  // namespace host
