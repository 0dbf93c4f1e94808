// TlsClient: the TLS layer of HttpClient over its connected non-blocking socket. The
// server's certificate must chain to the configured authority and name the expected
// server (a host name or an IP address); anything else ends the connection before a
// byte of a request is sent, with a text of net_texts.h saying why.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

namespace platform {

struct TlsClientOptions {
  std::string authority_file;  // PEM: the certificate(s) of the authority to trust
  std::string server_name;     // what the server's certificate must name
};

// One step of a read or a write. n > 0: bytes moved; n == 0 (a read): the server ended
// the session; n < 0: `wait` holds the poll events to wait for before trying the same
// step again, or, when 0, `error` holds the errno of the failure.
struct TlsStep {
  ssize_t n = 0;
  short wait = 0;
  int error = 0;
};

class TlsClient {
 public:
  // Reads nothing yet: the authority is loaded by the first Handshake.
  explicit TlsClient(TlsClientOptions options);
  ~TlsClient();
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  // Starts a session over the connected non-blocking socket `fd` and completes the
  // handshake by `deadline` (`timeout` is that bound, for the message). Throws
  // ESocketError naming `address`: the authority file unreadable or holding no
  // certificate, the time-out, a certificate of another server, from another authority
  // or out of its validity, or any other failure of the handshake. The session is ended
  // then.
  void Handshake(int fd, const std::string& address, std::chrono::milliseconds timeout,
                 std::chrono::steady_clock::time_point deadline);

  // Ends the session, telling the server when the connection is still sound. Never
  // throws; nothing when there is none.
  void End() noexcept;

  // As send() and recv() on the session (see TlsStep). A write that asked to wait must
  // be repeated with the same bytes.
  TlsStep Write(const char* data, size_t size);
  TlsStep Read(char* data, size_t size);

  // Bytes held, decrypted or not, that a Read would take without touching the socket.
  bool HasBuffered() const;

 private:
  struct Impl;
  TlsClientOptions options_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
