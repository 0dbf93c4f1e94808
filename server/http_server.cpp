#include "server/http_server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <csignal>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/version.h"
#include "server/request_guard.h"
#include "server/tls_context.h"
#include "server/worker_pool.h"

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
namespace ssl = asio::ssl;

// How long an idle worker spins for the next call before it sleeps (worker_pool.h):
// about a call's round trip through the loop and back from a client on loopback.
constexpr std::chrono::microseconds kWorkerSpin{200};
// How long a loop with calls at the workers polls for their answers before it sleeps:
// waking a sleeping loop costs an answer more than the polling costs a core. It polls
// only while the last answer came within that time (reads on PostgreSQL), not for calls
// that take longer (writes waiting for a sync).
constexpr std::chrono::microseconds kLoopSpin{300};
constexpr std::chrono::microseconds kLoopPollEvery{20};

// Calls of this loop's connections now at a worker, and how long the last one took from
// the hand-off to its answer (both kept on the loop's thread).
thread_local int handed_off = 0;
thread_local std::chrono::steady_clock::duration last_hand_off{};

// What the server asks of a connection, whatever its transport.
class SessionBase {
 public:
  virtual ~SessionBase() = default;
  virtual asio::any_io_executor Executor() = 0;
  // Runs on the session's loop. An idle connection closes now; a request in progress
  // is finished and answered first.
  virtual void Shutdown() = 0;
};

class HttpServer::Impl {
 public:
  Impl(const RpcHandler& handler, CallLog& log, HttpServerOptions options)
      : handler_(handler),
        log_(log),
        options_(std::move(options)),
        contexts_(MakeContexts(options_.threads)),
        workers_(static_cast<size_t>(options_.workers > 0 ? options_.workers
                                                          : 4 * std::max(1, options_.threads)),
                 kWorkerSpin),
        acceptor_(*contexts_.front()),
        signals_(*contexts_.front()),
        watchdog_(*contexts_.front()) {
    for (auto& c : contexts_) guards_.emplace_back(c->get_executor());
    // A certificate that cannot be used stops the start before the port is taken.
    if (options_.tls.Enabled()) {
      LoadedTls loaded = LoadServerTls(options_.tls);
      tls_ = std::move(loaded.context);
      log_.Write("TLS " + loaded.description);
      for (const std::string& w : loaded.warnings) log_.Write("WARNING: " + w);
    }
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
      // SIGHUP reloads the certificate; without one it keeps its usual meaning.
      if (tls_) signals_.add(SIGHUP);
      WaitForSignal();
    }
    // The error a peer's close gives, made once now: the sanitizers check a class on its
    // first use with the help of a descriptor, and that first close may come when the
    // process has none left.
    [[maybe_unused]] const bool failed = !!beast::error_code(asio::error::eof);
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
    workers_.Stop();
    for (int i = 0; i < 20 && running_ > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (running_ > 0) return running_;
    workers_.Join();
    return 0;
  }

  // Reads the certificate and key again for the connections accepted from now on; a
  // file that fails leaves the current ones in use, and the log says why. On the first
  // loop, as the acceptor that hands the context to new connections.
  void ReloadTls() {
    asio::post(*contexts_.front(), [this] {
      if (!tls_ || stopping_) return;
      try {
        LoadedTls loaded = LoadServerTls(options_.tls);
        tls_ = std::move(loaded.context);
        log_.Write("TLS reloaded: " + loaded.description);
        for (const std::string& w : loaded.warnings) log_.Write("WARNING: " + w);
      } catch (const std::exception& e) {
        log_.Write(std::string("TLS reload failed, still serving the earlier certificate: ") +
                   e.what());
      }
    });
  }

  // Everything here runs on the first loop, which owns the acceptor.
  void Stop() {
    asio::post(*contexts_.front(), [this] {
      if (stopping_.exchange(true)) return;
      beast::error_code ec;
      acceptor_.close(ec);
      signals_.cancel(ec);
      for (auto& g : guards_) g.reset();
      std::vector<std::shared_ptr<SessionBase>> live;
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

  void Register(const std::shared_ptr<SessionBase>& s);
  void Unregister(SessionBase* s) {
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
  static void ShutdownSession(const std::shared_ptr<SessionBase>& s);

  const RpcHandler& handler_;
  CallLog& log_;
  const HttpServerOptions options_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> running_{0};       // calls a worker is running now
  std::atomic<uint64_t> answers_{0};  // answers workers posted to the loops, ever
  // What the sessions' unanswered requests hold. Before the workers, as mutex_ below.
  RequestMemory memory_{options_.request_memory, options_.client_memory};

 private:
  // Before the workers: a session held by a call still queued there unregisters
  // itself when the workers go.
  std::mutex mutex_;
  std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions_;

  static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(int threads) {
    std::vector<std::unique_ptr<asio::io_context>> list;
    for (int i = 0; i < std::max(1, threads); ++i) {
      list.push_back(std::make_unique<asio::io_context>(1));
    }
    return list;
  }

  void RunLoop(asio::io_context& io) {
    handed_off = 0;  // a thread may have run the loop of a server stopped before
    last_hand_off = {};
    for (;;) {
      try {
        while (RunSome(io) > 0) {
        }
        return;
      } catch (const std::exception& e) {
        log_.Write(std::string("internal error in the server loop: ") + e.what());
      }
    }
  }

  // Runs what is ready, waiting first for up to kLoopSpin without sleeping while calls
  // are at workers (and the last came back within it), else waiting for one handler; 0
  // once the loop is stopped. While it spins it looks for its connections' events every
  // kLoopPollEvery, and at once when a worker posts an answer.
  size_t RunSome(asio::io_context& io) {
    if (handed_off == 0 || last_hand_off >= kLoopSpin) return io.run_one();
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + kLoopSpin;
    for (;;) {
      const uint64_t seen = answers_.load(std::memory_order_acquire);
      if (const size_t ran = io.poll()) return ran;
      if (io.stopped()) return 0;
      const auto now = Clock::now();
      if (handed_off == 0 || now >= until) return io.run_one();
      const auto next = std::min(until, now + kLoopPollEvery);
      for (int i = 1; answers_.load(std::memory_order_acquire) == seen; ++i) {
        CpuRelax();
        if (i % 64 == 0 && Clock::now() >= next) break;
      }
    }
  }

  // A new connection goes to a loop drawn at random, as the kernel spreads connections
  // over the listeners of one port. Dealt in turn, every loop gets the same few
  // connections, and under load each of them sleeps and wakes for nearly every call;
  // drawn, some loops get more than others and serve several calls a wake-up.
  void Accept() {
    asio::io_context& target =
        *contexts_[std::uniform_int_distribution<size_t>(0, contexts_.size() - 1)(draw_)];
    acceptor_.async_accept(target, [this](const beast::error_code& ec, tcp::socket socket) {
      OnAccept(ec, std::move(socket));
    });
  }

  void OnAccept(const beast::error_code& ec, tcp::socket socket);

  void WaitForSignal() {
    signals_.async_wait([this](const beast::error_code& ec, int signal) {
      if (ec) return;
      if (signal != SIGHUP) return Stop();
      ReloadTls();
      WaitForSignal();
    });
  }

  std::vector<std::unique_ptr<asio::io_context>> contexts_;

 public:
  // After contexts_, so it goes first: a call's last step posts to a loop.
  WorkerPool workers_;

 private:
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
  tcp::acceptor acceptor_;
  asio::signal_set signals_;
  asio::steady_timer watchdog_;
  std::optional<asio::steady_timer> retry_;
  bool accept_failing_ = false;
  std::minstd_rand draw_{std::random_device{}()};  // the loop of the next connection
  uint16_t port_ = 0;
  std::shared_ptr<ssl::context> tls_;  // null: plain connections
};

// A connection on one loop. Reads into one flat buffer and feeds the parser from it
// (pipelined bytes simply stay there), writes each answer as one buffer, and keeps its
// deadline in a field: the one timer is re-armed only when it fires, so a request costs
// no timer calls.
//
// Over TLS (kTls) the same, with three differences: the handshake comes first, under
// the request time-out; an idle connection waits in a read (a record may already be
// buffered by the TLS layer, which a wait for the socket would not see); and every write
// goes through the loop.
template <bool kTls>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<kTls>> {
  using Stream = std::conditional_t<kTls, ssl::stream<tcp::socket>, tcp::socket>;

 public:
  Session(tcp::socket&& socket, HttpServer::Impl& server, std::shared_ptr<ssl::context> tls)
      : tls_(std::move(tls)),
        stream_(MakeStream(std::move(socket), tls_.get())),
        server_(server),
        buffer_(server.options_.header_limit + 64 * 1024),
        timer_(stream_.get_executor()),
        tick_(std::min({server.options_.idle_timeout, server.options_.request_timeout,
                        server.options_.queue_timeout})) {
    beast::error_code ec;
    // Answers are first tried at once (Respond); asynchronous operations do not mind.
    Socket().non_blocking(true, ec);
    const tcp::endpoint remote = Socket().remote_endpoint(ec);
    peer_ = ec ? std::string("?") : remote.address().to_string();
    remote_ = ec ? peer_ : peer_ + ":" + std::to_string(remote.port());
    if (!ec) {
      const asio::ip::address a = remote.address();
      slot_ = a.is_v4() ? RequestMemory::ClientSlot(ToView(a.to_v4().to_bytes()))
                        : RequestMemory::ClientSlot(ToView(a.to_v6().to_bytes()));
    }
    const tcp::endpoint local = Socket().local_endpoint(ec);
    if (!ec) local_ = local.address().to_string();
  }
  template <class Bytes>
  static std::string_view ToView(const Bytes& b) {
    return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
  }
  ~Session() {
    GiveBack();
    server_.Unregister(this);
  }

  void Start() {
    asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
      self->ArmTimer(Clock::now() + self->tick_);
      if constexpr (kTls) {
        self->Handshake();
      } else {
        self->WaitForRequest();
      }
    });
  }

  asio::any_io_executor Executor() override { return stream_.get_executor(); }

  void Shutdown() override {
    stopping_ = true;
    if (!busy_) Close();
  }

 private:
  using Clock = std::chrono::steady_clock;

  static Stream MakeStream(tcp::socket&& socket, ssl::context* tls) {
    if constexpr (kTls) {
      return Stream(std::move(socket), *tls);
    } else {
      (void)tls;
      return std::move(socket);
    }
  }

  tcp::socket& Socket() {
    if constexpr (kTls) {
      return stream_.next_layer();
    } else {
      return stream_;
    }
  }

  // What a passed deadline ends.
  enum class Phase {
    kHandshake,  // TLS, before the first request: closed and logged
    kIdle,       // waiting for a request: closed quietly
    kRequest,    // reading one: closed unanswered and logged
    kQueued,     // the call waits for a worker: answered busy, unless one took it
    kCall,       // the call runs: no deadline
    kWriting,    // an answer or a refusal: closed
    kDraining    // after the last answer: closed
  };

  const HttpServerOptions& Options() const { return server_.options_; }

  // The timer fires no later than any deadline set after it was armed: it is armed at
  // most `tick_` ahead, and every deadline but the drain's is at least `tick_` away.
  void SetDeadline(Phase phase, std::chrono::steady_clock::duration after) {
    phase_ = phase;
    deadline_ = phase == Phase::kCall ? Clock::time_point::max() : Clock::now() + after;
    if (deadline_ < armed_for_) ArmTimer(deadline_);
  }

  void ArmTimer(Clock::time_point at) {
    armed_for_ = at;
    const unsigned generation = ++timer_generation_;
    timer_.expires_at(at);
    timer_.async_wait([self = this->shared_from_this(), generation](const beast::error_code& ec) {
      if (!ec && generation == self->timer_generation_) self->OnTimer();
    });
  }

  void OnTimer() {
    if (closed_) return;
    const auto now = Clock::now();
    if (now < deadline_) return ArmTimer(std::min(deadline_, now + tick_));
    if (phase_ == Phase::kQueued) return QueueTimedOut();
    if (phase_ == Phase::kRequest) {
      server_.log_.Write(remote_ + " - - closed: request not complete in time");
    }
    if (phase_ == Phase::kHandshake) {
      server_.log_.Write(remote_ + " - - closed: TLS handshake not complete in time");
    }
    Close();
  }

  void Handshake() {
    SetDeadline(Phase::kHandshake, Options().request_timeout);
    stream_.async_handshake(
        ssl::stream_base::server, [self = this->shared_from_this()](const beast::error_code& ec) {
          if (!ec) return self->WaitForRequest();
          // A peer that left without a word (a port probe, a load
          // balancer's check) is not worth a line; a refusal is.
          if (ec != asio::error::eof && ec != ssl::error::stream_truncated && !self->closed_) {
            self->server_.log_.Write(self->remote_ + " - - TLS handshake failed: " + ec.message());
          }
          self->Close();
        });
  }

  void WaitForRequest() {
    if (closed_) return;  // a deadline passed while this waited in the loop
    busy_ = false;
    if (stopping_ || server_.stopping_) return Close();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(Options().header_limit));
    parser_->body_limit(Options().body_limit);
    header_checked_ = false;
    blank_checked_ = false;
    framing_suspect_ = false;
    declared_ = 0;
    if (buffer_.size() > 0) {  // pipelined request already here
      BeginRequest();
      return Parse();
    }
    // An idle connection holds no buffers: the read buffer is taken when bytes come, and
    // a large answer's is not kept either.
    buffer_.shrink_to_fit();
    if (out_.capacity() > kReadStep) std::string().swap(out_);
    SetDeadline(Phase::kIdle, Options().idle_timeout);
    if constexpr (kTls) {
      Read();
    } else {
      // The next request's first bytes land in the session's own small array: a read
      // started at once costs no re-arming of the socket's readiness and the request one
      // turn of the loop, where a wait and then a read cost both twice.
      Socket().async_read_some(asio::buffer(landing_), [self = this->shared_from_this()](
                                                           const beast::error_code& ec, size_t n) {
        if (ec) return self->Close();
        self->buffer_.commit(
            asio::buffer_copy(self->buffer_.prepare(n), asio::buffer(self->landing_, n)));
        self->BeginRequest();
        self->Parse();
      });
    }
  }

  // One deadline for the whole request, from its first byte: a client that sends
  // slowly is cut off as surely as one that stops.
  void BeginRequest() {
    busy_ = true;
    started_ = Clock::now();
    SetDeadline(Phase::kRequest, Options().request_timeout);
  }

  void Read() {
    const size_t room = buffer_.max_size() - buffer_.size();
    if (room == 0) {
      // Only a header can fill the buffer: a body is taken out of it as it is parsed.
      return Refuse(http::status::request_header_fields_too_large, "request header too large");
    }
    stream_.async_read_some(
        buffer_.prepare(std::min<size_t>(room, kReadStep)),
        [self = this->shared_from_this()](const beast::error_code& ec, size_t n) {
          // A peer that left, or the deadline that closed the socket.
          if (ec) return self->Close();
          self->buffer_.commit(n);
          if (self->phase_ == Phase::kIdle) self->BeginRequest();
          self->Parse();
        });
  }

  // Feeds the parser what the buffer holds; reads more when it needs more.
  void Parse() {
    if (!blank_checked_) {
      // One empty line before a request line is allowed (left over from a client that
      // ended its previous body with CRLF).
      const auto data = buffer_.data();
      const std::string_view head(static_cast<const char*>(data.data()),
                                  std::min<size_t>(data.size(), 2));
      if (head == "\r") return Read();  // which one it is comes with the next byte
      if (head.starts_with("\r\n")) {
        buffer_.consume(2);
      } else if (head.starts_with("\n")) {
        buffer_.consume(1);
      }
      blank_checked_ = true;
    }
    while (!parser_->is_done()) {
      if (buffer_.size() == 0) return Read();
      beast::error_code ec;
      const size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if ((!ec || ec == http::error::need_more) && !Account()) return RefuseForMemory();
      if (ec == http::error::need_more) return Read();
      if (ec) return ParseFailed(ec);
      if (parser_->is_header_done() && !header_checked_) {
        header_checked_ = true;
        if (!HeaderAccepted()) return;
        if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
          // A client that waits for this before it sends the body.
          out_ = "HTTP/1.1 100 Continue\r\n\r\n";
          asio::async_write(stream_, asio::buffer(out_),
                            [self = this->shared_from_this()](const beast::error_code& e, size_t) {
                              if (e) return self->Close();
                              self->Parse();
                            });
          return;
        }
      }
      if (used == 0 && !parser_->is_done()) return Read();
    }
    Handle();
  }

  void ParseFailed(const beast::error_code& ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      return Refuse(http::status::request_header_fields_too_large, "request header too large");
    }
    // The parser already refuses a declared length over the limit with the header.
    if (ec == http::error::body_limit) {
      return Refuse(http::status::payload_too_large, "request body too large");
    }
    Refuse(http::status::bad_request, "malformed request");
  }

  // The bytes this request holds: its read buffer and its body, at its declared length
  // (the parser reserves that much as the body begins) or as it has grown.
  size_t RequestBytes() const {
    return buffer_.capacity() + std::max(declared_, parser_ ? parser_->get().body().capacity() : 0);
  }

  // Takes from the server's bounds what the request holds beyond what it took already,
  // in pages, so a usual request costs the counters one take; false beyond a bound.
  bool Account() {
    const size_t need = RequestBytes();
    if (need <= taken_) return true;
    constexpr size_t kStep = 4096;
    const size_t want = (need + kStep - 1) / kStep * kStep;
    if (!server_.memory_.Take(slot_, want - taken_)) return false;
    taken_ = want;
    return true;
  }

  void GiveBack() {
    server_.memory_.Give(slot_, taken_);
    taken_ = 0;
  }

  void RefuseForMemory() {
    Refuse(http::status::service_unavailable,
           "too many unfinished requests held; try again shortly");
  }

  // False when the request is refused for its header alone.
  bool HeaderAccepted() {
    if (!GuardAccepted()) return false;
    if (auto length = parser_->content_length(); length && *length > Options().body_limit) {
      Refuse(http::status::payload_too_large, "request body too large");
      return false;
    }
    // Counted before the parser reserves it, so a body that would pass a bound never
    // takes its memory.
    declared_ = static_cast<size_t>(parser_->content_length().value_or(0));
    if (!Account()) {
      RefuseForMemory();
      return false;
    }
    const auto& req = parser_->get();
    // HTTP/1.0 knows no transfer codings: a 1.0 peer (or a proxy) in front may have read
    // the body another way, so what follows it on the connection is not trusted to be
    // the next request (RFC 9112, 6.1): answered, then closed.
    framing_suspect_ = req.version() < 11 && req.find(http::field::transfer_encoding) != req.end();
    // Body codings this server does not decode: the body would be read as something it
    // is not (and a proxy in front might read it differently).
    for (auto it = req.find(http::field::transfer_encoding);
         it != req.end() && it->name() == http::field::transfer_encoding; ++it) {
      if (!beast::iequals(Trim(it->value()), "chunked")) {
        Refuse(http::status::not_implemented, "transfer encoding not supported");
        return false;
      }
    }
    for (auto it = req.find(http::field::content_encoding);
         it != req.end() && it->name() == http::field::content_encoding; ++it) {
      if (!beast::iequals(Trim(it->value()), "identity")) {
        Refuse(http::status::unsupported_media_type, "content encoding not supported");
        return false;
      }
    }
    return true;
  }

  // Cross-site and rebinding refusals (see request_guard.h), before any body is read.
  bool GuardAccepted() {
    const auto& req = parser_->get();
    const auto view = [](beast::string_view v) { return std::string_view(v.data(), v.size()); };
    const auto field = [&](http::field f) {
      return GuardField{static_cast<int>(req.count(f)), view(req[f])};
    };
    GuardRequest request;
    request.target = view(req.target());
    request.origin = field(http::field::origin);
    request.content_type = field(http::field::content_type);
    request.host = field(http::field::host);
    request.local_address = local_;
    const GuardVerdict verdict = CheckRequest(request, Options().guard);
    if (verdict.status == 0) return true;
    std::string detail = "refused: ";
    detail += verdict.reason;
    for (const auto& [name, f] : {std::pair{"Host", request.host},
                                  {"Origin", request.origin},
                                  {"Content-Type", request.content_type}}) {
      if (f.count == 0) continue;
      detail.append(" ").append(name).append("=");
      CallLog::AppendSafe(detail, f.value, 100);
    }
    Refuse(static_cast<http::status>(verdict.status), verdict.reason, detail);
    return false;
  }

  static beast::string_view Trim(beast::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  }

  void Handle() {
    SetDeadline(Phase::kCall, {});
    auto& req = parser_->get();
    // The client's name and version go on the log line of its connection's first request.
    if (!client_seen_) {
      client_seen_ = true;
      client_ = std::string(req[http::field::user_agent]);
    }
    HttpRequest request{std::string(req.method_string()), std::string(req.target()),
                        std::move(req.body()), std::string(req[http::field::authorization]), peer_};
    if (req.method() != http::verb::post || !request.target.starts_with("/rpc/")) {
      // Answers that need no database are made here, on the loop.
      CallRecord record;
      HttpResponse out = Run(request, record);
      return Respond(request, std::move(out), record);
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
      if (out) return Respond(request, std::move(*out), record);
    }
    // 0 queued, 1 running, 2 given up (answered busy). The wait for a worker is the
    // connection's deadline: no timer of its own.
    auto state = std::make_shared<std::atomic<int>>(0);
    queued_ = state;
    SetDeadline(Phase::kQueued, Options().queue_timeout);
    ++handed_off;
    handed_at_ = Clock::now();
    auto self = this->shared_from_this();
    server_.workers_.Post([self, state, request = std::move(request)]() mutable {
      int queued = 0;
      if (!state->compare_exchange_strong(queued, 1)) return;
      ++self->server_.running_;
      CallRecord record;
      HttpResponse out = self->Run(request, record);
      asio::post(self->stream_.get_executor(),
                 [self, request = std::move(request), out = std::move(out),
                  record = std::move(record)]() mutable {
                   --handed_off;
                   last_hand_off = Clock::now() - self->handed_at_;
                   self->Respond(request, std::move(out), record);
                 });
      self->server_.answers_.fetch_add(1, std::memory_order_release);
      --self->server_.running_;
    });
  }

  // The queued call's deadline passed: answered busy, unless a worker took it meanwhile.
  void QueueTimedOut() {
    ArmTimer(Clock::now() + tick_);  // for the deadlines that follow
    int queued = 0;
    if (!queued_->compare_exchange_strong(queued, 2)) {
      SetDeadline(Phase::kCall, {});
      return;
    }
    --handed_off;  // no worker will answer it
    HttpResponse busy{503, "application/json",
                      "{\"error\":\"the service is busy; try again shortly\"}", ""};
    CallRecord record;
    record.outcome = "busy";
    record.detail = "no worker came free in time";
    Respond(HttpRequest{"POST", std::string(parser_->get().target())}, std::move(busy), record);
  }

  HttpResponse Run(const HttpRequest& request, CallRecord& record) {
    try {
      return server_.handler_.Handle(request, &record);
    } catch (const std::exception& e) {
      record.detail = e.what();
      return HttpResponse{500, "application/json", "{\"error\":\"internal error\"}", ""};
    }
  }

  // The status line, the header and the body into out_, for one write.
  void Serialize(int status, unsigned version, bool keep, bool head, std::string_view content_type,
                 std::string_view allow, std::string_view body) {
    char number[24];
    out_.clear();
    out_.append(version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ");
    out_.append(number, std::to_chars(number, number + sizeof number, status).ptr);
    out_.push_back(' ');
    const auto reason = http::obsolete_reason(static_cast<http::status>(status));
    out_.append(reason.data(), reason.size());
    static const std::string server =
        "\r\nServer: " + platform::ProgramIdentity("planner-server") + "\r\n";
    out_.append(server);
    if (!content_type.empty()) out_.append("Content-Type: ").append(content_type).append("\r\n");
    if (!allow.empty()) out_.append("Allow: ").append(allow).append("\r\n");
    if (status == 503) out_.append("Retry-After: 1\r\n");
    // HTTP/1.1 keeps a connection unless told, HTTP/1.0 closes it unless told.
    if (version >= 11 && !keep) out_.append("Connection: close\r\n");
    if (version < 11 && keep) out_.append("Connection: keep-alive\r\n");
    out_.append("Content-Length: ");
    out_.append(number, std::to_chars(number, number + sizeof number, body.size()).ptr);
    out_.append("\r\n");
    out_.append("\r\n");
    if (!head) out_.append(body);
  }

  void Respond(const HttpRequest& request, HttpResponse out, const CallRecord& record) {
    GiveBack();
    auto& req = parser_->get();
    const bool keep = req.keep_alive() && !framing_suspect_ && !stopping_ && !server_.stopping_;
    Serialize(out.status, req.version(), keep, req.method() == http::verb::head, out.content_type,
              out.allow, out.body);
    LogCall(request, out.status, record);
    SetDeadline(Phase::kWriting, Options().request_timeout);
    // An answer usually fits the socket's buffer: sent now, the connection goes on
    // without a round through the loop; what does not fit waits for the socket.
    size_t sent = 0;
    if constexpr (!kTls) {
      beast::error_code ec;
      sent = stream_.write_some(asio::buffer(out_), ec);
      if (ec && ec != asio::error::would_block) return Close();
      if (sent == out_.size()) return Written(keep);
    }
    asio::async_write(stream_, asio::buffer(out_) + sent,
                      [self = this->shared_from_this(), keep](const beast::error_code& e, size_t) {
                        if (e) return self->Close();
                        self->Written(keep);
                      });
  }

  void Written(bool keep) {
    if (!keep) return LingeringClose();
    // A pipelined request waiting in the buffer goes through the loop, so a client that
    // sends many at once does not make a chain of calls on this stack.
    if (buffer_.size() > 0) {
      return asio::post(stream_.get_executor(),
                        [self = this->shared_from_this()] { self->WaitForRequest(); });
    }
    WaitForRequest();
  }

  void LogCall(const HttpRequest& request, int status, const CallRecord& record) {
    std::string line;
    line.reserve(160);
    line.append(remote_).push_back(' ');
    CallLog::AppendSafe(line, request.method, 10);
    line.push_back(' ');
    CallLog::AppendSafe(line, request.target);
    char number[32];
    line.push_back(' ');
    line.append(number, std::to_chars(number, number + sizeof number, status).ptr);
    if (!record.method.empty()) {
      line.push_back(' ');
      CallLog::AppendSafe(line, record.method, 40);
    }
    if (!record.id.empty()) {
      line.append(" id=");
      CallLog::AppendSafe(line, record.id, 24);
    }
    if (!record.outcome.empty()) line.append(" ").append(record.outcome);
    if (!record.login.empty()) {
      line.append(" user=");
      CallLog::AppendSafe(line, record.login, 64);
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_);
    // Milliseconds with two decimals.
    const long long hundredths = (took.count() + 5) / 10;
    line.push_back(' ');
    line.append(number, std::to_chars(number, number + sizeof number, hundredths / 100).ptr);
    line.push_back('.');
    line.push_back(static_cast<char>('0' + hundredths / 10 % 10));
    line.push_back(static_cast<char>('0' + hundredths % 10));
    line.append("ms");
    if (!record.detail.empty()) {
      line.append(" (");
      CallLog::AppendSafe(line, record.detail, 200, true);
      line.push_back(')');
    }
    if (!client_.empty()) {
      line.append(" client ");
      CallLog::AppendSafe(line, client_, 80, true);
      client_.clear();
    }
    server_.log_.Write(line);
  }

  // Answers a request that is not read to its end, then closes. `detail`, for the log
  // only, replaces `why` there.
  void Refuse(http::status status, const char* why, std::string_view detail = {}) {
    busy_ = true;
    GiveBack();
    parser_.reset();  // and the body read so far
    Serialize(static_cast<int>(status), 11, false, false, "application/json", {},
              std::string("{\"error\":\"") + why + "\"}");
    server_.log_.Write(remote_ + " - - " + std::to_string(static_cast<int>(status)) + " " +
                       std::string(detail.empty() ? std::string_view(why) : detail));
    SetDeadline(Phase::kWriting, Options().request_timeout);
    asio::async_write(stream_, asio::buffer(out_),
                      [self = this->shared_from_this()](const beast::error_code& ec, size_t) {
                        if (ec) return self->Close();
                        self->LingeringClose();
                      });
  }

  // Closing a socket with unread input makes the peer's stack reset the connection,
  // which can destroy the answer before the client reads it. So: stop sending, then
  // read and discard (never keep) what is still coming, for a short while.
  // Over TLS the close is announced (close_notify) first, so the client can tell the
  // end from a cut; whatever comes after it is discarded unread.
  void LingeringClose() {
    busy_ = false;
    SetDeadline(Phase::kDraining, std::chrono::seconds(2));
    if constexpr (kTls) {
      stream_.async_shutdown([self = this->shared_from_this()](const beast::error_code&) {
        if (self->closed_) return;
        beast::error_code ec;
        self->Socket().shutdown(tcp::socket::shutdown_send, ec);
        self->Drain();
      });
    } else {
      beast::error_code ec;
      Socket().shutdown(tcp::socket::shutdown_send, ec);
      Drain();
    }
  }

  void Drain() {
    Socket().async_read_some(asio::buffer(landing_), [self = this->shared_from_this()](
                                                         const beast::error_code& ec, size_t) {
      if (ec) return self->Close();
      self->Drain();
    });
  }

  void Close() {
    busy_ = false;
    if (closed_) return;
    closed_ = true;
    beast::error_code ec;
    Socket().shutdown(tcp::socket::shutdown_both, ec);
    Socket().close(ec);
    timer_.cancel();
    GiveBack();
  }

  std::shared_ptr<ssl::context> tls_;  // kept for the connection's life: a reload drops it
  Stream stream_;
  HttpServer::Impl& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string out_;  // the answer being written
  // Where an idle connection's next bytes land, and where a closing one's are discarded.
  std::array<char, 4096> landing_{};
  asio::steady_timer timer_;
  std::shared_ptr<std::atomic<int>> queued_;  // the state of the call given to a worker
  Clock::time_point handed_at_;               // when it was given (on the loop's thread)
  const std::chrono::milliseconds tick_;      // the shortest deadline but the drain's
  Clock::time_point deadline_ = Clock::time_point::max();
  Clock::time_point armed_for_ = Clock::time_point::max();
  unsigned timer_generation_ = 0;
  Phase phase_ = Phase::kIdle;
  std::string remote_;
  std::string peer_;   // the client's address alone
  std::string local_;  // the address the client reached
  Clock::time_point started_;
  bool header_checked_ = false;
  bool client_seen_ = false;
  std::string client_;  // the User-Agent of the first request, until it is logged
  bool blank_checked_ = false;
  bool framing_suspect_ = false;  // an HTTP/1.0 request with a transfer coding
  static constexpr size_t kReadStep = 16 * 1024;
  size_t slot_ = 0;      // the client's in the server's RequestMemory
  size_t declared_ = 0;  // the body's declared length
  size_t taken_ = 0;     // taken from the server's RequestMemory for this request
  bool busy_ = false;
  bool stopping_ = false;
  bool closed_ = false;
};

void HttpServer::Impl::Register(const std::shared_ptr<SessionBase>& s) {
  std::lock_guard lock(mutex_);
  sessions_.emplace(s.get(), s);
}

void HttpServer::Impl::ShutdownSession(const std::shared_ptr<SessionBase>& s) {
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
  if (tls_) {
    auto session = std::make_shared<Session<true>>(std::move(socket), *this, tls_);
    Register(session);
    session->Start();
  } else {
    auto session = std::make_shared<Session<false>>(std::move(socket), *this, nullptr);
    Register(session);
    session->Start();
  }
  Accept();
}

HttpServer::HttpServer(const RpcHandler& handler, CallLog& log, HttpServerOptions options)
    : impl_(std::make_unique<Impl>(handler, log, std::move(options))) {}
HttpServer::~HttpServer() = default;
uint16_t HttpServer::Port() const { return impl_->Port(); }
int HttpServer::Run() { return impl_->Run(); }
void HttpServer::Stop() { impl_->Stop(); }
void HttpServer::ReloadTls() { impl_->ReloadTls(); }

}  // namespace server
