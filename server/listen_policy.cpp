/*
 * Turns a listen address and the protections in force into one of three results: silent
 * permission, permission with a warning, or a refusal with advice. Addresses that need no check
 * and fully protected servers leave early with a default ListenDecision. The remaining branches
 * sort by which protection is missing, and in each of them `insecure` alone turns the refusal into
 * a warning.
 */
#include "server/listen_policy.h"

#include <arpa/inet.h>

#include "server/request_guard.h"

namespace server {
namespace {

// inet_pton returns 1 only for a complete numeric address, so a host name such as "localhost"
// gives false. The 16 bytes fit either family, and the parsed result is dropped.
bool IsAddress(const std::string& text) {
  unsigned char buf[16];
  return inet_pton(AF_INET, text.c_str(), buf) == 1 || inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

}  // namespace

ListenDecision DecideListen(const std::string& address, const ListenSecurity& security) {
  if (!IsAddress(address) || IsLoopbackAddress(address)) return {};
  // Past this line at least one protection is missing, so the accounts branch below implies no
  // TLS, and the TLS branch no accounts.
  if (security.accounts && security.tls) return {};
  const std::string where = address.find(':') != std::string::npos ? "[" + address + "]" : address;
  // Left without an ending, because each refusal adds its own words on what --insecure would
  // expose.
  const std::string loopback = "Listen on a loopback address (127.0.0.1, ::1), or pass --insecure";
  if (security.accounts) {
    // Calls need a sign-in, but passwords and tokens would travel in the clear.
    if (security.insecure) {
      return {true, "WARNING: serving " + where +
                        " without encryption (--insecure): passwords, session tokens and plans "
                        "travel readable by anyone on the network"};
    }
    return {false, "refusing to listen on " + where +
                       ": that address is reachable from the network, and this server has no "
                       "encryption, so passwords, session tokens and plans would travel readable "
                       "on it. Give it a certificate (--tls-certificate, --tls-key). " +
                       loopback + " to serve the network unencrypted anyway"};
  }
  if (security.tls) {
    // Encrypted, but open to anyone: the database has no account yet.
    if (security.insecure) {
      return {true, "WARNING: serving " + where +
                        " without sign-in (--insecure): anyone who reaches this address can "
                        "read and change every team's plan"};
    }
    return {false, "refusing to listen on " + where +
                       ": that address is reachable from the network, and this server has no "
                       "sign-in (its database has no account), so anyone reaching it could read "
                       "and change every team's plan. Add accounts with planner-admin. " +
                       loopback + " to serve the network without sign-in anyway"};
  }
  // Neither protection is present here.
  if (security.insecure) {
    return {true, "WARNING: serving " + where +
                      " without sign-in or encryption (--insecure): anyone who reaches this "
                      "address can read and change every team's plan"};
  }
  return {false, "refusing to listen on " + where +
                     ": that address is reachable from the network, and this server has no "
                     "sign-in or encryption, so anyone reaching it could read and change every "
                     "team's plan. Add accounts with planner-admin and give it a certificate "
                     "(--tls-certificate, --tls-key). " +
                     loopback + " to serve the network openly anyway"};
}

}  // namespace server
