// Signing a host in at the planning service it is configured for ([server] of the host
// configuration, reached as the screen reaches it): whether the service wants a sign-in
// at all, and the sign-in itself. The session it gives is made the process's
// (platform::SetSessionToken) by the caller.
#pragma once

#include <string>

#include "platform/core/exceptions.h"

namespace host {

struct SignedInAccount {
  std::string token;
  std::string login;  // as the service keeps it (lower case)
  std::string name;   // the display name
  std::string role;   // administrator, planner or reader
};

// Whether the configured service asks for a sign-in: a read made without a session is
// answered "session required". False for a service without accounts, and when it cannot
// be reached (the screen then reports that as it always has).
bool ServiceWantsSignIn();

// Signs `login` in with `password` at the configured service. Throws platform::Exception
// with the service's own message when it refuses ("Login ou senha inválidos"), and the
// transport's error when it cannot be reached.
SignedInAccount SignInToConfiguredService(const std::string& login, const std::string& password);

// Ends the session the process's calls carry at the configured service; a service out
// of reach, or one that refuses, changes nothing here (the session then runs out by
// itself). Never throws.
void SignOutOfConfiguredService() noexcept;

// Whether `error` is the service's "session required" answer (no session, or one that
// expired, was signed out or revoked): nothing of the call ran.
bool IsSessionRequired(const platform::EServerError& error);

}  // namespace host
