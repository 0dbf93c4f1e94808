#include "platform/net/http_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"
#include "platform/core/version.h"
#include "platform/net/fd_wait.h"
#include "platform/net/net_texts.h"
#include "platform/net/tls_client.h"

namespace platform {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

namespace {

std::mutex session_mutex;
std::string session_token;  // guarded by session_mutex

std::string SessionToken() {
  std::lock_guard lock(session_mutex);
  return session_token;
}

}  // namespace

void SetSessionToken(std::string token) {
  std::lock_guard lock(session_mutex);
  session_token = std::move(token);
}

namespace {

// Answer headers beyond this are refused; ours are a few hundred bytes.
constexpr uint32_t kMaxHeaderBytes = 64 * 1024;

std::string Millis(std::chrono::milliseconds ms) { return std::to_string(ms.count()); }

bool IsSystemError(const error_code& ec) {
  return ec.category() == boost::system::system_category() ||
         ec.category() == boost::system::generic_category();
}

// The reason of a failed network call as the planner reads it.
std::string Reason(const error_code& ec) {
  if (IsSystemError(ec)) return SystemReason(ec.value());
  if (ec == asio::error::host_not_found) return std::string(net_texts::kReasonUnknownHost);
  if (ec == asio::error::host_not_found_try_again) {
    return std::string(net_texts::kReasonNameService);
  }
  return FillText(net_texts::kReasonOther, {std::to_string(ec.value())});
}

[[noreturn]] void Fail(std::string_view text, std::initializer_list<std::string_view> args) {
  throw ESocketError(FillText(text, args));
}

}  // namespace

struct HttpClient::Impl {
  asio::io_context ioc{1};
  std::optional<beast::tcp_stream> stream;
  beast::flat_buffer buffer;
  std::unique_ptr<TlsClient> tls;  // with an authority; kept across connections

  int Fd() { return stream->socket().native_handle(); }

  // Runs the queued asynchronous operation to completion on this thread.
  void RunOnce() {
    ioc.restart();
    ioc.run();
  }

  // The endpoints of the options' host and port by `deadline`: name resolution may
  // block on DNS. Throws ESocketError naming `address`.
  tcp::resolver::results_type Resolve(const HttpClientOptions& o, const std::string& address,
                                      Clock::time_point deadline);
  // Opens `stream` to the first of `endpoints` that accepts by `deadline`, for
  // non-blocking requests without Nagle's wait; throws ESocketError without it.
  void Connect(const tcp::resolver::results_type& endpoints, const HttpClientOptions& o,
               const std::string& address, Clock::time_point deadline);
  // The TLS handshake on the open stream, with the options' authority and server name.
  void Secure(const HttpClientOptions& o, const std::string& address, Clock::time_point deadline);
};

tcp::resolver::results_type HttpClient::Impl::Resolve(const HttpClientOptions& o,
                                                      const std::string& address,
                                                      Clock::time_point deadline) {
  tcp::resolver resolver(ioc);
  asio::steady_timer timer(ioc);
  tcp::resolver::results_type endpoints;
  error_code ec;
  bool timed_out = false;
  timer.expires_at(deadline);
  resolver.async_resolve(o.host, std::to_string(o.port), tcp::resolver::numeric_service,
                         [&](const error_code& e, tcp::resolver::results_type r) {
                           ec = e;
                           endpoints = std::move(r);
                           timer.cancel();
                         });
  timer.async_wait([&](const error_code& e) {
    if (!e) {
      timed_out = true;
      resolver.cancel();
    }
  });
  RunOnce();
  if (timed_out) Fail(net_texts::kResolveTimedOut, {address, Millis(o.connect_timeout)});
  if (ec) Fail(net_texts::kCannotResolve, {address, Reason(ec)});
  return endpoints;
}

void HttpClient::Impl::Connect(const tcp::resolver::results_type& endpoints,
                               const HttpClientOptions& o, const std::string& address,
                               Clock::time_point deadline) {
  error_code ec;
  stream.emplace(ioc);
  stream->expires_at(deadline);
  stream->async_connect(endpoints, [&](const error_code& e, const tcp::endpoint&) { ec = e; });
  RunOnce();
  if (ec) {
    stream.reset();
    if (ec == beast::error::timeout) {
      Fail(net_texts::kConnectTimedOut, {address, Millis(o.connect_timeout)});
    }
    Fail(net_texts::kCannotConnect, {address, Reason(ec)});
  }
  // Small request/answer exchanges: never wait for Nagle.
  stream->socket().set_option(tcp::no_delay(true), ec);
  stream->expires_never();
  // Requests wait in poll with their own deadline (Post), never in a blocking call.
  stream->socket().non_blocking(true, ec);
}

void HttpClient::Impl::Secure(const HttpClientOptions& o, const std::string& address,
                              Clock::time_point deadline) {
  if (!tls) {
    tls = std::make_unique<TlsClient>(
        TlsClientOptions{o.tls_authority, o.tls_server_name.empty() ? o.host : o.tls_server_name});
  }
  tls->Handshake(Fd(), address, o.connect_timeout, deadline);
}

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() { Close(); }

std::string FormatAddress(const std::string& host, int port) {
  // A numeric IPv6 address needs brackets before the port.
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + std::to_string(port);
  return host + ":" + std::to_string(port);
}

std::string HttpClient::Address() const { return FormatAddress(options_.host, options_.port); }

void HttpClient::SetLimits(const HttpClientOptions& limits) {
  options_.connect_timeout = limits.connect_timeout;
  options_.request_timeout = limits.request_timeout;
  options_.max_body_bytes = limits.max_body_bytes;
}

bool HttpClient::IsOpen() const { return impl_->stream.has_value(); }

void HttpClient::Close() noexcept {
  if (!impl_->stream) return;
  if (impl_->tls) impl_->tls->End();
  error_code ignored;
  impl_->stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
  impl_->stream->socket().close(ignored);
  impl_->stream.reset();
  impl_->buffer.clear();
}

void HttpClient::Open() {
  Close();
  const auto deadline = Clock::now() + options_.connect_timeout;
  const std::string address = Address();
  impl_->Connect(impl_->Resolve(options_, address, deadline), options_, address, deadline);
  if (!options_.tls_authority.empty()) {
    try {
      impl_->Secure(options_, address, deadline);
    } catch (...) {
      Close();
      throw;
    }
  }
  ++open_count_;
}

bool HttpClient::StillUsable() const {
  if (!impl_->stream) return false;
  // Bytes left over from an earlier answer mean the stream is out of step.
  if (impl_->buffer.size() != 0) return false;
  pollfd p{};
  p.fd = impl_->Fd();
  p.events = POLLIN;
  const int r = ::poll(&p, 1, 0);
  // Between requests an open connection has nothing to read: readable means the
  // server closed it (end of stream or reset) or sent something unasked.
  if (!impl_->tls) return r == 0;
  if (r == 0 && !impl_->tls->HasBuffered()) return true;
  // Over TLS the server may also have sent records that carry no data (new session
  // tickets): the read takes them and finds nothing to return. Data, an end of the
  // session or a failure: not usable.
  char byte;
  const TlsStep step = impl_->tls->Read(&byte, 1);
  return step.n < 0 && step.wait == POLLIN;
}

namespace {

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// The bytes of a POST of `body` to `target` on `host`, with the session's token if one
// is set. Throws ESocketError for a target or host that would break the request line.
std::string FormatRequest(const std::string& target, const std::string& host,
                          const std::string& body) {
  if (HasLineBreak(target) || HasLineBreak(host) || target.find(' ') != std::string::npos) {
    Fail(net_texts::kBadAddress, {host});
  }
  std::string wire;
  wire.reserve(body.size() + 192 + target.size());
  wire += "POST ";
  wire += target;
  wire += " HTTP/1.1\r\nHost: ";
  wire += host;
  static const std::string identity = ProgramIdentity("planner");
  wire += "\r\nUser-Agent: ";
  wire += identity;
  if (const std::string token = SessionToken(); !token.empty() && !HasLineBreak(token)) {
    wire += "\r\nAuthorization: Bearer ";
    wire += token;
  }
  wire += "\r\nContent-Type: application/json\r\nAccept: application/json\r\nContent-Length: ";
  wire += std::to_string(body.size());
  wire += "\r\n\r\n";
  wire += body;
  return wire;
}

// How far one attempt to write a request got.
struct Sent {
  size_t written = 0;
  bool timed_out = false;
  int failure = 0;  // the errno of a failed send, when neither whole nor timed out
};

// One send or recv on the connection: on the socket itself, or through its TLS session.
// A step that must wait says for what.
TlsStep Transfer(int fd, TlsClient* tls, bool write, char* data, size_t size) {
  if (tls) return write ? tls->Write(data, size) : tls->Read(data, size);
  const ssize_t n = write ? ::send(fd, data, size, MSG_NOSIGNAL) : ::recv(fd, data, size, 0);
  if (n >= 0) return {n, 0, 0};
  if (errno == EAGAIN || errno == EWOULDBLOCK)
    return {-1, static_cast<short>(write ? POLLOUT : POLLIN), 0};
  return {-1, 0, errno};
}

// Writes `wire` to the non-blocking socket `fd` (through `tls` when given) until all of
// it is out, the deadline passes or a send fails.
Sent SendAll(int fd, TlsClient* tls, const std::string& wire, Clock::time_point deadline) {
  Sent sent;
  while (sent.written < wire.size()) {
    const TlsStep n = Transfer(fd, tls, true, const_cast<char*>(wire.data()) + sent.written,
                               wire.size() - sent.written);
    if (n.n > 0) {
      sent.written += static_cast<size_t>(n.n);
    } else if (n.n < 0 && n.error == EINTR) {
      continue;
    } else if (n.n < 0 && n.wait != 0) {
      if (!WaitReady(fd, n.wait, deadline)) {
        sent.timed_out = true;
        break;
      }
    } else {
      sent.failure = n.n < 0 ? n.error : EPIPE;
      break;
    }
  }
  return sent;
}

using AnswerParser = http::response_parser<http::string_body>;

// Why an answer could not be read whole; all false and no code: it was.
struct ReadFault {
  error_code ec;
  bool timed_out = false;
  bool closed_early = false;
  explicit operator bool() const { return ec || timed_out || closed_early; }
};

// Feeds the parser what `buffer` holds. A parser that wants more says so and uses
// nothing; an answer over `max_body` is refused as soon as its header says so.
error_code ParseBuffered(AnswerParser& parser, beast::flat_buffer& buffer, size_t max_body) {
  error_code ec;
  while (buffer.size() > 0 && !parser.is_done()) {
    error_code pec;
    const size_t used = parser.put(buffer.data(), pec);
    buffer.consume(used);
    if (pec == http::error::need_more) break;
    if (pec) {
      ec = pec;
      break;
    }
    if (used == 0) break;
  }
  if (!ec && parser.is_header_done()) {
    // Checked here as well: the eager parser does not always report an oversized
    // Content-Length before the body arrives.
    const auto length = parser.content_length();
    if (length && *length > max_body) ec = http::error::body_limit;
  }
  return ec;
}

// Reads from the non-blocking socket `fd` (through `tls` when given) into `buffer` and
// the parser until the answer is whole, the deadline passes, the connection ends or a
// read fails.
ReadFault ReadAnswer(int fd, TlsClient* tls, AnswerParser& parser, beast::flat_buffer& buffer,
                     Clock::time_point deadline, size_t max_body) {
  ReadFault fault;
  // Nothing of the answer can be there the moment the request is out: the first read
  // waits for it in poll instead of finding the socket empty first.
  bool wait_first = buffer.size() == 0 && !(tls && tls->HasBuffered());
  for (;;) {
    fault.ec = ParseBuffered(parser, buffer, max_body);
    if (fault.ec || parser.is_done()) break;
    if (wait_first) {
      wait_first = false;
      if (!WaitReady(fd, POLLIN, deadline)) {
        fault.timed_out = true;
        break;
      }
    }
    const auto room = buffer.prepare(16 * 1024);
    const TlsStep step = Transfer(fd, tls, false, static_cast<char*>(room.data()), room.size());
    const ssize_t n = step.n;
    if (n > 0) {
      buffer.commit(static_cast<size_t>(n));
    } else if (n == 0) {
      // An answer delimited by the end of the connection ends here; anything else was
      // cut off.
      error_code pec;
      if (parser.is_header_done() && parser.need_eof()) parser.put_eof(pec);
      if (!parser.is_done()) fault.closed_early = true;
      break;
    } else if (step.error == EINTR) {
      continue;
    } else if (step.wait != 0) {
      if (!WaitReady(fd, step.wait, deadline)) {
        fault.timed_out = true;
        break;
      }
    } else if (step.error == ECONNRESET) {
      fault.closed_early = true;
      break;
    } else {
      fault.ec = error_code(step.error, boost::system::system_category());
      break;
    }
  }
  return fault;
}

// Throws the ESocketError that tells the planner why the answer of `host` was not read.
[[noreturn]] void FailReading(const ReadFault& fault, const std::string& host,
                              const HttpClientOptions& options) {
  if (fault.timed_out) Fail(net_texts::kNoAnswer, {host, Millis(options.request_timeout)});
  if (fault.closed_early) Fail(net_texts::kClosedBeforeAnswer, {host});
  if (fault.ec == http::error::body_limit) {
    Fail(net_texts::kAnswerTooLarge, {host, std::to_string(options.max_body_bytes)});
  }
  if (IsSystemError(fault.ec)) Fail(net_texts::kReceiveFailed, {host, Reason(fault.ec)});
  Fail(net_texts::kBadAnswer, {host, net_texts::kAnswerNotHttp});
}

}  // namespace

void HttpClient::Send(const std::string& wire, bool reused, Clock::time_point deadline) {
  for (;;) {
    const Sent sent = SendAll(impl_->Fd(), impl_->tls.get(), wire, deadline);
    if (sent.written == wire.size()) return;
    Close();
    // The server dropped the idle connection and nothing of this request reached it:
    // sending it on a fresh connection cannot apply it twice.
    if (reused && sent.written == 0 && !sent.timed_out) {
      reused = false;
      Open();
      continue;
    }
    const std::string host = Address();
    if (sent.timed_out) Fail(net_texts::kSendTimedOut, {host, Millis(options_.request_timeout)});
    Fail(net_texts::kSendFailed, {host, SystemReason(sent.failure)});
  }
}

HttpResponse HttpClient::Receive(Clock::time_point deadline) {
  AnswerParser parser;
  parser.header_limit(kMaxHeaderBytes);
  parser.body_limit(options_.max_body_bytes);
  parser.eager(true);
  const ReadFault fault = ReadAnswer(impl_->Fd(), impl_->tls.get(), parser, impl_->buffer, deadline,
                                     options_.max_body_bytes);
  if (fault) {
    Close();
    FailReading(fault, Address(), options_);
  }
  auto& res = parser.get();
  HttpResponse out;
  out.status = static_cast<int>(res.result_int());
  out.reason = std::string(res.reason());
  out.content_type = std::string(res[http::field::content_type]);
  out.server = std::string(res[http::field::server]);
  out.body = std::move(res.body());
  if (!res.keep_alive()) Close();
  return out;
}

// One request is one send and, once the answer is there, as few reads as it takes:
// the socket is non-blocking and each wait is a poll bounded by the request's deadline,
// so a call costs a handful of system calls and no timer.
HttpResponse HttpClient::Post(const std::string& target, const std::string& body) {
  const std::string wire = FormatRequest(target, Address(), body);
  bool reused = IsOpen();
  if (reused && !StillUsable()) {
    Close();
    reused = false;
  }
  if (!IsOpen()) Open();
  const auto deadline = Clock::now() + options_.request_timeout;
  Send(wire, reused, deadline);
  return Receive(deadline);
}

}  // namespace platform
