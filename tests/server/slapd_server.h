// Test support: a throwaway OpenLDAP server (slapd) on loopback, with a small tree, a
// certificate authority and a server certificate made for it, listening for ldap://
// (StartTLS) and ldaps://. Made in a temporary folder, stopped and removed when it goes.
//
// The tree (suffix dc=planta,dc=test):
//   uid=ana,ou=pessoas    password kAnaPassword, in cn=planejadores
//   uid=chefe,ou=pessoas  password kChefePassword, in cn=administradores
//   uid=leo,ou=pessoas    password kLeoPassword, in no group
//   cn=busca              password kSearchPassword: the service's search account
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace server_test {

class SlapdServer {
 public:
  static constexpr const char* kSuffix = "dc=planta,dc=test";
  static constexpr const char* kPeople = "ou=pessoas,dc=planta,dc=test";
  static constexpr const char* kPlanners = "cn=planejadores,dc=planta,dc=test";
  static constexpr const char* kAdministrators = "cn=administradores,dc=planta,dc=test";
  static constexpr const char* kSearchDn = "cn=busca,dc=planta,dc=test";
  static constexpr const char* kAnaPassword = "senha-da-ana-1";
  static constexpr const char* kChefePassword = "senha-do-chefe-1";
  static constexpr const char* kLeoPassword = "senha-do-leo-1";
  static constexpr const char* kSearchPassword = "senha-da-busca-1";

  // Whether slapd is installed here (else the tests that need it skip).
  static bool Available();
  // Starts it; throws std::runtime_error with slapd's log when it does not come up.
  SlapdServer();
  ~SlapdServer();
  SlapdServer(const SlapdServer&) = delete;
  SlapdServer& operator=(const SlapdServer&) = delete;

  std::string LdapsUri() const;  // ldaps://127.0.0.1:PORT
  std::string LdapUri() const;   // ldap://127.0.0.1:PORT, for StartTLS
  // The authority that signed the server's certificate, and one that did not.
  std::string CaFile() const { return (dir_ / "ca.pem").string(); }
  std::string OtherCaFile() const { return (dir_ / "other-ca.pem").string(); }
  // The user DN template of the tree: uid={login},ou=pessoas,dc=planta,dc=test.
  static std::string UserDnTemplate();
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int ldap_port_ = 0, ldaps_port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on (found free, then closed again).
int FreeLoopbackPort();

}  // namespace server_test
