#include "platform/net/http_client.h"

#include <poll.h>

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
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "platform/core/exceptions.h"

namespace platform {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

namespace {

// Answer headers beyond this are refused; ours are a few hundred bytes.
constexpr uint32_t kMaxHeaderBytes = 64 * 1024;

std::string Millis(std::chrono::milliseconds ms) { return std::to_string(ms.count()) + " ms"; }

}  // namespace

struct HttpClient::Impl {
  asio::io_context ioc{1};
  std::optional<beast::tcp_stream> stream;
  beast::flat_buffer buffer;

  // Runs the queued asynchronous operation to completion on this thread.
  void RunOnce() {
    ioc.restart();
    ioc.run();
  }
};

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

  // Name resolution may block on DNS; it runs under the connect deadline too.
  tcp::resolver resolver(impl_->ioc);
  asio::steady_timer timer(impl_->ioc);
  tcp::resolver::results_type endpoints;
  error_code ec;
  bool timed_out = false;
  timer.expires_at(deadline);
  resolver.async_resolve(options_.host, std::to_string(options_.port),
                         tcp::resolver::numeric_service,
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
  impl_->RunOnce();
  if (timed_out) {
    throw ESocketError("Timed out resolving the application server address " + address + " after " +
                       Millis(options_.connect_timeout));
  }
  if (ec) {
    throw ESocketError("Cannot resolve the application server address " + address + ": " +
                       ec.message());
  }

  impl_->stream.emplace(impl_->ioc);
  impl_->stream->expires_at(deadline);
  impl_->stream->async_connect(endpoints,
                               [&](const error_code& e, const tcp::endpoint&) { ec = e; });
  impl_->RunOnce();
  if (ec) {
    impl_->stream.reset();
    if (ec == beast::error::timeout) {
      throw ESocketError("Timed out connecting to the application server at " + address +
                         " after " + Millis(options_.connect_timeout));
    }
    throw ESocketError("Cannot connect to the application server at " + address + ": " +
                       ec.message());
  }
  // Small request/answer exchanges: never wait for Nagle.
  impl_->stream->socket().set_option(tcp::no_delay(true), ec);
  impl_->stream->expires_never();
  ++open_count_;
}

bool HttpClient::StillUsable() const {
  if (!impl_->stream) return false;
  // Bytes left over from an earlier answer mean the stream is out of step.
  if (impl_->buffer.size() != 0) return false;
  pollfd p{};
  p.fd = impl_->stream->socket().native_handle();
  p.events = POLLIN;
  const int r = ::poll(&p, 1, 0);
  // Between requests an open connection has nothing to read: readable means the
  // server closed it (end of stream or reset) or sent something unasked.
  return r == 0;
}

HttpResponse HttpClient::Post(const std::string& target, const std::string& body,
                              const std::string& what) {
  http::request<http::string_body> req{http::verb::post, target, 11};
  req.set(http::field::host, Address());
  req.set(http::field::user_agent, "planner");
  req.set(http::field::content_type, "application/json");
  req.set(http::field::accept, "application/json");
  req.keep_alive(true);
  req.body() = body;
  req.prepare_payload();

  bool reused = IsOpen();
  if (reused && !StillUsable()) {
    Close();
    reused = false;
  }
  if (!IsOpen()) Open();

  const auto deadline = Clock::now() + options_.request_timeout;
  error_code ec;
  for (;;) {
    size_t written = 0;
    impl_->stream->expires_at(deadline);
    http::async_write(*impl_->stream, req, [&](const error_code& e, size_t n) {
      ec = e;
      written = n;
    });
    impl_->RunOnce();
    if (!ec) break;
    Close();
    // The server dropped the idle connection and nothing of this request reached it:
    // sending it on a fresh connection cannot apply it twice.
    if (reused && written == 0 && ec != beast::error::timeout) {
      reused = false;
      Open();
      continue;
    }
    if (ec == beast::error::timeout) {
      throw ESocketError("Timed out sending " + what + " to the application server at " +
                         Address() + " after " + Millis(options_.request_timeout));
    }
    throw ESocketError("Connection to the application server at " + Address() +
                       " failed while sending " + what + ": " + ec.message());
  }

  http::response_parser<http::string_body> parser;
  parser.header_limit(kMaxHeaderBytes);
  parser.body_limit(options_.max_body_bytes);

  // The header first: reading the whole message at once lets an oversized
  // Content-Length through, as the parser's eager mode drops that error.
  http::async_read_header(*impl_->stream, impl_->buffer, parser,
                          [&](const error_code& e, size_t) { ec = e; });
  impl_->RunOnce();
  if (!ec) {
    const auto length = parser.content_length();
    if (length && *length > options_.max_body_bytes) {
      ec = http::error::body_limit;
    } else if (!parser.is_done()) {
      http::async_read(*impl_->stream, impl_->buffer, parser,
                       [&](const error_code& e, size_t) { ec = e; });
      impl_->RunOnce();
    }
  }
  if (ec) {
    Close();
    if (ec == beast::error::timeout) {
      throw ESocketError("No answer to " + what + " from the application server at " + Address() +
                         " within " + Millis(options_.request_timeout));
    }
    if (ec == http::error::body_limit) {
      throw ESocketError("The answer to " + what + " from the application server at " + Address() +
                         " is larger than the limit of " + std::to_string(options_.max_body_bytes) +
                         " bytes");
    }
    if (ec == http::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset) {
      throw ESocketError("The application server at " + Address() +
                         " closed the connection before answering " + what);
    }
    throw ESocketError("Connection to the application server at " + Address() +
                       " failed while receiving the answer to " + what + ": " + ec.message());
  }

  auto& res = parser.get();
  HttpResponse out;
  out.status = static_cast<int>(res.result_int());
  out.reason = std::string(res.reason());
  out.content_type = std::string(res[http::field::content_type]);
  out.body = std::move(res.body());
  if (res.keep_alive()) {
    impl_->stream->expires_never();
  } else {
    Close();
  }
  return out;
}

}  // namespace platform
