// A relay on loopback between planner-server and PostgreSQL that loses a COMMIT on its
// way: the first COMMIT sent once it is armed is either never passed on (the database
// rolls back), or passed on and its answer kept back, and then the client's connection
// is closed. It can also stop taking connections at that moment, so that nobody can ask
// the database what became of the transaction.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server_test {

class CommitCutter {
 public:
  enum class Cut {
    BeforeTheDatabase,             // the COMMIT never reaches the database
    AfterTheDatabase,              // the database commits; its answer is lost
    AfterTheDatabaseAndNoneAfter,  // the same, and no new connection is taken
  };

  // Relays to 127.0.0.1:`target_port` from a free loopback port.
  CommitCutter(uint16_t target_port, Cut cut);
  ~CommitCutter();
  CommitCutter(const CommitCutter&) = delete;
  CommitCutter& operator=(const CommitCutter&) = delete;

  uint16_t port() const { return port_; }
  // `url` (a PostgreSQL URL to 127.0.0.1:target_port) through the relay.
  std::string Through(const std::string& url) const;
  // From now on the first COMMIT is cut.
  void Arm() { armed_ = true; }
  bool HasCut() const { return cut_done_; }

 private:
  void AcceptLoop();
  void Relay(int client);

  uint16_t target_port_;
  Cut cut_;
  std::atomic<int> listener_{-1};
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false}, armed_{false}, cut_done_{false}, accepting_{true};
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace server_test
