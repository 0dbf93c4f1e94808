/*
 * Decides whether a login and password are good by binding to an LDAP directory with them, and
 * derives a role from group membership. Directory::Check opens an encrypted connection, has UserDn
 * turn the login into a DN, binds as that DN and then asks MemberOf about the configured groups on
 * the same connection. Failures are sorted in two: refused is an answer about the person,
 * unreachable means the directory or its configuration gave none. The escape functions keep a
 * login from changing the structure of the DN or filter it is put into. DirectoryOptionsProblem
 * checks the settings that the rest relies on.
 */
#include "server/directory.h"

#include <ldap.h>

#include <memory>
#include <vector>

namespace server {
namespace {

constexpr std::string_view kLoginSlot = "{login}";

// An open connection, closed (unbound) when it goes.
struct LdapCloser {
  // Despite its name, the unbind call is also what frees the handle, so it is due even when no
  // bind took place.
  void operator()(LDAP* ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
using Connection = std::unique_ptr<LDAP, LdapCloser>;

struct MessageFreer {
  void operator()(LDAPMessage* m) const { ldap_msgfree(m); }
};
using Message = std::unique_ptr<LDAPMessage, MessageFreer>;

DirectoryAnswer Unreachable(std::string detail) {
  return {DirectoryVerdict::kUnreachable, std::nullopt, std::move(detail)};
}
DirectoryAnswer Refused(std::string detail) {
  return {DirectoryVerdict::kRefused, std::nullopt, std::move(detail)};
}

// What the library says of `code`, with what it was doing.
std::string Fault(const std::string& doing, int code) {
  // For example "the bind as uid=ana: Invalid credentials (49)".
  return doing + ": " + ldap_err2string(code) + " (" + std::to_string(code) + ")";
}

// Opens a connection with the server's certificate demanded and checked, and StartTLS
// on an ldap:// URI; an empty `fault` on success.
Connection Open(const DirectoryOptions& o, std::string& fault) {
  LDAP* raw = nullptr;
  // This parses the URI and makes the handle; the network is first used by a later call, which is
  // why the time-outs can still be set below.
  int rc = ldap_initialize(&raw, o.uri.c_str());
  if (rc != LDAP_SUCCESS || raw == nullptr) {
    fault = Fault("the directory URI", rc);
    return nullptr;
  }
  Connection ld(raw);
  const int version = LDAP_VERSION3;
  const int demand = LDAP_OPT_X_TLS_DEMAND;
  // Zero asks for a client context, nonzero for a server one.
  const int new_context = 0;
  const int tls_min = LDAP_OPT_X_TLS_PROTOCOL_TLS1_2;
  timeval timeout{};
  // 2500 ms become 2 seconds and 500000 microseconds.
  timeout.tv_sec = static_cast<time_t>(o.timeout.count() / 1000);
  timeout.tv_usec = static_cast<suseconds_t>((o.timeout.count() % 1000) * 1000);
  // The chain stops at the first option that fails, and the caller then gets no connection. With
  // referrals off, the library does not go on to other servers a directory names. The network
  // time-out bounds connecting, the other one the wait for an answer. Without a CA file the
  // library's own default authorities apply.
  const bool options_set =
      ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version) == LDAP_OPT_SUCCESS &&
      ldap_set_option(ld.get(), LDAP_OPT_REFERRALS, LDAP_OPT_OFF) == LDAP_OPT_SUCCESS &&
      ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &timeout) == LDAP_OPT_SUCCESS &&
      ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &timeout) == LDAP_OPT_SUCCESS &&
      ldap_set_option(ld.get(), LDAP_OPT_X_TLS_REQUIRE_CERT, &demand) == LDAP_OPT_SUCCESS &&
      ldap_set_option(ld.get(), LDAP_OPT_X_TLS_PROTOCOL_MIN, &tls_min) == LDAP_OPT_SUCCESS &&
      (o.ca_file.empty() || ldap_set_option(ld.get(), LDAP_OPT_X_TLS_CACERTFILE,
                                            o.ca_file.c_str()) == LDAP_OPT_SUCCESS) &&
      // The options above take effect for this connection only once its own TLS context
      // is made from them.
      ldap_set_option(ld.get(), LDAP_OPT_X_TLS_NEWCTX, &new_context) == LDAP_OPT_SUCCESS;
  if (!options_set) {
    fault = "the directory's TLS options could not be set (the authority file " + o.ca_file + ")";
    return nullptr;
  }
  if (o.uri.starts_with("ldap://")) {
    rc = ldap_start_tls_s(ld.get(), nullptr, nullptr);
    if (rc != LDAP_SUCCESS) {
      fault = Fault("StartTLS", rc);
      return nullptr;
    }
  }
  return ld;
}

// A simple bind, returning the LDAP result code. The password goes with its length, so it needs no
// terminating zero. The const_cast is there because berval holds a plain char pointer; the library
// does not write through it. A new bind on the same connection replaces the identity of the one
// before.
int Bind(LDAP* ld, const std::string& dn, std::string_view password) {
  berval credential{};
  credential.bv_val = const_cast<char*>(password.data());
  credential.bv_len = password.size();
  return ldap_sasl_bind_s(ld, dn.c_str(), LDAP_SASL_SIMPLE, &credential, nullptr, nullptr, nullptr);
}

// Runs a search for no attributes; the result, or null with `rc` set.
Message Search(LDAP* ld, const std::string& base, int scope, const std::string& filter,
               int size_limit, int& rc) {
  char no_attributes[] = LDAP_NO_ATTRS;
  char* attributes[] = {no_attributes, nullptr};
  LDAPMessage* result = nullptr;
  rc = ldap_search_ext_s(ld, base.c_str(), scope, filter.c_str(), attributes, 0, nullptr, nullptr,
                         nullptr, size_limit, &result);
  // Taken over before `rc` is looked at, because a failed search can also leave a result to free.
  Message owned(result);
  // Reaching the size limit counts as success, since the entries received up to then are still in
  // the result; UserDn needs this to tell two matches from one.
  if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) return nullptr;
  return owned;
}

// The user's DN: the template filled, or the one entry the search finds.
std::optional<std::string> UserDn(LDAP* ld, const DirectoryOptions& o, const std::string& login,
                                  DirectoryAnswer& failure) {
  // With a template no search is made, and a login that does not exist shows up later as a refused
  // bind.
  if (!o.user_dn.empty()) return FillLogin(o.user_dn, EscapeDnValue(login));
  // Without a bind DN the search runs anonymously.
  int rc = o.bind_dn.empty() ? LDAP_SUCCESS : Bind(ld, o.bind_dn, o.bind_password);
  if (rc != LDAP_SUCCESS) {
    // The service's own credentials refused: the administrator must mend them.
    failure = Unreachable(Fault("the search bind as " + o.bind_dn, rc));
    return std::nullopt;
  }
  const std::string filter = FillLogin(o.search_filter, EscapeFilterValue(login));
  // A limit of 2 is enough to see that a login is ambiguous, without fetching all matches.
  Message found = Search(ld, o.search_base, LDAP_SCOPE_SUBTREE, filter, 2, rc);
  if (!found) {
    // A search that fails settles nothing about the person: a missing base or a refused
    // search is the directory's or the configuration's fault.
    failure = Unreachable(Fault("the search for " + filter, rc));
    return std::nullopt;
  }
  const int entries = ldap_count_entries(ld, found.get());
  if (entries != 1) {
    failure = Refused("the search for " + filter + " found " +
                      (entries > 1 ? std::string("more than one entry") : "no entry"));
    return std::nullopt;
  }
  // The library allocates this string, so it is copied and given back with ldap_memfree.
  char* dn = ldap_get_dn(ld, ldap_first_entry(ld, found.get()));
  if (dn == nullptr) {
    failure = Unreachable("the entry found for " + filter + " has no DN");
    return std::nullopt;
  }
  std::string out(dn);
  ldap_memfree(dn);
  return out;
}

// Whether `group` lists `dn` as a member; nothing when the directory could not say.
std::optional<bool> MemberOf(LDAP* ld, const std::string& group, const std::string& dn,
                             std::string& fault) {
  // The DN becomes a value inside a filter, so it is escaped again by the filter's rules: the
  // backslash in "cn=Silva\, Ana" turns into \5c.
  const std::string value = EscapeFilterValue(dn);
  const std::string filter = "(|(member=" + value + ")(uniqueMember=" + value + "))";
  int rc = LDAP_SUCCESS;
  // The base scope looks at the group entry alone, so the filter acts as a yes-or-no question: one
  // entry back means member, none means not.
  Message found = Search(ld, group, LDAP_SCOPE_BASE, filter, 1, rc);
  if (!found) {
    // A group that does not exist has no members; other errors leave the question open.
    if (rc == LDAP_NO_SUCH_OBJECT) return false;
    fault = Fault("reading the group " + group, rc);
    return std::nullopt;
  }
  return ldap_count_entries(ld, found.get()) > 0;
}

}  // namespace

// Returns the first problem found, or an empty text when the options can be used or the directory
// is not configured at all.
std::string DirectoryOptionsProblem(const DirectoryOptions& o) {
  if (!o.enabled()) {
    // A directory half configured would sign no one in without saying why.
    const bool any = !o.ca_file.empty() || !o.user_dn.empty() || !o.search_base.empty() ||
                     !o.bind_dn.empty() || !o.bind_password.empty() ||
                     !o.administrators_group.empty() || !o.planners_group.empty();
    return any ? "the --directory-* options need --directory-uri" : "";
  }
  if (!o.uri.starts_with("ldaps://") && !o.uri.starts_with("ldap://")) {
    return "--directory-uri wants ldaps://HOST[:PORT] or ldap://HOST[:PORT] (StartTLS), not \"" +
           o.uri + "\"";
  }
  // Equal means both empty or both set; exactly one way to find the DN must be given.
  if (o.user_dn.empty() == o.search_base.empty()) {
    return "the directory needs one of --directory-user-dn and --directory-search-base";
  }
  if (!o.user_dn.empty() && o.user_dn.find(kLoginSlot) == std::string::npos) {
    return "--directory-user-dn wants {login} where the login goes";
  }
  if (o.user_dn.empty() && o.search_filter.find(kLoginSlot) == std::string::npos) {
    return "--directory-search-filter wants {login} where the login goes";
  }
  return "";
}

std::string EscapeDnValue(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const bool special = c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' ||
                         c == ';' || c == '=' || (c == '#' && i == 0) ||
                         (c == ' ' && (i == 0 || i + 1 == value.size()));
    // A raw zero byte would end the DN early where it is passed on as a C string.
    if (c == '\0') {
      out += "\\00";
    } else {
      if (special) out.push_back('\\');
      out.push_back(c);
    }
  }
  return out;
}

// Writes the characters with a meaning in a filter as a backslash and two hex digits, so "a*b"
// becomes "a\2ab" and matches a literal star. Other bytes, UTF-8 included, pass unchanged.
std::string EscapeFilterValue(std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : value) {
    if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0') {
      const auto byte = static_cast<unsigned char>(c);
      out += '\\';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Replaces each {login} in the pattern; the value must already be escaped for its place. The
// search moves along the pattern and not the output, so a login that itself reads "{login}" is not
// filled again.
std::string FillLogin(std::string_view pattern, std::string_view value) {
  std::string out;
  size_t from = 0;
  for (size_t at; (at = pattern.find(kLoginSlot, from)) != std::string_view::npos;) {
    out.append(pattern.substr(from, at - from));
    out.append(value);
    from = at + kLoginSlot.size();
  }
  out.append(pattern.substr(from));
  return out;
}

DirectoryAnswer Directory::Check(const std::string& login, std::string_view password) const {
  // A simple bind with an empty password is an anonymous bind, which succeeds.
  if (password.empty()) return Refused("an empty password");
  std::string fault;
  Connection ld = Open(options_, fault);
  if (!ld) return Unreachable(fault);
  DirectoryAnswer failure;
  const std::optional<std::string> dn = UserDn(ld.get(), options_, login, failure);
  if (!dn) return failure;
  // Replaces the search identity, so the group lookups below run with the user's own rights.
  const int rc = Bind(ld.get(), *dn, password);
  // These codes are the directory's verdict on this DN and password. Any other failure, such as a
  // time-out, says nothing about the person and is reported as unreachable.
  if (rc == LDAP_INVALID_CREDENTIALS || rc == LDAP_INVALID_DN_SYNTAX ||
      rc == LDAP_UNWILLING_TO_PERFORM || rc == LDAP_INAPPROPRIATE_AUTH) {
    return Refused(Fault("the bind as " + *dn, rc));
  }
  if (rc != LDAP_SUCCESS) return Unreachable(Fault("the bind as " + *dn, rc));
  DirectoryAnswer accepted{DirectoryVerdict::kAccepted, std::nullopt, "bound as " + *dn};
  // Order decides: the administrators come first, so someone in both groups becomes an
  // administrator and the planners group is not read. The entries refer to the strings in options_
  // without copying them.
  const struct {
    const std::string& group;
    Role role;
  } groups[] = {{options_.administrators_group, Role::kAdministrator},
                {options_.planners_group, Role::kPlanner}};
  bool any_group = false;
  for (const auto& g : groups) {
    if (g.group.empty()) continue;
    any_group = true;
    const std::optional<bool> member = MemberOf(ld.get(), g.group, *dn, fault);
    // A role not known for sure is no role: the sign-in fails rather than guess.
    if (!member) return Unreachable(fault);
    if (*member) {
      accepted.role = g.role;
      return accepted;
    }
  }
  // With a group configured, a person in none of them may still read. With no group configured the
  // role stays empty, which leaves the choice to the caller.
  if (any_group) accepted.role = Role::kReader;
  return accepted;
}

}  // namespace server
