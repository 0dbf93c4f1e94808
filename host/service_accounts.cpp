/*
 * Creates accounts and imports absences by running planner-admin as a child process, and signs in
 * with a JSON-RPC call over HTTP. Both admin functions share one helper that feeds the child's
 * standard input, gathers its output and returns its exit status. The password from
 * AddServiceAccount is what SignInToService exchanges for a session token.
 */
#include "host/service_accounts.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/net/http_client.h"
#include "protocol/remote_methods.h"

namespace host {
namespace {

// Turns 16 random bytes into 32 hex digits, high half first: the byte 0xA7 becomes "a7". The
// result holds no spaces or line ends, so it travels as one line of input.
std::string RandomPassword() {
  std::ifstream in("/dev/urandom", std::ios::binary);
  unsigned char bytes[16];
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    throw platform::Exception("Cannot read /dev/urandom for an account's password");
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Runs `argv` with `input` on its standard input; returns its exit status and output.
int RunWithInput(std::vector<std::string> args, const std::string& input, std::string& output) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw platform::Exception(std::strerror(errno));
  if (pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw platform::Exception(std::strerror(errno));
  }
  // These pointers refer to the strings in `args`, which must stay unchanged until execv. The
  // array is built before the fork so that the child allocates no memory.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // dup2 clears close-on-exec on the copies, so only these three descriptors of the pipes
    // survive into the program.
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv fails; the caller then sees 127 as the exit status.
    _exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    throw platform::Exception(std::string("Cannot run ") + args[0] + ": " + std::strerror(errno));
  }
  // The password is one short line: the pipe takes it whole before the child reads.
  [[maybe_unused]] const ssize_t written = write(in[1], input.data(), input.size());
  ::close(in[1]);
  char buf[4096];
  // Reads to the end of the output before waiting: a child blocked on a full pipe would never
  // exit. The end comes only because the parent closed its own copy of the write end.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    output.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gives -1, which callers also take as failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string AddServiceAccount(const std::filesystem::path& admin, const std::string& db_url,
                              const std::string& login, const std::string& role,
                              const std::vector<std::string>& teams) {
  const std::string password = RandomPassword();
  std::vector<std::string> args{admin.string(), "--db", db_url,   "add", login,
                                "--name",       login,  "--role", role};
  if (!teams.empty()) {
    std::string list;
    // Teams A and B become "A,B".
    for (const std::string& t : teams) list += (list.empty() ? "" : ",") + t;
    args.insert(args.end(), {"--teams", list});
  }
  std::string output;
  if (RunWithInput(args, password + "\n", output) != 0) {
    throw platform::Exception("planner-admin refused the account: " + output);
  }
  return password;
}

int ImportServiceAbsences(const std::filesystem::path& admin, const std::string& db_url,
                          const std::filesystem::path& file, std::string& report) {
  std::vector<std::string> args{admin.string(), "--db", db_url, "import-absences", file.string()};
  // With empty input the child finds its standard input at its end at once.
  return RunWithInput(args, "", report);
}

std::string SignInToService(int port, const std::string& tls_authority,
                            const std::string& tls_server_name, const std::string& login,
                            const std::string& password) {
  platform::HttpClientOptions options;
  options.host = "127.0.0.1";
  options.port = port;
  options.tls_authority = tls_authority;
  options.tls_server_name = tls_server_name;
  platform::HttpClient client(options);
  const nlohmann::json request = {
      {"jsonrpc", "2.0"}, {"id", 1}, {"method", "session.signIn"}, {"params", {login, password}}};
  const platform::HttpResponse answer =
      client.Post("/rpc/" + std::string(protocol::kServerName), request.dump());
  // Parsing without exceptions: a body that is not JSON gives a value that is no object, and so
  // ends in the last throw with its first 200 bytes.
  const nlohmann::json r = nlohmann::json::parse(answer.body, nullptr, false);
  if (r.is_object() && r.contains("result") && r["result"].value("status", "") == "ok") {
    return r["result"]["data"].value("token", "");
  }
  if (r.is_object() && r.contains("result")) {
    throw platform::Exception(r["result"].value("message", "the sign-in was refused"));
  }
  throw platform::Exception("the sign-in failed: " + answer.body.substr(0, 200));
}

}  // namespace host
