/*
 * Asks the configured service whether it wants a sign-in, signs in and signs out. Each of these
 * opens its own connection, which closes when the function ends, so no connection is shared
 * between them. A refused sign-in arrives as a result whose status is not "ok", while a missing
 * session arrives as a server error with its own code.
 */
#include "host/sign_in.h"

#include <memory>

#include "framework/mko/host_config.h"
#include "framework/mko/netconnection.h"
#include "platform/core/result_object.h"
#include "protocol/remote_methods.h"
#include "protocol/service_answers.h"

namespace host {
namespace {

// A connection of its own to the configured service, as the screen's is made.
std::unique_ptr<framework::TNetConnection> Connect() {
  const framework::HostConfig& config = framework::CurrentHostConfig();
  auto connection = std::make_unique<framework::TNetConnection>(nullptr);
  connection->SetHost(config.ServerHost());
  connection->SetPort(config.ServerPort());
  connection->SetServerName(std::string(protocol::kServerName));
  connection->SetConnected(true);
  return connection;
}

// A missing member and one that is not a string both give "", so callers need only one test.
std::string Text(const platform::Variant& object, std::string_view name) {
  const platform::Variant* v = platform::FindMember(object, name);
  return v && v->type() == platform::Variant::Type::String ? v->AsString() : std::string();
}

}  // namespace

bool IsSessionRequired(const platform::EServerError& error) {
  return error.Code() == protocol::kSessionRequiredCode;
}

bool ServiceWantsSignIn() {
  try {
    auto connection = Connect();
    // The answer is dropped; only whether the call is refused for want of a session matters.
    connection->Call("GetDataAtual", {});
    return false;
  } catch (const platform::EServerError& e) {
    // Any other server error counts as no sign-in wanted.
    return IsSessionRequired(e);
  } catch (const platform::Exception&) {
    return false;
  }
}

SignedInAccount SignInToConfiguredService(const std::string& login, const std::string& password) {
  auto connection = Connect();
  const platform::Variant result =
      connection->Call(std::string(protocol::kSignInMethod), {login, password});
  if (Text(result, "status") != "ok") {
    const std::string message = Text(result, "message");
    throw platform::Exception(message.empty() ? "O serviço recusou a entrada" : message);
  }
  const platform::Variant* data = platform::FindMember(result, "data");
  if (!data) throw platform::Exception("O serviço não informou a sessão");
  SignedInAccount account{Text(*data, "token"), Text(*data, "login"), Text(*data, "name"),
                          Text(*data, "role")};
  // Without a token no later call could carry the session, so an "ok" without one is still a
  // failure.
  if (account.token.empty()) throw platform::Exception("O serviço não informou a sessão");
  return account;
}

void SignOutOfConfiguredService() noexcept {
  try {
    Connect()->Call(std::string(protocol::kSignOutMethod), {});
  } catch (...) {
    // Nothing to undo: the session ends by its idle time at the latest.
  }
}

}  // namespace host
