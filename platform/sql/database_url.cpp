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

}  // namespace

DatabaseTarget ParseDatabaseUrl(const std::string& url) {
  DatabaseTarget t;
  std::string_view u(url);
  if (u.starts_with("sqlite:")) {
    t.dialect = SqlDialect::SQLite;
    std::string_view path = u.substr(7);
    if (path.starts_with("//")) path.remove_prefix(2);
    t.safe_url = url;
    if (path.empty()) Bad(t.safe_url, "no file given");
    if (path.find('\0') != std::string_view::npos) Bad(t.safe_url, "NUL character");
    t.sqlite_path = std::string(path);
    return t;
  }
  std::string_view rest;
  if (u.starts_with("postgresql://")) {
    rest = u.substr(13);
  } else if (u.starts_with("postgres://")) {
    rest = u.substr(11);
  } else {
    size_t colon = u.find(':');
    std::string scheme(colon == std::string_view::npos ? std::string_view("") : u.substr(0, colon));
    throw EDatabaseError("Unknown database URL scheme \"" + scheme +
                         "\" (expected sqlite: or postgresql://)");
  }
  t.dialect = SqlDialect::PostgreSQL;

  std::string_view query;
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  std::string_view authority = rest, dbname;
  if (size_t slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    dbname = rest.substr(slash + 1);
  }
  std::string_view userinfo, hostport = authority;
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    userinfo = authority.substr(0, at);
    hostport = authority.substr(at + 1);
  }
  std::string_view user = userinfo, password;
  bool has_password = false;
  if (size_t colon = userinfo.find(':'); colon != std::string_view::npos) {
    user = userinfo.substr(0, colon);
    password = userinfo.substr(colon + 1);
    has_password = true;
  }
  // The safe form is rebuilt from the parts, so no spelling of the password survives.
  std::string scheme_text(u.substr(0, u.find("://") + 3));
  t.safe_url = scheme_text + std::string(user) + (has_password ? ":***" : "") +
               (userinfo.empty() ? "" : "@") + std::string(hostport) +
               (dbname.empty() && rest.find('/') == std::string_view::npos ? "" : "/") +
               std::string(dbname) + (query.empty() ? "" : "?" + std::string(query));
  if (query.find("password") != std::string_view::npos) {
    Bad(scheme_text + "...", "give the password in the user part or in PGPASSWORD");
  }

  std::string host, port;
  if (hostport.starts_with("[")) {
    size_t close = hostport.find(']');
    if (close == std::string_view::npos) Bad(t.safe_url, "unclosed [ in host");
    host = std::string(hostport.substr(1, close - 1));
    std::string_view after = hostport.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') Bad(t.safe_url, "junk after host");
      port = std::string(after.substr(1));
    }
  } else if (size_t colon = hostport.rfind(':'); colon != std::string_view::npos) {
    host = Decode(hostport.substr(0, colon), t.safe_url);
    port = std::string(hostport.substr(colon + 1));
  } else {
    host = Decode(hostport, t.safe_url);
  }
  if (!port.empty()) {
    for (char c : port) {
      if (c < '0' || c > '9') Bad(t.safe_url, "port is not a number");
    }
    if (port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535) {
      Bad(t.safe_url, "port out of range");
    }
  }

  std::string info;
  auto add = [&info](const char* key, const std::string& value) {
    if (value.empty()) return;
    if (!info.empty()) info.push_back(' ');
    info += key;
    info.push_back('=');
    info += Quote(value);
  };
  add("host", host);
  add("port", port);
  add("dbname", Decode(dbname, t.safe_url));
  add("user", Decode(user, t.safe_url));
  if (has_password) add("password", Decode(password, t.safe_url));
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) Bad(t.safe_url, "query item without '='");
    std::string key(pair.substr(0, eq));
    if (!ValidKey(key)) Bad(t.safe_url, "invalid option name \"" + key + "\"");
    add(key.c_str(), Decode(pair.substr(eq + 1), t.safe_url));
  }
  t.conninfo = info;
  return t;
}

}  // namespace platform
