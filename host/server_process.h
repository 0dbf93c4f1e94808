// ServerProcess: a planner-server run as a child process on a loopback port, for the
// scripted host. The first start takes a free port below the kernel's ephemeral range,
// where no other program's bind to port 0 can land while the server is stopped; later
// starts use that port again, so a connection set up for the first server finds the
// next one, and wait for it while another program briefly holds it. Between a stop and
// the next start this process holds the port too (bound with SO_REUSEADDR, never
// listening: connections are refused and no other program can take it); the next
// server binds beside the hold, which is let go once that server listens.
//
// The child is stopped by its PID only: SIGTERM, then SIGKILL when it does not stop in
// time. It also gets SIGTERM from the kernel if this process dies first, so a crashed
// or killed runner leaves no server behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

struct ServerSettings {
  std::filesystem::path executable;  // planner-server
  std::string db_url;                // --db
  std::optional<std::string> today;  // --today YYYY-MM-DD; else the server's local date
  // Folder for the port file and the server's log (server.log, appended over restarts).
  std::filesystem::path work_dir;
  // With both: served over TLS (--tls-certificate, --tls-key).
  std::filesystem::path tls_certificate;
  std::filesystem::path tls_key;
  // How long a start may take before it counts as failed.
  std::chrono::milliseconds start_timeout{30'000};
};

class ServerProcess {
 public:
  explicit ServerProcess(ServerSettings settings);
  // Stops the server when it runs.
  ~ServerProcess();
  using Clock = std::chrono::steady_clock;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the server and returns once it listens. Throws platform::Exception, with
  // the end of the server's log, when it cannot be started, exits or does not listen
  // within the time-out (the child is then stopped). Precondition: not running.
  void Start();

  // Stops the server and waits for it; afterwards its port refuses connections.
  // Nothing when it does not run. Never throws.
  void Stop() noexcept;

  bool Running() const { return pid_ > 0; }
  // The port of the last start; 0 before the first.
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  const ServerSettings& Settings() const { return settings_; }
  std::filesystem::path LogPath() const { return settings_.work_dir / "server.log"; }

  // What the server wrote to its log since its last start, for error messages: whole up
  // to `max_bytes`, else its first line (a refused command line says why there, before
  // the usage) and its last bytes.
  std::string LogTail(size_t max_bytes = 2000) const;

 private:
  enum class Outcome { kListening, kPortTaken };
  pid_t Spawn(const std::filesystem::path& port_file);
  // Spawns the server on port_ and waits until it listens (kListening, port_ set to its
  // port) or exits because the port is taken; throws for any other end.
  Outcome SpawnAndWait(const std::filesystem::path& port_file, Clock::time_point deadline);
  std::optional<int> ReadPortFile(const std::filesystem::path& port_file) const;
  void HoldPort() noexcept;
  void ReleasePort() noexcept;

  ServerSettings settings_;
  pid_t pid_ = -1;
  int port_ = 0;
  int port_hold_ = -1;    // the socket holding port_ while no server listens on it
  size_t log_start_ = 0;  // where the last start's output begins in the log
};

}  // namespace host
