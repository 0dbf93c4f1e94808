// HttpServer: the HTTP/1.1 transport of planner-server. Accepts connections on one
// address and reads requests with keep-alive on event loops that never wait for the
// database: a call (POST /rpc/...) that the handler cannot answer without waiting runs
// on a pool of workers and its answer is written by the loop when it is ready, so
// /health and the other connections keep answering while a call waits for a lock.
// Everything else (/health, 404, 405, and the calls that need no wait) is answered on
// the loop. Nothing here knows about the service.
//
// Limits and time-outs:
//   - a request header over header_limit is answered 431, a body declared or found
//     larger than body_limit 413, in both cases without reading the rest; the
//     connection is then closed;
//   - a keep-alive connection with no new request for idle_timeout is closed;
//   - a request that is not complete within request_timeout of its first byte is
//     closed unanswered (a stalled or slow client: nothing of it was run);
//   - a malformed request is answered 400 and closed; a Transfer-Encoding other than
//     chunked 501, a Content-Encoding other than identity 415, both closed;
//   - an HTTP/1.0 request with a Transfer-Encoding is answered and the connection
//     closed, whatever it asked: its framing is not to be trusted (RFC 9112, 6.1);
//   - one empty line before a request line is ignored;
//   - a request a browser page of another site could have sent (a foreign Origin, a
//     form or plain-text body, a Host that is not this server: request_guard.h) is
//     answered 403 or 415 from its header and closed; nothing of it runs;
//   - a call that finds no free worker within queue_timeout is answered 503 with
//     Retry-After (it never runs);
//   - the bytes held for requests not yet answered (read buffers and bodies, a body
//     counted at its declared length from its header on) are bounded in total by
//     request_memory and for each client address by client_memory: a request that
//     would pass either is answered 503 with Retry-After, unread, and closed.
// Over TLS (options.tls) the certificate and key are read when the server is made (a bad
// file throws there) and again by ReloadTls() or SIGHUP.
// Stop() (also SIGTERM and SIGINT when handle_signals is set) stops accepting, lets
// calls in progress finish and answer within `grace`, closes idle connections, and
// makes Run() return.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "server/call_log.h"
#include "server/request_guard.h"
#include "server/request_memory.h"
#include "server/rpc_handler.h"
#include "server/tls_context.h"

namespace server {

struct HttpServerOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 8211;  // 0: any free port (see Port())
  int threads = 4;
  size_t header_limit = 16 * 1024;
  size_t body_limit = 8 * 1024 * 1024;
  std::chrono::milliseconds idle_timeout{60'000};
  std::chrono::milliseconds request_timeout{30'000};
  // Workers that run calls; 0: four for each thread. More workers than database
  // connections, so writers waiting their turn (holding no connection) never leave the
  // reads without a worker.
  int workers = 0;
  std::chrono::milliseconds queue_timeout{10'000};
  size_t request_memory = 256 * 1024 * 1024;  // 0: no bound
  size_t client_memory = 64 * 1024 * 1024;    // 0: no bound
  std::chrono::milliseconds grace{10'000};
  bool handle_signals = false;
  RequestGuardOptions guard;
  // With a certificate every connection is TLS (1.2 or later), and with handle_signals
  // SIGHUP reloads both files; without one, plain HTTP as ever.
  TlsFiles tls;
};

class HttpServer {
 public:
  // Binds and listens now, so a bad address or a port in use fails here (throws
  // platform::Exception). The handler and the log must outlive the server.
  HttpServer(const RpcHandler& handler, CallLog& log, HttpServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The port actually bound.
  uint16_t Port() const;

  // Serves on `threads` threads (the caller's among them) until stopped. Returns the
  // number of calls still running after the grace period (0 after a clean stop); those
  // workers are left behind, and the server must then not be destroyed: the caller ends
  // the process instead.
  int Run();

  // Safe from any thread, also before Run().
  void Stop();

  // Reads the certificate and key files again (what SIGHUP does): connections accepted
  // afterwards get the new ones, those open keep theirs. A file that fails to load
  // leaves the current ones in use, and the log says why. Nothing without TLS. Safe from
  // any thread.
  void ReloadTls();

  class Impl;  // defined with the transport; public so its sessions can name it

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
