/*
 * Judges a request by its path, Host, Origin and Content-Type. CheckRequest tests them in that
 * order and the first failure decides, so a request with a foreign Host and a form body gets 403,
 * not 415. The Host value is cut down to its bare host, then compared as a 16-byte address or as a
 * name. No state is kept, and the views must stay valid during the call.
 */
#include "server/request_guard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace server {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

// An address as 16 bytes, IPv4 in its IPv4-mapped IPv6 form, so "10.0.0.5" and
// "::ffff:10.0.0.5" (a dual-stack listen) compare equal. False when `text` is none.
using Address16 = std::array<unsigned char, 16>;
bool ParseAddress(std::string_view text, Address16& out) {
  // Without its zone, fe80::1%eth0 compares equal to fe80::1.
  if (const size_t zone = text.find('%'); zone != std::string_view::npos) {
    text = text.substr(0, zone);
  }
  char buf[INET6_ADDRSTRLEN + 1];
  // inet_pton needs a terminated string, which a view does not promise; the bound leaves room for
  // the NUL.
  if (text.empty() || text.size() >= sizeof buf) return false;
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  out.fill(0);
  if (inet_pton(AF_INET6, buf, out.data()) == 1) return true;
  // Not IPv6, so the mapped form is built: ten zero bytes, ff ff, then the IPv4 bytes, 0a 00 00 05
  // for 10.0.0.5.
  out[10] = out[11] = 0xff;
  return inet_pton(AF_INET, buf, out.data() + 12) == 1;
}

bool IsLoopback(const Address16& a) {
  static constexpr Address16 kV6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  // Byte 12 counts as IPv4's first only behind this prefix; otherwise an IPv6 address with 7f
  // there would pass for loopback.
  const bool mapped = std::all_of(a.begin(), a.begin() + 10, [](unsigned char b) { return !b; }) &&
                      a[10] == 0xff && a[11] == 0xff;
  return a == kV6Loopback || (mapped && a[12] == 127);
}

// The host part of a Host header value ("name", "1.2.3.4", "::1" from "[::1]"), or
// empty when the value is not HOST[:PORT].
std::string_view HostPart(std::string_view value) {
  value = Trim(value);
  std::string_view host, rest;
  if (value.starts_with('[')) {
    const size_t close = value.find(']');
    if (close == std::string_view::npos) return {};
    host = value.substr(1, close - 1);
    rest = value.substr(close + 1);
  } else {
    // Without brackets the first colon ends the host, so a bare ::1 yields an empty host and is
    // refused.
    const size_t colon = value.find(':');
    host = value.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : value.substr(colon);
  }
  if (!rest.empty()) {
    // A colon and at most five digits: ":65535" is six characters. A lone colon passes as an empty
    // port.
    if (rest.front() != ':' || rest.size() > 6) return {};
    for (char c : rest.substr(1)) {
      if (c < '0' || c > '9') return {};
    }
  }
  return host;
}

bool HostNamesServer(std::string_view header, const GuardRequest& request,
                     const RequestGuardOptions& options) {
  const std::string_view host = HostPart(header);
  if (host.empty()) return false;
  if (EqualNoCase(host, "localhost")) return true;
  Address16 address{}, local{};
  if (ParseAddress(host, address)) {
    // An IPv6 address only in brackets, as a URL writes it.
    const bool bracketed = Trim(header).starts_with('[');
    if (bracketed != (host.find(':') != std::string_view::npos)) return false;
    if (IsLoopback(address)) return true;
    if (ParseAddress(request.local_address, local) && local == address) return true;
  }
  for (std::string_view name : options.server_names) {
    // HostPart has stripped the header's brackets, so a configured "[::1]" must lose its own to
    // match.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
      name = name.substr(1, name.size() - 2);
    }
    if (EqualNoCase(host, name)) return true;
  }
  return false;
}

// The media types a page may send to any site without asking it first.
bool IsFormOrPlainText(std::string_view content_type) {
  for (;;) {
    const size_t comma = content_type.find(',');
    std::string_view item = content_type.substr(0, comma);
    // In "application/json, text/plain; charset=utf-8" the second item, cut at its semicolon, is
    // text/plain, so the answer is true.
    item = Trim(item.substr(0, item.find(';')));
    if (EqualNoCase(item, "application/x-www-form-urlencoded") ||
        EqualNoCase(item, "multipart/form-data") || EqualNoCase(item, "text/plain")) {
      return true;
    }
    if (comma == std::string_view::npos) return false;
    content_type.remove_prefix(comma + 1);
  }
}

}  // namespace

bool IsLoopbackAddress(std::string_view text) {
  Address16 address{};
  return ParseAddress(text, address) && IsLoopback(address);
}

GuardVerdict CheckRequest(const GuardRequest& request, const RequestGuardOptions& options) {
  std::string_view path = request.target.substr(0, request.target.find('?'));
  if (path == "/health") return {0, ""};
  // GuardField holds just the first value, so a repeated header cannot be judged whole and is
  // refused, as for the two fields below.
  if (request.host.count > 1 ||
      (request.host.count == 1 && !HostNamesServer(request.host.value, request, options))) {
    return {403, "the Host header does not name this server"};
  }
  if (request.origin.count > 1) return {403, "cross-site request refused"};
  if (request.origin.count == 1) {
    bool allowed = false;
    for (const std::string& origin : options.allowed_origins) {
      allowed = allowed || EqualNoCase(Trim(request.origin.value), origin);
    }
    if (!allowed) return {403, "cross-site request refused"};
  }
  if (request.content_type.count > 1 ||
      (request.content_type.count == 1 && IsFormOrPlainText(request.content_type.value))) {
    return {415, "only a JSON body is accepted"};
  }
  return {0, ""};
}

// Items are copied, so `list` need not outlive the call; "a, ,b" appends a and b.
void AppendList(std::string_view list, std::vector<std::string>& into) {
  for (;;) {
    const size_t comma = list.find(',');
    const std::string_view item = Trim(list.substr(0, comma));
    if (!item.empty()) into.emplace_back(item);
    if (comma == std::string_view::npos) return;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace server
