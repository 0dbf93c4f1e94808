/*
 * Forwards remote calls to the platform's socket connection, consulting the error setting at each
 * call and the configured time-outs at each connect.
 */
#include "framework/mko/netconnection.h"

#include <chrono>

#include "framework/mko/host_config.h"
#include "platform/core/exceptions.h"
#include "protocol/result_envelope.h"

namespace framework {

platform::Variant TNetDispatch::Call(const std::string& method,
                                     const std::vector<platform::Variant>& args) const {
  if (connection_->ThrowException()) return connection_->Call(method, args);
  try {
    return connection_->Call(method, args);
  } catch (const platform::EServerError& e) {
    return protocol::ErrorEnvelope(e.Message());
  }
}

TNetConnection::TNetConnection(platform::TComponent* owner) : platform::TSocketConnection(owner) {}

void TNetConnection::DoConnect() {
  const HostConfig& config = CurrentHostConfig();
  // Both time-outs are read and set before the base class connects, so an invalid one throws
  // before any connection attempt.
  SetConnectTimeout(std::chrono::milliseconds(config.ConnectTimeoutMs()));
  SetCallTimeout(std::chrono::milliseconds(config.CallTimeoutMs()));
  platform::TSocketConnection::DoConnect();
}

}  // namespace framework
