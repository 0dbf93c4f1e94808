#include "platform/sql/database_url.h"

#include <string_view>

#include "platform/core/exceptions.h"

namespace platform {
namespace {

[[noreturn]] void Bad(const std::string& safe, const std::string& why) {
  throw EDatabaseError("Invalid database URL \"" + safe + "\": " + why);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(std::string_view s, const std::string& safe) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    int hi = i + 1 < s.size() ? HexValue(s[i + 1]) : -1;
    int lo = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) Bad(safe, "invalid %-escape");
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  if (out.find('\0') != std::string::npos) Bad(safe, "NUL character");
  return out;
}

// libpq keyword value, quoted so that blanks, quotes and backslashes stay data.
std::string Quote(const std::string& v) {
  std::string out = "'";
  for (char c : v) {
    if (c == '\'' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

bool ValidKey(std::string_view k) {
  if (k.empty()) return false;
  for (char c : k) {
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  }
  return true;
}

// One keyword of a libpq connection string; an empty value adds nothing.
void AddKeyword(std::string& info, std::string_view key, const std::string& value) {
  if (value.empty()) return;
  if (!info.empty()) info.push_back(' ');
  info += key;
  info.push_back('=');
  info += Quote(value);
}

DatabaseTarget ParseSqliteUrl(const std::string& url) {
  DatabaseTarget t;
  t.dialect = SqlDialect::SQLite;
  std::string_view path = std::string_view(url).substr(7);
  if (path.starts_with("//")) path.remove_prefix(2);
  t.safe_url = url;
  if (path.empty()) Bad(t.safe_url, "no file given");
  if (path.find('\0') != std::string_view::npos) Bad(t.safe_url, "NUL character");
  t.sqlite_path = std::string(path);
  return t;
}

// What follows "postgresql://" or "postgres://"; any other scheme is refused.
std::string_view PostgresRest(std::string_view u) {
  if (u.starts_with("postgresql://")) return u.substr(13);
  if (u.starts_with("postgres://")) return u.substr(11);
  size_t colon = u.find(':');
  std::string scheme(colon == std::string_view::npos ? std::string_view("") : u.substr(0, colon));
  throw EDatabaseError("Unknown database URL scheme \"" + scheme +
                       "\" (expected sqlite: or postgresql://)");
}

// user[:password]@hostport/dbname?query, still escaped.
struct PostgresParts {
  std::string_view query, dbname, userinfo, hostport, user, password;
  bool has_slash = false;
  bool has_password = false;
};

PostgresParts SplitPostgres(std::string_view rest) {
  PostgresParts p;
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    p.query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  std::string_view authority = rest;
  if (size_t slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    p.dbname = rest.substr(slash + 1);
    p.has_slash = true;
  }
  p.hostport = authority;
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    p.userinfo = authority.substr(0, at);
    p.hostport = authority.substr(at + 1);
  }
  p.user = p.userinfo;
  if (size_t colon = p.userinfo.find(':'); colon != std::string_view::npos) {
    p.user = p.userinfo.substr(0, colon);
    p.password = p.userinfo.substr(colon + 1);
    p.has_password = true;
  }
  return p;
}

// The safe form is rebuilt from the parts, so no spelling of the password survives.
std::string SafePostgresUrl(const std::string& scheme_text, const PostgresParts& p) {
  return scheme_text + std::string(p.user) + (p.has_password ? ":***" : "") +
         (p.userinfo.empty() ? "" : "@") + std::string(p.hostport) +
         (p.dbname.empty() && !p.has_slash ? "" : "/") + std::string(p.dbname) +
         (p.query.empty() ? "" : "?" + std::string(p.query));
}

void CheckPort(const std::string& port, const std::string& safe) {
  if (port.empty()) return;
  for (char c : port) {
    if (c < '0' || c > '9') Bad(safe, "port is not a number");
  }
  if (port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535) {
    Bad(safe, "port out of range");
  }
}

// "host", "[v6]", "host:port" or "[v6]:port": host and port keywords.
void AddHostPort(std::string& info, std::string_view hostport, const std::string& safe) {
  std::string host, port;
  if (hostport.starts_with("[")) {
    size_t close = hostport.find(']');
    if (close == std::string_view::npos) Bad(safe, "unclosed [ in host");
    host = std::string(hostport.substr(1, close - 1));
    std::string_view after = hostport.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') Bad(safe, "junk after host");
      port = std::string(after.substr(1));
    }
  } else if (size_t colon = hostport.rfind(':'); colon != std::string_view::npos) {
    host = Decode(hostport.substr(0, colon), safe);
    port = std::string(hostport.substr(colon + 1));
  } else {
    host = Decode(hostport, safe);
  }
  CheckPort(port, safe);
  AddKeyword(info, "host", host);
  AddKeyword(info, "port", port);
}

// "a=1&b=2": each a keyword of its own, its name checked.
void AddQueryOptions(std::string& info, std::string_view query, const std::string& safe) {
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) Bad(safe, "query item without '='");
    std::string key(pair.substr(0, eq));
    if (!ValidKey(key)) Bad(safe, "invalid option name \"" + key + "\"");
    AddKeyword(info, key, Decode(pair.substr(eq + 1), safe));
  }
}

}  // namespace

DatabaseTarget ParseDatabaseUrl(const std::string& url) {
  std::string_view u(url);
  if (u.starts_with("sqlite:")) return ParseSqliteUrl(url);
  const PostgresParts p = SplitPostgres(PostgresRest(u));
  DatabaseTarget t;
  t.dialect = SqlDialect::PostgreSQL;
  std::string scheme_text(u.substr(0, u.find("://") + 3));
  t.safe_url = SafePostgresUrl(scheme_text, p);
  if (p.query.find("password") != std::string_view::npos) {
    Bad(scheme_text + "...", "give the password in the user part or in PGPASSWORD");
  }
  std::string info;
  AddHostPort(info, p.hostport, t.safe_url);
  AddKeyword(info, "dbname", Decode(p.dbname, t.safe_url));
  AddKeyword(info, "user", Decode(p.user, t.safe_url));
  if (p.has_password) AddKeyword(info, "password", Decode(p.password, t.safe_url));
  AddQueryOptions(info, p.query, t.safe_url);
  t.conninfo = info;
  return t;
}

}  // namespace platform
