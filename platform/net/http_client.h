// HttpClient: one HTTP/1.1 keep-alive connection to one server, used synchronously.
// It is the transport under TSocketConnection; the Boost.Beast client stays in the
// source file.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// "host:port" for messages and the Host header; a numeric IPv6 host gets brackets.
std::string FormatAddress(const std::string& host, int port);

struct HttpClientOptions {
  std::string host;
  int port = 0;
  std::chrono::milliseconds connect_timeout{3000};
  std::chrono::milliseconds request_timeout{30000};
  size_t max_body_bytes = size_t{256} << 20;
  // TLS when an authority is given: the server's certificate must chain to the PEM
  // certificate(s) of this file and name tls_server_name (empty: `host`). The connect
  // time-out then bounds the handshake too.
  std::string tls_authority;
  std::string tls_server_name;
};

struct HttpResponse {
  int status = 0;
  std::string reason;
  std::string content_type;
  std::string server;  // the Server header: how the service names itself
  std::string body;
};

// The session every request of this process carries, as `Authorization: Bearer <token>`:
// the host's signed-in account, given by the service's sign-in. Empty (the default): no
// such header, as for a service without accounts. Thread-safe; takes effect from the
// next request.
void SetSessionToken(std::string token);

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Opens the TCP connection (closing any open one first), and over TLS completes the
  // handshake. Throws ESocketError with a message naming the address when resolving,
  // connecting or the handshake fails or times out, or the server's certificate is not
  // the one expected.
  void Open();

  // Closes the connection, if open. Never throws.
  void Close() noexcept;

  bool IsOpen() const;

  // Sends one POST of `body` (application/json) to `target` and reads the whole
  // answer. Opens the connection when none is open. When the open connection turns out
  // to have been closed by the server before any byte of this request was written, it
  // is reopened once and the request sent on the new one; after a byte has been
  // written a failure is final. Throws ESocketError on a transport failure or time-out
  // (a text of platform/net/net_texts.h naming the service's address), and then leaves
  // the connection closed. A server answer asking to close ("Connection: close") closes
  // it after reading.
  HttpResponse Post(const std::string& target, const std::string& body);

  // TCP connections opened so far.
  int64_t OpenCount() const { return open_count_; }

  const HttpClientOptions& Options() const { return options_; }

  // Takes the time-outs and the body limit of `limits` (host and port stay); they apply
  // from the next Open or Post on.
  void SetLimits(const HttpClientOptions& limits);

 private:
  struct Impl;
  std::string Address() const;
  bool StillUsable() const;

  // Writes a whole request on the open connection by `deadline`, with Post's one retry
  // on a fresh connection; `reused` says the connection served earlier requests. Throws
  // ESocketError, leaving the connection closed.
  void Send(const std::string& wire, bool reused, std::chrono::steady_clock::time_point deadline);

  // Reads one whole answer from the open connection by `deadline`, closing it when the
  // answer asks to. Throws ESocketError, leaving the connection closed.
  HttpResponse Receive(std::chrono::steady_clock::time_point deadline);

  HttpClientOptions options_;
  std::unique_ptr<Impl> impl_;
  int64_t open_count_ = 0;
};

}  // namespace platform
