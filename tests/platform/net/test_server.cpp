/*
 * Runs a small HTTP server on one background thread and lets a test's handler decide each answer.
 * Accept starts a Session per connection, which reads a request, records it, asks the handler and
 * sends the reply before it reads again. The pending asynchronous operation holds the session's
 * shared pointer, so a session ends when it starts no further operation. Test threads read the
 * recorded requests and the count of closed clients under the mutex, while the socket list is
 * touched only on the server's thread. The free functions build and take apart JSON-RPC texts for
 * the handlers.
 */
#include "tests/platform/net/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <list>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace nettest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

// The io_context comes first so that it is destroyed last, after the acceptor that depends on it.
struct TestServer::State {
  asio::io_context ioc{1};
  tcp::acceptor acceptor{ioc};
  Handler handler;
  std::atomic<int>* connections = nullptr;
  mutable std::mutex mutex;
  std::vector<TestRequest> received;
  int closed_by_client = 0;
  mutable std::condition_variable closed;
  // Weak, so that the list does not keep a finished session's socket open. Expired entries stay
  // until CloseConnections clears the list.
  std::list<std::weak_ptr<tcp::socket>> sockets;
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(TestServer::State* state, tcp::socket socket, int index)
      : state_(state), socket_(std::make_shared<tcp::socket>(std::move(socket))), index_(index) {
    state_->sockets.push_back(socket_);
  }

  void Read() {
    // The request starts empty each time, but buffer_ is kept because it may already hold the
    // first bytes of the next request.
    request_ = {};
    http::async_read(*socket_, buffer_, request_,
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       if (!ec) return self->Handle();
                       // Only a clean close by the client between requests counts. Other errors,
                       // such as those after a close from this side, end the session silently.
                       if (ec == http::error::end_of_stream) self->ClosedByClient();
                     });
  }

 private:
  void ClosedByClient() {
    {
      std::lock_guard lock(state_->mutex);
      ++state_->closed_by_client;
    }
    state_->closed.notify_all();
  }

  void Handle() {
    TestRequest r;
    r.method = std::string(request_.method_string());
    r.target = std::string(request_.target());
    r.content_type = std::string(request_[http::field::content_type]);
    r.body = request_.body();
    r.connection = index_;
    {
      // Recorded before the handler runs, so dropped and stalled requests count too. The lock ends
      // with this block, which lets a handler call Requests() without a deadlock.
      std::lock_guard lock(state_->mutex);
      state_->received.push_back(r);
    }
    const TestReply reply = state_->handler(r);
    switch (reply.kind) {
      case TestReply::Kind::Stall:
        // The pending read keeps the session and its socket alive and notices when the client
        // gives up.
        Read();
        return;  // holds the socket, answers nothing
      case TestReply::Kind::Drop: {
        beast::error_code ignored;
        socket_->shutdown(tcp::socket::shutdown_both, ignored);
        socket_->close(ignored);
        return;
      }
      case TestReply::Kind::Raw:
        Send(reply.body, false);
        return;
      case TestReply::Kind::Answer:
        break;
    }
    http::response<http::string_body> res{static_cast<http::status>(reply.status), 11};
    res.set(http::field::content_type, "application/json");
    res.keep_alive(!reply.close_after);
    res.body() = reply.body;
    // Derives Content-Length from the body, so the body has to be set first.
    res.prepare_payload();
    // Written out as text so that the trailing bytes can go in the same write as the answer.
    std::ostringstream out;
    out << res;
    Send(out.str() + reply.trailing, reply.close_after);
  }

  void Send(std::string bytes, bool close_after) {
    // The write finishes after this function returns; the callback's copy of the pointer keeps the
    // bytes alive until then.
    auto data = std::make_shared<std::string>(std::move(bytes));
    asio::async_write(*socket_, asio::buffer(*data),
                      [self = shared_from_this(), data, close_after](beast::error_code ec, size_t) {
                        if (ec) return;
                        if (close_after) {
                          beast::error_code ignored;
                          self->socket_->shutdown(tcp::socket::shutdown_send, ignored);
                          self->socket_->close(ignored);
                          return;
                        }
                        self->Read();
                      });
  }

  TestServer::State* state_;  // outlives every session: it owns the io_context
  std::shared_ptr<tcp::socket> socket_;
  int index_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
};

// Takes one connection and then arms itself for the next, so an error ends the loop. Indexes start
// at 1.
void Accept(TestServer::State* state) {
  state->acceptor.async_accept([state](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    const int index = ++*state->connections;
    std::make_shared<Session>(state, std::move(socket), index)->Read();
    Accept(state);
  });
}

}  // namespace

// Port 0 picks a free port, read back after the bind. Address reuse must be set before the bind,
// so that a restart can take a port whose old connections still linger. The first accept is queued
// before the thread starts, because run() returns at once when it has no work.
TestServer::TestServer(Handler handler, int port) : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  state_->connections = &connections_;
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port));
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.set_option(asio::socket_base::reuse_address(true));
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
  port_ = state_->acceptor.local_endpoint().port();
  Accept(state_.get());
  thread_ = std::thread([state = state_.get()] { state->ioc.run(); });
}

// The thread is joined before the state goes, since its callbacks use the state through plain
// pointers.
TestServer::~TestServer() {
  state_->ioc.stop();
  thread_.join();
  // Destroying the io_context destroys the sessions still waiting in it.
  state_.reset();
}

int TestServer::Requests() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(state_->received.size());
}

std::vector<TestRequest> TestServer::Received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

int TestServer::ClosedByClient() const {
  std::lock_guard lock(state_->mutex);
  return state_->closed_by_client;
}

// Also returns at once if the count was reached before the call; false means that the time limit
// passed first.
bool TestServer::AwaitClosedByClient(int n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->closed.wait_for(lock, limit, [&] { return state_->closed_by_client >= n; });
}

void TestServer::CloseConnections() {
  std::promise<void> done;
  // Runs on the server's thread, which owns the sockets. The caller waits for it, so the
  // references stay valid, but calling this from a handler would make that thread wait for itself.
  asio::post(state_->ioc, [this, &done] {
    for (auto& weak : state_->sockets) {
      if (auto socket = weak.lock()) {
        beast::error_code ignored;
        socket->shutdown(tcp::socket::shutdown_both, ignored);
        socket->close(ignored);
      }
    }
    state_->sockets.clear();
    done.set_value();
  });
  done.get_future().wait();
}

// Binds without ever listening: connections to the port are refused, and it stays reserved while
// the object lives.
RefusingPort::RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot bind a loopback port");
  }
  port_ = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort() { ::close(fd_); }

// Both arguments are JSON text inserted unquoted: id 7 and result true give "id":7,"result":true.
std::string RpcResult(const std::string& id, const std::string& result) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":)" + result + "}";
}

std::string RpcError(const std::string& id, int code, const std::string& message) {
  nlohmann::json j = {{"jsonrpc", "2.0"},
                      {"id", nlohmann::json::parse(id)},
                      {"error", {{"code", code}, {"message", message}}}};
  return j.dump();
}

// Returns the id as JSON text, so a string keeps its quotes and can go straight into RpcResult. A
// body that does not parse, or has no id, gives "null".
std::string RequestId(const std::string& body) {
  const auto j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("id")) return "null";
  return j["id"].dump();
}

// Unreadable bodies give an empty name, which AnswerAll then treats like any ordinary call.
std::string RequestMethod(const std::string& body) {
  const auto j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("method") || !j["method"].is_string()) return "";
  return j["method"].get<std::string>();
}

TestServer::Handler AnswerAll(const std::string& result) {
  return [result](const TestRequest& r) {
    TestReply reply;
    if (RequestMethod(r.body) == "rpc.ping") {
      reply.body = RpcError(RequestId(r.body), -32601, "Method not found");
    } else {
      reply.body = RpcResult(RequestId(r.body), result);
    }
    return reply;
  };
}

}  // namespace nettest
