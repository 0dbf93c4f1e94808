// A loopback HTTP server for the connection tests: answers each request as a handler
// says (a canned answer, a stall, a dropped connection, raw bytes), counts connections
// and requests, and stops by itself when destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

struct TestRequest {
  std::string method;
  std::string target;
  std::string content_type;
  std::string body;
  int connection = 0;  // 1 for the first connection accepted, 2 for the next...
};

struct TestReply {
  enum class Kind {
    Answer,  // status + body (after `delay`)
    Stall,   // read the request, never answer, keep the connection open
    Drop,    // read the request, close without answering
    Raw,     // send `body` as raw bytes, keep the connection open
  };
  Kind kind = Kind::Answer;
  int status = 200;
  std::string body;
  bool close_after = false;  // answer with "Connection: close" and close
  std::string trailing;      // raw bytes sent right after the answer
};

class TestServer {
 public:
  struct State;

  using Handler = std::function<TestReply(const TestRequest&)>;

  // Listens on 127.0.0.1 on `port` (0: a free one) and serves on its own thread.
  explicit TestServer(Handler handler, int port = 0);
  ~TestServer();

  int Port() const { return port_; }
  int Connections() const { return connections_.load(); }
  int Requests() const;
  std::vector<TestRequest> Received() const;

  // Connections the client closed (the server read the end of the stream).
  int ClosedByClient() const;
  // Waits until `n` connections have been closed by the client; false after `limit`.
  bool AwaitClosedByClient(int n, std::chrono::milliseconds limit) const;

  // Closes every open connection from the server side (as an idle time-out or a
  // restart would) and waits until that is done.
  void CloseConnections();

 private:
  std::unique_ptr<State> state_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> connections_{0};
};

// A loopback port that refuses connections and stays so while this lives: bound, never
// listening, so no other process can take it meanwhile (as it could a port just freed).
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A JSON-RPC answer with `result` (JSON text) to request `id`.
std::string RpcResult(const std::string& id, const std::string& result);
// A JSON-RPC error answer.
std::string RpcError(const std::string& id, int code, const std::string& message);
// The "id" member of a JSON-RPC request, as JSON text ("7"), or "null".
std::string RequestId(const std::string& body);
// The "method" member of a JSON-RPC request, or "".
std::string RequestMethod(const std::string& body);

// A handler answering the connection check and every call with `result`.
TestServer::Handler AnswerAll(const std::string& result);

}  // namespace nettest
