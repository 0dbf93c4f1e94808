// TNetConnection: the screens' connection to the application server. The platform's
// socket connection, with the host's time-outs and the ThrowException setting.
#pragma once

#include <string>
#include <vector>

#include "platform/core/variant.h"
#include "platform/net/socket_connection.h"

namespace framework {

class TNetConnection;

// The dispatch object of a TNetConnection (see TNetConnection::AppServer). A light
// handle to its connection, which must outlive it.
class TNetDispatch {
 public:
  explicit TNetDispatch(TNetConnection& connection) : connection_(&connection) {}

  // One remote call of `method` with positional `args`; the call's result as
  // platform::TSocketConnection::Call returns it. When the server answers with an
  // error object (the call could not be made) and ThrowException is false, the call
  // returns a failed result envelope with the server's message (protocol::ErrorEnvelope) in place
  // of raising, so the result check reports it like any failure of the service. Every
  // other error (transport, time-out, malformed answer) raises in both settings.
  platform::Variant Call(const std::string& method,
                         const std::vector<platform::Variant>& args = {}) const;

 private:
  TNetConnection* connection_;
};

class TNetConnection : public platform::TSocketConnection {
 public:
  explicit TNetConnection(platform::TComponent* owner);

  // True (the default): a server's error object raises platform::EServerError from
  // the call. False: it comes back as a failed result envelope (see TNetDispatch).
  // A failure to connect raises in both settings: a screen that cannot reach its
  // server must not open as if it could.
  bool ThrowException() const { return throw_exception_; }
  void SetThrowException(bool value) { throw_exception_ = value; }

  // The dispatch object for late-bound calls; read anew for each call.
  TNetDispatch AppServer() { return TNetDispatch(*this); }

 protected:
  // Takes the connect and call time-outs of the host configuration ([server]
  // connect_timeout_ms, call_timeout_ms) before each connect; a bad setting raises.
  void DoConnect() override;

 private:
  bool throw_exception_ = true;
};

}  // namespace framework
