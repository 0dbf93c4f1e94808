#include "framework/mko/netconnection.h"

#include <chrono>

#include "framework/mko/host_config.h"
#include "platform/core/exceptions.h"
#include "protocol/result_envelope.h"

namespace framework {
namespace {

ServerErrorRecovery& Recovery() {
  static ServerErrorRecovery recovery;
  return recovery;
}

}  // namespace

void SetServerErrorRecovery(ServerErrorRecovery recovery) { Recovery() = std::move(recovery); }

platform::Variant TNetDispatch::CallMended(const std::string& method,
                                           const std::vector<platform::Variant>& args) const {
  for (int attempt = 1;; ++attempt) {
    try {
      return connection_->Call(method, args);
    } catch (const platform::EServerError& e) {
      // A copy: the handler may replace itself while it runs.
      const ServerErrorRecovery recovery = Recovery();
      if (attempt >= kRecoveryAttempts || !recovery || !recovery(e)) throw;
    }
  }
}

platform::Variant TNetDispatch::Call(const std::string& method,
                                     const std::vector<platform::Variant>& args) const {
  if (connection_->ThrowException()) return CallMended(method, args);
  try {
    return CallMended(method, args);
  } catch (const platform::EServerError& e) {
    return protocol::ErrorEnvelope(e.Message());
  }
}

TNetConnection::TNetConnection(platform::TComponent* owner) : platform::TSocketConnection(owner) {}

void TNetConnection::DoConnect() {
  const HostConfig& config = CurrentHostConfig();
  SetConnectTimeout(std::chrono::milliseconds(config.ConnectTimeoutMs()));
  SetCallTimeout(std::chrono::milliseconds(config.CallTimeoutMs()));
  SetTlsAuthority(config.TlsAuthorityFile());
  SetTlsServerName(config.TlsServerName());
  platform::TSocketConnection::DoConnect();
}

}  // namespace framework
