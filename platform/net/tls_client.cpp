/*
 * Runs the client side of TLS over a socket that the caller opened and still owns. Handshake
 * creates the context on first use and a new session for each socket, then repeats SSL_connect,
 * waiting for readiness until the deadline. After it succeeds, Write and Read make one attempt
 * each and return a TlsStep that says how many bytes moved, what to poll for, or which error ended
 * the session. OpenSSL reaches the socket through a small custom BIO, and Impl::Step translates
 * the results of connect, write and read alike.
 */
#include "platform/net/tls_client.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fstream>

#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"
#include "platform/net/fd_wait.h"
#include "platform/net/net_texts.h"

namespace platform {
namespace {

// The socket under the session, written with MSG_NOSIGNAL: a server gone away is an
// error of the call, never a SIGPIPE that ends the host.
int SocketOf(BIO* b) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b))); }

// Tells OpenSSL whether a failure is temporary: with the retry flag set, SSL_get_error reports a
// wanted write; without it, -1 counts as a real I/O error. The flags are cleared first so that an
// earlier attempt's flag cannot mislead.
int BioWrite(BIO* b, const char* data, int size) {
  BIO_clear_retry_flags(b);
  for (;;) {
    const ssize_t n = ::send(SocketOf(b), data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(b);
    return -1;
  }
}

int BioRead(BIO* b, char* data, int size) {
  BIO_clear_retry_flags(b);
  for (;;) {
    const ssize_t n = ::recv(SocketOf(b), data, static_cast<size_t>(size), 0);
    // A return of 0 means the peer closed its side; no retry flag is set, so OpenSSL does not take
    // it for a wait.
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_read(b);
    return -1;
  }
}

// OpenSSL flushes its output during the handshake and treats a flush that does not return 1 as a
// failure. Nothing is buffered here, so reporting success is enough.
long BioCtrl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int BioCreate(BIO* b) {
  // BIO_read and BIO_write refuse a BIO that is not marked as initialised.
  BIO_set_init(b, 1);
  return 1;
}

// Built once, on first use, and shared by all sessions for the life of the process. It has no
// destroy callback, so freeing a BIO leaves the socket open for its owner to close.
BIO_METHOD* SocketMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "planner socket");
    BIO_meth_set_write(m, BioWrite);
    BIO_meth_set_read(m, BioRead);
    BIO_meth_set_ctrl(m, BioCtrl);
    BIO_meth_set_create(m, BioCreate);
    return m;
  }();
  return method;
}

// The library's reasons for the last failure; the queue is left empty.
std::string LibraryReason() {
  std::string reason;
  while (const unsigned long e = ERR_get_error()) {
    const char* text = ERR_reason_error_string(e);
    if (!text) continue;
    if (!reason.empty()) reason += "; ";
    reason += text;
  }
  return reason.empty() ? "erro desconhecido" : reason;
}

bool IsIpAddress(const std::string& text) {
  // Sixteen bytes hold an IPv6 address, the larger of the two forms; the parsed value itself is
  // discarded.
  unsigned char buf[16];
  return inet_pton(AF_INET, text.c_str(), buf) == 1 || inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

// The context the client's sessions share: TLS 1.2 or later, the server verified
// against the authority file.
SSL_CTX* NewContext(const std::string& file, const std::string& address) {
  // Opened first only to tell a file that cannot be read from one that OpenSSL can read but not
  // use, which gets its own message below.
  if (std::ifstream in(file, std::ios::binary); !in) {
    throw ESocketError(FillText(net_texts::kTlsAuthorityUnreadable, {file, SystemReason(errno)}));
  }
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) throw ESocketError(FillText(net_texts::kTlsFailed, {address, LibraryReason()}));
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_options(
      ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Lets a write that had to wait be repeated from a different buffer address; the content and
  // length must still be the same.
  SSL_CTX_set_mode(ctx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // With no callback to overrule it, a failed verification ends the handshake.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // A record comes in one recv with what follows it, not its header first.
  SSL_CTX_set_read_ahead(ctx, 1);
  if (SSL_CTX_load_verify_locations(ctx, file.c_str(), nullptr) != 1) {
    SSL_CTX_free(ctx);
    ERR_clear_error();
    throw ESocketError(FillText(net_texts::kTlsAuthorityInvalid, {file}));
  }
  return ctx;
}

// A session over the socket `fd` that will check the server's certificate names `name`
// (a host name, also sent to the server, or an address).
SSL* NewSession(SSL_CTX* ctx, int fd, const std::string& address, const std::string& name) {
  SSL* ssl = SSL_new(ctx);
  BIO* bio = ssl ? BIO_new(SocketMethod()) : nullptr;
  if (!bio) {
    if (ssl) SSL_free(ssl);
    throw ESocketError(FillText(net_texts::kTlsFailed, {address, LibraryReason()}));
  }
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  // The session now owns the BIO, passed once for reading and once for writing, and SSL_free
  // releases it.
  SSL_set_bio(ssl, bio, bio);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  // Refuses wildcards that cover only part of a label, such as "f*"; a whole-label "*" can still
  // match.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // An address is compared with the certificate's IP entries and is not sent as a server name,
  // since that TLS extension carries host names only.
  if (IsIpAddress(name)) {
    X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str());
  } else {
    // SSL_set_tlsext_host_name, without the macro's cast.
    SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
             const_cast<char*>(name.c_str()));
    X509_VERIFY_PARAM_set1_host(param, name.c_str(), name.size());
  }
  return ssl;
}

// What the planner is told of a handshake that failed with `verdict` from the
// certificate's verification; `reason` when the certificate was not the trouble.
ESocketError HandshakeError(long verdict, const std::string& address, const std::string& name,
                            const std::string& reason) {
  switch (verdict) {
    // X509_V_OK does not mean the certificate was accepted: it is also the value when the
    // handshake failed before any certificate was checked.
    case X509_V_OK:
      return ESocketError(FillText(net_texts::kTlsFailed, {address, reason}));
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return ESocketError(FillText(net_texts::kTlsWrongServer, {address, name}));
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return ESocketError(FillText(net_texts::kTlsOutOfValidity, {address}));
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      return ESocketError(FillText(net_texts::kTlsUntrusted, {address}));
    default:
      return ESocketError(
          FillText(net_texts::kTlsNotVerified, {address, X509_verify_cert_error_string(verdict)}));
  }
}

}  // namespace

struct TlsClient::Impl {
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  bool broken = false;  // a failed step: the session may not be shut down politely

  ~Impl() {
    if (ssl) SSL_free(ssl);
    if (ctx) SSL_CTX_free(ctx);
  }

  TlsStep Step(int result) {
    if (result > 0) return {result, 0, 0};
    // Saved at once, because later library calls may overwrite errno before the SYSCALL case reads
    // it.
    const int error = errno;
    switch (SSL_get_error(ssl, result)) {
      case SSL_ERROR_WANT_READ:
        return {-1, POLLIN, 0};
      case SSL_ERROR_WANT_WRITE:
        return {-1, POLLOUT, 0};
      // The peer ended the session with close_notify: an orderly end, reported as 0 bytes with no
      // wait and no error, so `broken` stays false.
      case SSL_ERROR_ZERO_RETURN:
        return {0, 0, 0};
      case SSL_ERROR_SYSCALL:
        broken = true;
        ERR_clear_error();
        // The transport can fail without setting errno, for instance on an unexpected end;
        // ECONNRESET then stands in, so the error is never 0.
        return {-1, 0, error != 0 ? error : ECONNRESET};
      default:
        broken = true;
        ERR_clear_error();
        return {-1, 0, EPROTO};
    }
  }
};

TlsClient::TlsClient(TlsClientOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>()) {}

TlsClient::~TlsClient() { End(); }

// Frees the session but keeps the context for the next Handshake. SSL_shutdown may still write to
// the socket, so the caller must close the descriptor only after this has run.
void TlsClient::End() noexcept {
  if (!impl_->ssl) return;
  // Says close_notify if it can go at once; never waits for the answer.
  if (!impl_->broken) SSL_shutdown(impl_->ssl);
  SSL_free(impl_->ssl);
  impl_->ssl = nullptr;
  impl_->broken = false;
  ERR_clear_error();
}

// The deadline bounds the waiting, while `timeout` only supplies the number in the message. The
// socket must be non-blocking, or SSL_connect would block inside the kernel past the deadline.
void TlsClient::Handshake(int fd, const std::string& address, std::chrono::milliseconds timeout,
                          std::chrono::steady_clock::time_point deadline) {
  End();
  // SSL_get_error also looks at the thread's error queue, so a leftover entry could make a mere
  // wait look like a failure. Write and Read clear it for the same reason.
  ERR_clear_error();
  if (!impl_->ctx) impl_->ctx = NewContext(options_.authority_file, address);
  impl_->ssl = NewSession(impl_->ctx, fd, address, options_.server_name);
  for (;;) {
    const TlsStep step = impl_->Step(SSL_connect(impl_->ssl));
    if (step.n > 0) return;
    if (step.wait != 0) {
      if (WaitReady(fd, step.wait, deadline)) continue;
      End();
      throw ESocketError(
          FillText(net_texts::kTlsTimedOut, {address, std::to_string(timeout.count())}));
    }
    // Read before End(), which frees the session holding the verdict.
    const long verdict = SSL_get_verify_result(impl_->ssl);
    const std::string reason =
        step.n == 0 ? std::string("o serviço encerrou a conexão") : LibraryReason();
    End();
    throw HandshakeError(verdict, address, options_.server_name, reason);
  }
}

// Needs a session from a successful Handshake. When the step asks for a wait, poll for the
// returned events, which may be POLLIN even for a write, and repeat with the same bytes. Sizes
// above INT_MAX are cut to it, so the caller must advance by the returned count.
TlsStep TlsClient::Write(const char* data, size_t size) {
  ERR_clear_error();
  return impl_->Step(
      SSL_write(impl_->ssl, data, static_cast<int>(std::min<size_t>(size, INT_MAX))));
}

TlsStep TlsClient::Read(char* data, size_t size) {
  ERR_clear_error();
  return impl_->Step(SSL_read(impl_->ssl, data, static_cast<int>(std::min<size_t>(size, INT_MAX))));
}

// With read-ahead, bytes may already sit inside the session while poll sees an idle socket, so ask
// this before waiting. True does not promise application data: the bytes may be an incomplete
// record.
bool TlsClient::HasBuffered() const { return impl_->ssl && SSL_has_pending(impl_->ssl) == 1; }

}  // namespace platform
