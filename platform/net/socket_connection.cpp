/*
 * Connects to a named module on an application server and carries calls to it as JSON-RPC over one
 * HTTP client. SetConnected goes to DoConnect, which validates the settings, probes the server and
 * only then stores the client; Call needs that stored client, and DoDisconnect drops it. The probe
 * and the calls draw their ids from one shared counter. Properties that identify the server are
 * frozen while connected, whereas time-outs and the size limit may change at any time.
 */
#include "platform/net/socket_connection.h"

#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"
#include "platform/core/version.h"
#include "platform/net/call_trace.h"
#include "platform/net/http_client.h"
#include "platform/net/net_texts.h"
#include "platform/net/rpc_json.h"

namespace platform {

namespace {

// The connection check. JSON-RPC reserves "rpc."-prefixed names for the protocol
// itself: a server hosting the module answers this call with any JSON-RPC answer (a
// result, or an error object for a method it does not know), one that does not host
// the module with 404.
constexpr const char* kCheckMethod = "rpc.ping";

// Target() puts the name into the path unescaped, so a byte that would alter the path is refused:
// "A/B" would give "/rpc/A/B", one segment too many.
bool IsValidServerName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Without the unsigned conversion, bytes from 0x80 up could be negative where char is signed
    // and fail the `<= 0x20` test; as it stands they are accepted.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '/' || c == '?' || c == '#' || c == '%' || c == '\\') {
      return false;
    }
  }
  return true;
}

}  // namespace

Variant AppServerDispatch::Call(const std::string& method, const std::vector<Variant>& args) const {
  return connection_->Call(method, args);
}

TSocketConnection::TSocketConnection(TComponent* owner) : TComponent(owner) {}

// Defined here because destroying http_ needs the complete HttpClient type, which the header only
// forward-declares.
TSocketConnection::~TSocketConnection() = default;

void TSocketConnection::CheckNotConnected(const char* property) const {
  if (connected_) {
    throw ESocketError(std::string("Cannot change ") + property + " of a connection that is open");
  }
}

void TSocketConnection::SetHost(const std::string& host) {
  // The equality test comes before the check, so assigning the current value succeeds even while
  // connected. The other guarded setters keep the same order.
  if (host == host_) return;
  CheckNotConnected("Host");
  host_ = host;
}

void TSocketConnection::SetPort(int port) {
  if (port == port_) return;
  CheckNotConnected("Port");
  port_ = port;
}

void TSocketConnection::SetServerName(const std::string& name) {
  if (name == server_name_) return;
  CheckNotConnected("ServerName");
  server_name_ = name;
}

void TSocketConnection::SetTlsAuthority(const std::string& file) {
  if (file == tls_authority_) return;
  CheckNotConnected("TlsAuthority");
  tls_authority_ = file;
}

void TSocketConnection::SetTlsServerName(const std::string& name) {
  if (name == tls_server_name_) return;
  CheckNotConnected("TlsServerName");
  tls_server_name_ = name;
}

// Has no CheckNotConnected: Call hands Options() to the client each time, so a new value may be
// set on an open connection.
void TSocketConnection::SetConnectTimeout(std::chrono::milliseconds timeout) {
  if (timeout.count() <= 0) throw EConvertError("The connect time-out must be positive");
  connect_timeout_ = timeout;
}

void TSocketConnection::SetCallTimeout(std::chrono::milliseconds timeout) {
  if (timeout.count() <= 0) throw EConvertError("The call time-out must be positive");
  call_timeout_ = timeout;
}

void TSocketConnection::SetMaxResponseBytes(size_t bytes) {
  if (bytes == 0) throw EConvertError("The answer size limit must be positive");
  max_response_bytes_ = bytes;
}

std::string TSocketConnection::Target() const { return "/rpc/" + server_name_; }

std::string TSocketConnection::Address() const { return FormatAddress(host_, port_); }

// Used both to build the client in DoConnect and to refresh its limits in Call, so a new setting
// has to be copied here to reach either.
HttpClientOptions TSocketConnection::Options() const {
  HttpClientOptions options;
  options.host = host_;
  options.port = port_;
  options.connect_timeout = connect_timeout_;
  options.request_timeout = call_timeout_;
  options.max_body_bytes = max_response_bytes_;
  options.tls_authority = tls_authority_;
  options.tls_server_name = tls_server_name_;
  return options;
}

int64_t TSocketConnection::TransportOpenCount() const { return http_ ? http_->OpenCount() : 0; }

void TSocketConnection::SetConnected(bool value) {
  if (value == connected_) return;
  if (value) {
    DoConnect();
  } else {
    DoDisconnect();
  }
}

void TSocketConnection::DoConnect() {
  // Runs before the checks because its handler may supply Host and Port; connected_ is still false
  // here, so the setters accept them.
  BeforeConnect(this);
  if (host_.empty()) throw ESocketError(std::string(net_texts::kNoHost));
  if (port_ < 1 || port_ > 65535) {
    throw ESocketError(FillText(net_texts::kBadPort, {std::to_string(port_)}));
  }
  if (!IsValidServerName(server_name_)) {
    throw ESocketError(std::string(net_texts::kBadServerName));
  }

  // Held in a local until every check has passed: a throw below destroys this client and leaves
  // http_ and connected_ as they were.
  auto client = std::make_unique<HttpClient>(Options());
  client->Open();

  // The counter is not reset by a disconnect. On a new object the probe takes id 1 and the first
  // call id 2; a failed connect also uses up its id.
  const int64_t id = next_id_++;
  const HttpResponse answer = client->Post(Target(), EncodeRpcRequest(id, kCheckMethod, {}));
  if (answer.status == 404) throw ESocketError(FillText(net_texts::kNotHosted, {Address()}));
  // Only the body's shape decides here, not the status or the id: an error object for the unknown
  // method is proof enough that a JSON-RPC service answered.
  if (!IsRpcResponse(answer.body)) {
    throw ESocketError(
        FillText(net_texts::kNotTheService, {Address(), std::to_string(answer.status)}));
  }
  // A service that speaks a newer protocol than this program: say so, rather than fail
  // later on a call whose form changed.
  const std::optional<int> theirs = ProtocolOfIdentity(answer.server);
  // An equal or older protocol is accepted, and so is a service from whose identity no protocol
  // could be read.
  if (theirs && *theirs > kWireProtocolVersion) {
    throw ESocketError("Este programa (versão " + std::string(ProgramVersion()) + ", protocolo " +
                       std::to_string(kWireProtocolVersion) +
                       ") é mais antigo que o serviço de planejamento em " + Address() + " (" +
                       answer.server + "): instale a versão nova do programa");
  }
  server_identity_ = answer.server;
  http_ = std::move(client);
  connected_ = true;
  if (const ConnectObserver& o = CurrentConnectObserver()) o(Address(), server_identity_);
}

void TSocketConnection::DoDisconnect() {
  http_.reset();
  server_identity_.clear();
  connected_ = false;
}

Variant TSocketConnection::Call(const std::string& method, const std::vector<Variant>& args) {
  if (!connected_ || !http_) throw ESocketError(std::string(net_texts::kNotConnected));
  // Settings changed since connecting apply from the next call on.
  http_->SetLimits(Options());

  // Encoding comes before NotifyCall and the post, so an argument that cannot be encoded throws
  // with nothing announced or sent; only the id is spent.
  const int64_t id = next_id_++;
  const std::string body = EncodeRpcRequest(id, method, args);
  NotifyCall(method);
  HttpResponse answer;
  // The lambda captures locals by reference, so it must have finished by the time RunBlockingCall
  // returns.
  RunBlockingCall([&] { answer = http_->Post(Target(), body); });
  if (answer.status == 404) throw ESocketError(FillText(net_texts::kNotHosted, {Address()}));
  return DecodeRpcResponse(answer.body, id, answer.status, answer.reason, Address());
}

}  // namespace platform
