// Directory sign-in: an account marked as a directory account (kDirectoryMarker in place
// of its password hash) is signed in by a simple bind to the factory's LDAP directory,
// over TLS only (TLS 1.2 at least; ldaps://, or ldap:// with StartTLS; the server's
// certificate checked against the configured authority and the URI's host name). The
// user's DN comes from a template or from a search; the role may come from group
// membership.
//
// Each check opens its own connection and closes it: sign-ins are rare, and no state
// (a bound identity, a broken connection) carries from one person to the next.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "server/accounts.h"

namespace server {

class CallLog;

struct DirectoryOptions {
  std::string uri;      // ldaps://host[:port] or ldap://host[:port] (StartTLS); "" = none
  std::string ca_file;  // the authority of the directory's certificate; "" = the system's
  // The user's DN with {login} where the login goes, escaped as a DN value; or, when
  // empty, a search under search_base for search_filter ({login} escaped as a filter
  // value), which must find exactly one entry.
  std::string user_dn;
  std::string search_base;
  std::string search_filter = "(uid={login})";
  // Who searches: this DN with bind_password, or anonymous when bind_dn is empty.
  std::string bind_dn;
  std::string bind_password;
  // The role from membership (member or uniqueMember naming the user's DN), read with the
  // user's own bind: the administrators' group first, then the planners'; in neither, a
  // reader. Both empty: the account keeps the role stored for it.
  std::string administrators_group;
  std::string planners_group;
  std::chrono::milliseconds timeout{5000};  // connecting, and each operation

  bool enabled() const { return !uri.empty(); }
};

enum class DirectoryVerdict {
  kAccepted,     // the bind succeeded
  kRefused,      // the directory says no: wrong password, no such user, an empty password
  kUnreachable,  // no answer, no secure channel, or an answer that settles nothing
};

struct DirectoryAnswer {
  DirectoryVerdict verdict = DirectoryVerdict::kUnreachable;
  std::optional<Role> role;  // set when groups are configured and the bind succeeded
  std::string detail;        // for the log: never the password
};

// The faults of a set of options ("" when sound): options without a URI, a URI of
// another scheme, both or neither of user_dn and search_base, a template or filter
// without {login}.
std::string DirectoryOptionsProblem(const DirectoryOptions& options);

// `value` escaped for a DN attribute value, and for a search filter value.
std::string EscapeDnValue(std::string_view value);
std::string EscapeFilterValue(std::string_view value);
// `pattern` with each {login} replaced by `value`.
std::string FillLogin(std::string_view pattern, std::string_view value);

class Directory {
 public:
  explicit Directory(DirectoryOptions options) : options_(std::move(options)) {}

  // Whether `password` is `login`'s in the directory, and the role its groups give.
  // Blocks for at most a few times the time-out; never on a network loop.
  DirectoryAnswer Check(const std::string& login, std::string_view password) const;

  const DirectoryOptions& options() const { return options_; }

 private:
  DirectoryOptions options_;
};

}  // namespace server
