#include "server/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/exceptions.h"

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string Millis(std::chrono::steady_clock::duration d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2fms", std::chrono::duration<double, std::milli>(d).count());
  return buf;
}

}  // namespace

class Session;

class HttpServer::Impl {
 public:
  Impl(const RpcHandler& handler, CallLog& log, HttpServerOptions options)
      : handler_(handler),
        log_(log),
        options_(std::move(options)),
        contexts_(MakeContexts(options_.threads)),
        workers_(static_cast<size_t>(options_.workers > 0 ? options_.workers
                                                          : 4 * std::max(1, options_.threads))),
        acceptor_(*contexts_.front()),
        signals_(*contexts_.front()),
        watchdog_(*contexts_.front()) {
    for (auto& c : contexts_) guards_.emplace_back(c->get_executor());
    try {
      const tcp::endpoint endpoint(asio::ip::make_address(options_.address), options_.port);
      acceptor_.open(endpoint.protocol());
      acceptor_.set_option(asio::socket_base::reuse_address(true));
      acceptor_.bind(endpoint);
      acceptor_.listen(asio::socket_base::max_listen_connections);
      port_ = acceptor_.local_endpoint().port();
    } catch (const std::exception& e) {
      throw platform::Exception("Cannot listen on " + options_.address + ":" +
                                std::to_string(options_.port) + ": " + e.what());
    }
    if (options_.handle_signals) {
      signals_.add(SIGTERM);
      signals_.add(SIGINT);
      signals_.async_wait([this](const beast::error_code& ec, int) {
        if (!ec) Stop();
      });
    }
    Accept();
  }

  uint16_t Port() const { return port_; }

  // One event loop per thread, each connection on one of them for its lifetime: no
  // hand-over of a request between threads, no locks in the loops.
  int Run() {
    std::vector<std::thread> threads;
    for (size_t i = 1; i < contexts_.size(); ++i) {
      threads.emplace_back([this, i] { RunLoop(*contexts_[i]); });
    }
    RunLoop(*contexts_.front());
    for (std::thread& t : threads) t.join();
    // Queued calls whose connections are gone never start; running ones get a moment.
    workers_.stop();
    for (int i = 0; i < 20 && running_ > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (running_ > 0) return running_;
    workers_.join();
    return 0;
  }

  // Everything here runs on the first loop, which owns the acceptor.
  void Stop() {
    asio::post(*contexts_.front(), [this] {
      if (stopping_.exchange(true)) return;
      beast::error_code ec;
      acceptor_.close(ec);
      signals_.cancel(ec);
      for (auto& g : guards_) g.reset();
      std::vector<std::shared_ptr<Session>> live;
      {
        std::lock_guard lock(mutex_);
        for (auto& [ptr, weak] : sessions_) {
          if (auto s = weak.lock()) live.push_back(std::move(s));
        }
      }
      for (auto& s : live) ShutdownSession(s);
      if (!live.empty()) {
        // Calls in progress get this long to finish before the loops are stopped.
        watchdog_.expires_after(options_.grace);
        watchdog_.async_wait([this](const beast::error_code& e) {
          if (e) return;
          for (auto& c : contexts_) c->stop();
        });
      }
    });
  }

  void Register(const std::shared_ptr<Session>& s);
  void Unregister(Session* s) {
    bool last = false;
    {
      std::lock_guard lock(mutex_);
      sessions_.erase(s);
      last = sessions_.empty();
    }
    if (last && stopping_) {
      asio::post(*contexts_.front(), [this] { watchdog_.cancel(); });
    }
  }
  static void ShutdownSession(const std::shared_ptr<Session>& s);

  const RpcHandler& handler_;
  CallLog& log_;
  const HttpServerOptions options_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> running_{0};  // calls a worker is running now

 private:
  // Before the workers: a session held by a call still queued there unregisters
  // itself when the workers go.
  std::mutex mutex_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;

  static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(int threads) {
    std::vector<std::unique_ptr<asio::io_context>> list;
    for (int i = 0; i < std::max(1, threads); ++i) {
      list.push_back(std::make_unique<asio::io_context>(1));
    }
    return list;
  }

  void RunLoop(asio::io_context& io) {
    for (;;) {
      try {
        io.run();
        return;
      } catch (const std::exception& e) {
        log_.Write(std::string("internal error in the server loop: ") + e.what());
      }
    }
  }

  void Accept() {
    asio::io_context& target = *contexts_[next_context_++ % contexts_.size()];
    acceptor_.async_accept(target, [this](const beast::error_code& ec, tcp::socket socket) {
      OnAccept(ec, std::move(socket));
    });
  }

  void OnAccept(const beast::error_code& ec, tcp::socket socket);

  std::vector<std::unique_ptr<asio::io_context>> contexts_;

 public:
  // After contexts_, so it goes first: a call's last step posts to a loop.
  asio::thread_pool workers_;

 private:
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
  tcp::acceptor acceptor_;
  asio::signal_set signals_;
  asio::steady_timer watchdog_;
  std::optional<asio::steady_timer> retry_;
  bool accept_failing_ = false;
  size_t next_context_ = 0;
  uint16_t port_ = 0;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket&& socket, HttpServer::Impl& server)
      : stream_(std::move(socket)),
        server_(server),
        buffer_(server.options_.header_limit + 64 * 1024),
        queue_timer_(stream_.get_executor()) {
    beast::error_code ec;
    const tcp::endpoint remote = stream_.socket().remote_endpoint(ec);
    remote_ =
        ec ? std::string("?") : remote.address().to_string() + ":" + std::to_string(remote.port());
  }
  ~Session() { server_.Unregister(this); }

  void Start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
  }

  asio::any_io_executor Executor() { return stream_.get_executor(); }

  // Runs on the session's loop. An idle connection closes now; a request in progress
  // is finished and answered first.
  void Shutdown() {
    stopping_ = true;
    if (!busy_) Close();
  }

 private:
  const HttpServerOptions& Options() const { return server_.options_; }

  void WaitForRequest() {
    busy_ = false;
    if (stopping_ || server_.stopping_) return Close();
    if (buffer_.size() > 0) return ReadHeader();  // pipelined request already here
    stream_.expires_after(Options().idle_timeout);
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](const beast::error_code& ec, size_t n) {
                              if (ec) return self->Close();
                              self->buffer_.commit(n);
                              self->ReadHeader();
                            });
  }

  void ReadHeader() {
    busy_ = true;
    started_ = std::chrono::steady_clock::now();
    // One empty line before a request line is allowed (left over from a client that
    // ended its previous body with CRLF).
    {
      const auto data = buffer_.data();
      const std::string_view head(static_cast<const char*>(data.data()),
                                  std::min<size_t>(data.size(), 2));
      if (head.starts_with("\r\n")) {
        buffer_.consume(2);
      } else if (head.starts_with("\n")) {
        buffer_.consume(1);
      }
    }
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(Options().header_limit));
    parser_->body_limit(Options().body_limit);
    // One deadline for the whole request, from its first byte: a client that sends
    // slowly is cut off as surely as one that stops.
    stream_.expires_after(Options().request_timeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](const beast::error_code& ec, size_t) { self->OnHeader(ec); });
  }

  bool Closed(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::operation_aborted ||
           ec == http::error::partial_message;
  }

  void OnHeader(const beast::error_code& ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      return Refuse(http::status::request_header_fields_too_large, "request header too large");
    }
    // The parser already refuses a declared length over the limit with the header.
    if (ec == http::error::body_limit) {
      return Refuse(http::status::payload_too_large, "request body too large");
    }
    if (ec == beast::error::timeout) return TimedOut();
    if (Closed(ec)) return Close();
    if (ec) return Refuse(http::status::bad_request, "malformed request");
    if (auto length = parser_->content_length(); length && *length > Options().body_limit) {
      return Refuse(http::status::payload_too_large, "request body too large");
    }
    const auto& req = parser_->get();
    // Body codings this server does not decode: the body would be read as something it
    // is not (and a proxy in front might read it differently).
    for (auto it = req.find(http::field::transfer_encoding);
         it != req.end() && it->name() == http::field::transfer_encoding; ++it) {
      if (!beast::iequals(Trim(it->value()), "chunked")) {
        return Refuse(http::status::not_implemented, "transfer encoding not supported");
      }
    }
    for (auto it = req.find(http::field::content_encoding);
         it != req.end() && it->name() == http::field::content_encoding; ++it) {
      if (!beast::iequals(Trim(it->value()), "identity")) {
        return Refuse(http::status::unsupported_media_type, "content encoding not supported");
      }
    }
    if (beast::iequals(req[http::field::expect], "100-continue")) {
      auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      http::async_write(stream_, *cont,
                        [self = shared_from_this(), cont](const beast::error_code& e, size_t) {
                          if (e) return self->Close();
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](const beast::error_code& ec, size_t) { self->OnBody(ec); });
  }

  void OnBody(const beast::error_code& ec) {
    if (ec == http::error::body_limit) {
      return Refuse(http::status::payload_too_large, "request body too large");
    }
    if (ec == beast::error::timeout) return TimedOut();
    if (Closed(ec)) return Close();
    if (ec) return Refuse(http::status::bad_request, "malformed request");
    Handle();
  }

  static beast::string_view Trim(beast::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  }

  void Handle() {
    auto& req = parser_->get();
    HttpRequest request{std::string(req.method_string()), std::string(req.target()),
                        std::move(req.body())};
    if (req.method() != http::verb::post || !request.target.starts_with("/rpc/")) {
      // Answers that need no database are made here, on the loop.
      CallRecord record;
      HttpResponse out = Run(request, record);
      return Respond(std::move(request), std::move(out), std::move(record));
    }
    // A call that needs no wait (a read on a free SQLite connection) is answered here:
    // handing it to a worker and back would cost more than the call.
    {
      CallRecord record;
      std::optional<HttpResponse> out;
      try {
        out = server_.handler_.HandleWithoutWaiting(request, record);
      } catch (const std::exception& e) {
        record.detail = e.what();
        out = HttpResponse{500, "application/json", "{\"error\":\"internal error\"}", ""};
      }
      if (out) return Respond(std::move(request), std::move(*out), std::move(record));
    }
    // 0 queued, 1 running, 2 given up (answered busy).
    auto state = std::make_shared<std::atomic<int>>(0);
    auto self = shared_from_this();
    queue_timer_.expires_after(Options().queue_timeout);
    queue_timer_.async_wait([self, state](const beast::error_code& ec) {
      if (ec) return;
      int queued = 0;
      if (!state->compare_exchange_strong(queued, 2)) return;
      HttpResponse busy{503, "application/json",
                        "{\"error\":\"the service is busy; try again shortly\"}", ""};
      CallRecord record;
      record.outcome = "busy";
      record.detail = "no worker came free in time";
      self->Respond(HttpRequest{"POST", std::string(self->parser_->get().target()), {}},
                    std::move(busy), std::move(record));
    });
    asio::post(server_.workers_, [self, state, request = std::move(request)]() mutable {
      int queued = 0;
      if (!state->compare_exchange_strong(queued, 1)) return;
      ++self->server_.running_;
      CallRecord record;
      HttpResponse out = self->Run(request, record);
      asio::post(self->stream_.get_executor(),
                 [self, request = std::move(request), out = std::move(out),
                  record = std::move(record)]() mutable {
                   self->queue_timer_.cancel();
                   self->Respond(std::move(request), std::move(out), std::move(record));
                 });
      --self->server_.running_;
    });
  }

  HttpResponse Run(const HttpRequest& request, CallRecord& record) {
    try {
      return server_.handler_.Handle(request, &record);
    } catch (const std::exception& e) {
      record.detail = e.what();
      return HttpResponse{500, "application/json", "{\"error\":\"internal error\"}", ""};
    }
  }

  void Respond(HttpRequest request, HttpResponse out, CallRecord record) {
    auto& req = parser_->get();
    const bool keep = req.keep_alive() && !stopping_ && !server_.stopping_;
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(out.status), req.version());
    res->set(http::field::server, "planner-server");
    if (!out.content_type.empty()) res->set(http::field::content_type, out.content_type);
    if (!out.allow.empty()) res->set(http::field::allow, out.allow);
    if (out.status == 503) res->set(http::field::retry_after, "1");
    res->keep_alive(keep);
    if (req.method() == http::verb::head) {
      res->content_length(out.body.size());
    } else {
      res->body() = std::move(out.body);
      res->prepare_payload();
    }
    std::string line = remote_ + " " + CallLog::Safe(request.method, 10) + " " +
                       CallLog::Safe(request.target) + " " + std::to_string(out.status);
    if (!record.method.empty()) line += " " + CallLog::Safe(record.method, 40);
    if (!record.id.empty()) line += " id=" + CallLog::Safe(record.id, 24);
    if (!record.outcome.empty()) line += " " + record.outcome;
    line += " " + Millis(std::chrono::steady_clock::now() - started_);
    if (!record.detail.empty()) line += " (" + CallLog::Safe(record.detail, 200, true) + ")";
    server_.log_.Write(line);

    stream_.expires_after(Options().request_timeout);
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res, keep](const beast::error_code& ec, size_t) {
                        if (ec) return self->Close();
                        if (!keep) return self->LingeringClose();
                        self->WaitForRequest();
                      });
  }

  // The stream has already closed the socket when its deadline passed.
  void TimedOut() {
    server_.log_.Write(remote_ + " - - closed: request not complete in time");
    Close();
  }

  // Answers a request that is not read to its end, then closes.
  void Refuse(http::status status, const char* why) {
    auto res = std::make_shared<http::response<http::string_body>>(status, 11);
    res->set(http::field::server, "planner-server");
    res->set(http::field::content_type, "application/json");
    res->keep_alive(false);
    res->body() = std::string("{\"error\":\"") + why + "\"}";
    res->prepare_payload();
    server_.log_.Write(remote_ + " - - " + std::to_string(static_cast<int>(status)) + " " + why);
    stream_.expires_after(Options().request_timeout);
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res](const beast::error_code& ec, size_t) {
                        if (ec) return self->Close();
                        self->LingeringClose();
                      });
  }

  // Closing a socket with unread input makes the peer's stack reset the connection,
  // which can destroy the answer before the client reads it. So: stop sending, then
  // read and discard (never keep) what is still coming, for a short while.
  void LingeringClose() {
    busy_ = false;
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(std::chrono::seconds(2));
    Drain();
  }

  void Drain() {
    stream_.async_read_some(asio::buffer(discard_),
                            [self = shared_from_this()](const beast::error_code& ec, size_t) {
                              if (ec) return self->Close();
                              self->Drain();
                            });
  }

  void Close() {
    busy_ = false;
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  beast::tcp_stream stream_;
  HttpServer::Impl& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::array<char, 4096> discard_{};
  asio::steady_timer queue_timer_;
  std::string remote_;
  std::chrono::steady_clock::time_point started_;
  bool busy_ = false;
  bool stopping_ = false;
};

void HttpServer::Impl::Register(const std::shared_ptr<Session>& s) {
  std::lock_guard lock(mutex_);
  sessions_.emplace(s.get(), s);
}

void HttpServer::Impl::ShutdownSession(const std::shared_ptr<Session>& s) {
  asio::post(s->Executor(), [s] { s->Shutdown(); });
}

void HttpServer::Impl::OnAccept(const beast::error_code& ec, tcp::socket socket) {
  if (stopping_) return;
  if (ec) {
    if (ec == asio::error::operation_aborted) return;
    // Out of descriptors and the like: try again shortly instead of spinning; said once
    // a spell, not every 50 ms.
    if (!accept_failing_) {
      accept_failing_ = true;
      log_.Write("cannot accept a connection: " + ec.message() + " (retrying)");
    }
    retry_.emplace(*contexts_.front(), std::chrono::milliseconds(50));
    retry_->async_wait([this](const beast::error_code& e) {
      if (!e && !stopping_) Accept();
    });
    return;
  }
  if (accept_failing_) {
    accept_failing_ = false;
    log_.Write("accepting connections again");
  }
  beast::error_code opt;
  socket.set_option(tcp::no_delay(true), opt);
  auto session = std::make_shared<Session>(std::move(socket), *this);
  Register(session);
  session->Start();
  Accept();
}

HttpServer::HttpServer(const RpcHandler& handler, CallLog& log, HttpServerOptions options)
    : impl_(std::make_unique<Impl>(handler, log, std::move(options))) {}
HttpServer::~HttpServer() = default;
uint16_t HttpServer::Port() const { return impl_->Port(); }
int HttpServer::Run() { return impl_->Run(); }
void HttpServer::Stop() { impl_->Stop(); }

}  // namespace server
