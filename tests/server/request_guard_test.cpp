// The cross-site and rebinding guard as a table: which headers a request may carry.
#include "server/request_guard.h"

#include <gtest/gtest.h>

namespace server {
namespace {

// Builds a header that was sent once. The first member is how many times the header appeared,
// which is why the rows for repeated headers spell out {2, ...} instead of calling this.
GuardField F(std::string_view value) { return {1, value}; }
// A header that was not sent at all, which is different from F(""), sent but empty: a request
// without Host passes, while one with an empty Host gets 403.
const GuardField kNone{};

// Each row goes through CheckRequest with the same options. Outside /health, a refused row has a
// single fault, so the table does not settle whether 403 or 415 wins when a request has both. A
// new row should likewise keep its other headers acceptable, or it may pass for the wrong reason.
TEST(RequestGuard, DecidesFromOriginContentTypeAndHost) {
  RequestGuardOptions options;
  options.allowed_origins = {"https://planner.plant.example"};
  // Names are listed without a port and match with or without one in Host. They match whole, so
  // "xplanner.plant.example" is refused, and an IPv6 address is listed in its brackets.
  options.server_names = {"planner.plant.example", "[fd00::8]"};
  const struct {
    const char* what;
    const char* target;
    GuardField origin, content_type, host;
    const char* local;
    // 0 lets the request through, 403 refuses its Host or Origin, and 415 refuses its
    // Content-Type.
    int status;
  } cases[] = {
      // What the service's own clients send.
      {"the screen's client", "/rpc/S", kNone, F("application/json"), F("127.0.0.1:8211"),
       "127.0.0.1", 0},
      {"no Content-Type, no Host", "/rpc/S", kNone, kNone, kNone, "127.0.0.1", 0},
      {"JSON with a charset", "/rpc/S", kNone, F("Application/JSON; charset=utf-8"), F("localhost"),
       "127.0.0.1", 0},
      {"another type no page sends unasked", "/rpc/S", kNone, F("application/octet-stream"),
       F("localhost:1"), "127.0.0.1", 0},
      // Host: loopback, the address reached, configured names; anything else refused.
      {"LOCALHOST with a port", "/rpc/S", kNone, kNone, F("LOCALHOST:8211"), "10.0.0.11", 0},
      {"any 127/8 address", "/rpc/S", kNone, kNone, F("127.45.6.7:80"), "10.0.0.11", 0},
      {"[::1]", "/rpc/S", kNone, kNone, F("[::1]:8211"), "10.0.0.11", 0},
      {"[::ffff:127.0.0.1]", "/rpc/S", kNone, kNone, F("[::ffff:127.0.0.1]"), "10.0.0.11", 0},
      {"the listen address", "/rpc/S", kNone, kNone, F("10.0.0.11:8211"), "10.0.0.11", 0},
      {"the address reached on a dual-stack listen", "/rpc/S", kNone, kNone, F("10.0.0.11"),
       "::ffff:10.0.0.11", 0},
      {"a configured name, any case", "/rpc/S", kNone, kNone, F("Planner.Plant.Example:8211"),
       "10.0.0.11", 0},
      {"a configured IPv6 address", "/rpc/S", kNone, kNone, F("[fd00::8]:8211"), "10.0.0.11", 0},
      {"another address of the network", "/rpc/S", kNone, kNone, F("10.0.0.12:8211"), "10.0.0.11",
       403},
      {"a rebinding attacker's name", "/rpc/S", kNone, kNone, F("evil.example:8211"), "127.0.0.1",
       403},
      {"a name ending in a loopback one", "/rpc/S", kNone, kNone, F("localhost.evil.example"),
       "127.0.0.1", 403},
      {"a configured name as a suffix", "/rpc/S", kNone, kNone, F("xplanner.plant.example"),
       "127.0.0.1", 403},
      {"127.0.0.1 as a name's prefix", "/rpc/S", kNone, kNone, F("127.0.0.1.evil.example"),
       "127.0.0.1", 403},
      {"an IPv6 address without brackets", "/rpc/S", kNone, kNone, F("::1"), "::1", 403},
      {"brackets around IPv4", "/rpc/S", kNone, kNone, F("[127.0.0.1]"), "127.0.0.1", 403},
      {"a port that is no number", "/rpc/S", kNone, kNone, F("localhost:http"), "127.0.0.1", 403},
      {"two ports", "/rpc/S", kNone, kNone, F("localhost:1:2"), "127.0.0.1", 403},
      {"an empty Host", "/rpc/S", kNone, kNone, F(""), "127.0.0.1", 403},
      {"two Host headers", "/rpc/S", kNone, kNone, {2, "localhost"}, "127.0.0.1", 403},
      // Origin: only the listed ones.
      {"a foreign Origin", "/rpc/S", F("https://evil.example"), F("application/json"),
       F("localhost"), "127.0.0.1", 403},
      {"Origin null (a sandboxed page)", "/rpc/S", F("null"), kNone, F("localhost"), "127.0.0.1",
       403},
      {"the listed Origin, any case", "/rpc/S", F("HTTPS://planner.plant.example"),
       F("application/json"), F("planner.plant.example"), "10.0.0.11", 0},
      {"the listed Origin on another port", "/rpc/S", F("https://planner.plant.example:444"), kNone,
       F("planner.plant.example"), "10.0.0.11", 403},
      {"two Origin headers",
       "/rpc/S",
       {2, "https://planner.plant.example"},
       kNone,
       F("planner.plant.example"),
       "10.0.0.11",
       403},
      // Bodies a page may send anywhere unasked, even from a listed Origin.
      {"text/plain", "/rpc/S", kNone, F("text/plain"), F("localhost"), "127.0.0.1", 415},
      {"text/plain with a charset", "/rpc/S", kNone, F(" Text/Plain ;charset=UTF-8"),
       F("localhost"), "127.0.0.1", 415},
      {"a form", "/rpc/S", kNone, F("application/x-www-form-urlencoded"), F("localhost"),
       "127.0.0.1", 415},
      {"a multipart form", "/rpc/S", kNone, F("multipart/form-data; boundary=x"), F("localhost"),
       "127.0.0.1", 415},
      {"plain text in a list", "/rpc/S", kNone, F("application/json, text/plain"), F("localhost"),
       "127.0.0.1", 415},
      {"two Content-Type headers",
       "/rpc/S",
       kNone,
       {2, "application/json"},
       F("localhost"),
       "127.0.0.1",
       415},
      {"plain text from the listed Origin", "/rpc/S", F("https://planner.plant.example"),
       F("text/plain"), F("localhost"), "127.0.0.1", 415},
      // The health check is never refused.
      {"/health from anywhere", "/health", F("https://evil.example"), F("text/plain"),
       F("evil.example"), "127.0.0.1", 0},
      {"/health with a query", "/health?full", kNone, kNone, F("evil.example"), "127.0.0.1", 0},
      {"/healthy is not /health", "/healthy", kNone, kNone, F("evil.example"), "127.0.0.1", 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The members are filled by position, and origin, content_type and host share one type, so
    // swapping two of them would still compile.
    const GuardVerdict v =
        CheckRequest({c.target, c.origin, c.content_type, c.host, c.local}, options);
    EXPECT_EQ(v.status, c.status) << v.reason;
    // A reason is present exactly when the request is refused: a refusal without one fails here,
    // and so does a reason on a request let through.
    EXPECT_EQ(std::string_view(v.reason).empty(), c.status == 0);
  }
}

// With no origins listed, even a loopback page is refused, and an Origin sent empty still counts
// as an Origin. Host is localhost and Content-Type is absent, both acceptable, so the 403 can come
// only from Origin.
TEST(RequestGuard, NoOriginIsAllowedByDefault) {
  const RequestGuardOptions none;
  for (const char* origin : {"http://127.0.0.1:8211", "http://localhost", ""}) {
    SCOPED_TRACE(origin);
    EXPECT_EQ(CheckRequest({"/rpc/S", F(origin), kNone, F("localhost"), "127.0.0.1"}, none).status,
              403);
  }
}

// AppendList splits at commas, trims blanks, drops empty pieces and keeps what the list already
// held. " b, ,c ," splits into " b", " ", "c " and "", of which only b and c are added after a.
TEST(RequestGuard, ListsFromOptions) {
  std::vector<std::string> into{"a"};
  AppendList(" b, ,c ,", into);
  // An empty text adds nothing, not one empty entry.
  AppendList("", into);
  EXPECT_EQ(into, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace server
