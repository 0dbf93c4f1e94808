/*
 * Runs a real slapd as a child process for the tests that need a directory to talk to.
 * Construction goes in a fixed order: a private folder, certificates made with openssl, the
 * configuration and the tree as files, an offline load with slapadd, and then slapd itself on two
 * loopback ports. The constructor returns only once both ports accept connections, and throws
 * otherwise. The folder holds everything the server uses, so stopping the child and deleting the
 * folder undoes it all.
 */
#include "tests/server/slapd_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/sleeping_threads.h"

extern char** environ;

namespace server_test {
namespace {

constexpr const char* kSlapd = "/usr/sbin/slapd";
constexpr const char* kSlapadd = "/usr/sbin/slapadd";

// Starts `argv` with its output to `log`; the child's pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  // The pointers lead into argv's own strings, which must outlive the spawn call. The closing null
  // marks the end of the list.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Appending lets several commands share one log. Standard error is duplicated from descriptor 1
  // afterwards, so this order is what sends both streams to the file.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // The error comes back as the return value, not in errno. A bare name such as "openssl" is
  // looked up in PATH, while a name with a slash is used as it stands.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

// A file that cannot be opened gives an empty string, so an error message can still be built from
// it.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `argv` to its end; throws with its output when it fails.
void Run(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  const pid_t pid = Spawn(argv, log);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A command ended by a signal counts as failed too, not only one with a nonzero exit status.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " failed:\n" + ReadAll(log));
  }
}

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Tells only that something accepts TCP on the port. No TLS or LDAP is exchanged.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// The blank line at the end closes the LDIF entry. Without it the next entry appended would run
// into this one.
std::string Person(const std::string& uid, const std::string& name, const std::string& password) {
  return "dn: uid=" + uid + "," + SlapdServer::kPeople +
         "\nobjectClass: inetOrgPerson\nuid: " + uid + "\ncn: " + name + "\nsn: " + name +
         "\nuserPassword: " + password + "\n\n";
}

}  // namespace

// Binding to port 0 makes the kernel choose a port, and getsockname reads the choice back. The
// port is free again on return, so the caller has to cope with losing it.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    close(fd);
    throw std::runtime_error("no free port on loopback");
  }
  close(fd);
  return ntohs(a.sin_port);
}

bool SlapdServer::Available() { return access(kSlapd, X_OK) == 0 && access(kSlapadd, X_OK) == 0; }

std::string SlapdServer::UserDnTemplate() { return std::string("uid={login},") + kPeople; }
std::string SlapdServer::LdapsUri() const {
  return "ldaps://127.0.0.1:" + std::to_string(ldaps_port_);
}
std::string SlapdServer::LdapUri() const {
  return "ldap://127.0.0.1:" + std::to_string(ldap_port_);
}

SlapdServer::SlapdServer() {
  static std::atomic<int> counter{0};
  // The process id and a counter keep apart test processes running at the same time and several
  // servers within one process. Leftovers under the same name are deleted first.
  dir_ = std::filesystem::temp_directory_path() /
         ("planner-slapd-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_ / "db");
  const std::filesystem::path log = dir_ / "setup.log";
  const auto d = [this](const char* name) { return (dir_ / name).string(); };
  // The authority, the server's certificate for 127.0.0.1 only (a client that asks for
  // another name must refuse it), and an authority that signed nothing here.
  for (const char* ca : {"ca", "other-ca"}) {
    Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", d(ca) + ".key", "-out", d(ca) + ".pem", "-days", "2", "-subj",
         std::string("/CN=Autoridade de teste ") + ca},
        log);
  }
  // Clients compare an IP address with the certificate's subjectAltName, so the address must be
  // there and not just in the CN. It is supplied at signing because the request does not carry it.
  Write(dir_ / "ext.cnf", "subjectAltName=IP:127.0.0.1\n");
  Run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", d("server.key"), "-out", d("server.csr"), "-subj", "/CN=127.0.0.1"},
      log);
  Run({"openssl", "x509", "-req", "-in", d("server.csr"), "-CA", d("ca.pem"), "-CAkey", d("ca.key"),
       "-CAcreateserial", "-out", d("server.pem"), "-days", "2", "-extfile", d("ext.cnf")},
      log);
  // The first matching access rule wins, so the one for userPassword must precede the general one.
  // It lets a password be used to bind but never read.
  Write(dir_ / "slapd.conf",
        "include /etc/ldap/schema/core.schema\n"
        "include /etc/ldap/schema/cosine.schema\n"
        "include /etc/ldap/schema/inetorgperson.schema\n"
        "modulepath /usr/lib/ldap\n"
        "moduleload back_mdb\n"
        "pidfile " +
            d("slapd.pid") + "\n" + "TLSCACertificateFile " + d("ca.pem") + "\n" +
            "TLSCertificateFile " + d("server.pem") + "\n" + "TLSCertificateKeyFile " +
            d("server.key") + "\n" +
            "database mdb\nmaxsize 10485760\n"
            "suffix \"" +
            kSuffix + "\"\n" + "directory " + d("db") + "\n" +
            "access to attrs=userPassword by anonymous auth by * none\n"
            "access to * by * read\n");
  // Parents come before the entries below them, as the load needs them in that order.
  Write(dir_ / "tree.ldif",
        std::string("dn: ") + kSuffix +
            "\nobjectClass: dcObject\nobjectClass: organization\no: Planta\ndc: planta\n\n" +
            "dn: " + kPeople + "\nobjectClass: organizationalUnit\nou: pessoas\n\n" +
            Person("ana", "Ana", kAnaPassword) + Person("chefe", "Chefe", kChefePassword) +
            Person("leo", "Leo", kLeoPassword) + "dn: " + kSearchDn +
            "\nobjectClass: organizationalRole\nobjectClass: simpleSecurityObject\ncn: busca\n"
            "userPassword: " +
            kSearchPassword + "\n\n" + "dn: " + kPlanners +
            "\nobjectClass: groupOfNames\ncn: planejadores\nmember: uid=ana," + kPeople + "\n\n" +
            "dn: " + kAdministrators +
            "\nobjectClass: groupOfNames\ncn: administradores\nmember: uid=chefe," + kPeople +
            "\n\n");
  // slapadd writes straight into the database folder, so it must finish before slapd opens it.
  Run({kSlapadd, "-f", d("slapd.conf"), "-l", d("tree.ldif")}, log);
  // A port found free may be taken before slapd binds it: a few tries.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    ldap_port_ = FreeLoopbackPort();
    ldaps_port_ = FreeLoopbackPort();
    // The first port is released before the second is sought, so both can be the same. That uses
    // up one attempt.
    if (ldaps_port_ == ldap_port_) continue;
    const std::string urls = LdapUri() + "/ " + LdapsUri() + "/";
    // -d 0: in the foreground, so this process owns it and reaps it.
    const pid_t pid =
        Spawn({kSlapd, "-f", d("slapd.conf"), "-h", urls, "-d", "0"}, dir_ / "slapd.log");
    int status = 0;
    const bool up = testsupport::AwaitTrue(
        [&] {
          if (waitpid(pid, &status, WNOHANG) == pid) return true;  // it ended
          return Accepts(ldaps_port_) && Accepts(ldap_port_);
        },
        std::chrono::seconds(30));
    // The wait also ends when the child has exited. A result of 0 here means it is still running;
    // a child already reaped gives -1, and the loop tries again with new ports.
    if (up && waitpid(pid, &status, WNOHANG) == 0) {
      pid_ = pid;
    } else if (!up) {
      // Neither ready nor ended within 30 seconds: it is killed and reaped so that it does not
      // hold the database during the next attempt.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  if (pid_ < 0) {
    // The log is read before its folder is deleted. The destructor does not run when a constructor
    // throws, so the folder is removed here.
    const std::string why = ReadAll(dir_ / "slapd.log");
    std::filesystem::remove_all(dir_);
    throw std::runtime_error("slapd did not start:\n" + why);
  }
}

SlapdServer::~SlapdServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting lets slapd finish closing its database before the folder is deleted.
    waitpid(pid_, &status, 0);
  }
  std::error_code ignored;
  // The overload with an error code is used because an exception leaving a destructor would end
  // the test program.
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace server_test
