// TSocketConnection: the connection to a remote data module on the application server,
// reached as JSON-RPC 2.0 over HTTP/1.1 keep-alive (POST /rpc/<ServerName>), and the
// dispatch object through which the screen makes late-bound calls by method name.
//
// Not thread-safe: a connection and its dispatch objects are used from one thread,
// one call at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/variant.h"

namespace platform {

class TSocketConnection;
class HttpClient;
struct HttpClientOptions;

// The dispatch object of the remote data module. A light handle: it refers to its
// connection, which must outlive it; copying it copies the reference.
class AppServerDispatch {
 public:
  explicit AppServerDispatch(TSocketConnection& connection) : connection_(&connection) {}

  // Makes one remote call of `method` with positional `args` and returns the call's
  // JSON-RPC `result` as a Variant (see TSocketConnection::Call for the mapping and the
  // errors).
  Variant Call(const std::string& method, const std::vector<Variant>& args = {}) const;

 private:
  TSocketConnection* connection_;
};

class TSocketConnection : public TComponent {
 public:
  static constexpr std::chrono::milliseconds kDefaultConnectTimeout{3000};
  static constexpr std::chrono::milliseconds kDefaultCallTimeout{30000};
  static constexpr size_t kDefaultMaxResponseBytes = size_t{256} << 20;

  explicit TSocketConnection(TComponent* owner);
  ~TSocketConnection() override;

  // Address of the application server. Host is a name or a numeric address; Port
  // 1..65535. They and ServerName can only be changed while not connected (an
  // ESocketError otherwise; assigning the current value is always allowed).
  const std::string& Host() const { return host_; }
  void SetHost(const std::string& host);
  int Port() const { return port_; }
  void SetPort(int port);

  // Registered name of the remote data module, e.g. "KDM05800.rdmPlanejEquip". It is
  // the last segment of the request path and is sent as given (it must not contain
  // '/', '?', '#', blanks or control characters: checked when connecting).
  const std::string& ServerName() const { return server_name_; }
  void SetServerName(const std::string& name);

  // Time-outs. The connect time-out bounds name resolution plus the TCP connect; the
  // call time-out bounds sending one request and receiving its whole answer. Both must
  // be positive (EConvertError otherwise).
  std::chrono::milliseconds ConnectTimeout() const { return connect_timeout_; }
  void SetConnectTimeout(std::chrono::milliseconds timeout);
  std::chrono::milliseconds CallTimeout() const { return call_timeout_; }
  void SetCallTimeout(std::chrono::milliseconds timeout);

  // TLS: with an authority file (PEM) the connection is encrypted, and the server's
  // certificate must chain to that authority and name TlsServerName (empty: Host); a
  // mismatch fails the connect with ESocketError saying which. Empty (the default):
  // plain HTTP. Changed only while not connected, as Host.
  const std::string& TlsAuthority() const { return tls_authority_; }
  void SetTlsAuthority(const std::string& file);
  const std::string& TlsServerName() const { return tls_server_name_; }
  void SetTlsServerName(const std::string& name);

  // Largest answer body accepted; a larger one fails the call with ESocketError without
  // being buffered. Must be positive.
  size_t MaxResponseBytes() const { return max_response_bytes_; }
  void SetMaxResponseBytes(size_t bytes);

  // Connected: True once a connect succeeded and until it is set to False or the
  // component is destroyed. Setting it to True when it is False runs BeforeConnect,
  // then opens a TCP connection to Host:Port and checks that the server hosts
  // ServerName; any failure leaves it False and raises (ESocketError for the transport
  // and for a server that does not host ServerName, or whatever BeforeConnect raised).
  // Setting it to False closes the transport. Setting the current value does nothing
  // (BeforeConnect does not run).
  bool Connected() const { return connected_; }
  void SetConnected(bool value);

  // Fires on every False → True change of Connected, before anything else is done, with
  // this connection as Sender. Its handler typically sets Host and Port. An exception
  // from it vetoes the connect: Connected stays False and the exception propagates.
  Event<TObject*> BeforeConnect;

  // The remote data module's dispatch object. Read anew for each call; it never
  // connects by itself.
  AppServerDispatch AppServer() { return AppServerDispatch(*this); }

  // One remote call. Precondition: Connected (ESocketError otherwise). The arguments
  // travel as JSON values (text, numbers, null, Booleans, TDateTime as ISO 8601 text,
  // arrays, packets as their JSON objects). The result comes back as:
  //   null, Boolean, integer, double, text      → the same Variant kind (date-times
  //                                               arrive as text)
  //   array                                     → Array, element by element
  //   object with "fields" and "rows"           → data packet
  //   object with "fields" and "changes"        → change packet
  //   any other object                          → Array of [name, value] pairs, one
  //                                               two-element Array per member
  //                                               (see FindMember in result_object.h)
  // Errors: a JSON-RPC error object raises EServerError with its message; a transport
  // failure, time-out, HTTP error status or malformed answer raises ESocketError; a
  // malformed packet inside the result raises EPacketError; an argument that cannot be
  // sent (text that is not UTF-8) raises EConvertError before anything is sent.
  // Connected stays True after any of them: a transport that broke is reopened by the
  // next call. A keep-alive transport found closed by the server before a request is
  // written is reopened for that request; once any byte of a request has been written
  // it is never sent again, so a call is never applied twice.
  Variant Call(const std::string& method, const std::vector<Variant>& args);

  // Number of TCP connections opened so far (diagnostics and tests).
  int64_t TransportOpenCount() const;

  // How the service named itself when the connection was made ("planner-server/0.1
  // protocol/1"; empty while not connected or when it said nothing). Connecting to a
  // service whose protocol is newer than this build's fails with ESocketError saying
  // this program is older; this program names itself the same way to the service.
  const std::string& ServerIdentity() const { return server_identity_; }

 protected:
  // The two halves of SetConnected, for derived connection components that change
  // how a failure is reported. DoConnect runs BeforeConnect and connects; DoDisconnect
  // closes. SetConnected calls them only on an actual change.
  virtual void DoConnect();
  virtual void DoDisconnect();

 private:
  void CheckNotConnected(const char* property) const;
  std::string Target() const;
  std::string Address() const;
  HttpClientOptions Options() const;

  std::string host_;
  int port_ = 0;
  std::string server_name_;
  std::string tls_authority_;
  std::string tls_server_name_;
  std::chrono::milliseconds connect_timeout_ = kDefaultConnectTimeout;
  std::chrono::milliseconds call_timeout_ = kDefaultCallTimeout;
  size_t max_response_bytes_ = kDefaultMaxResponseBytes;
  bool connected_ = false;
  int64_t next_id_ = 1;
  std::unique_ptr<HttpClient> http_;
  std::string server_identity_;
};

}  // namespace platform
