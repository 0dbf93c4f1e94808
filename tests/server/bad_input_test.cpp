// Broken and hostile clients: each gets a clear error or is closed, the server stays up
// and serves others, and a keep-alive connection survives an error reply.
#include <cstdio>
#include <thread>
#include <vector>

#include "plan_fixture.h"

namespace server_test {
namespace {

using namespace std::chrono_literals;

class BadInput : public PlanServerTest {
 protected:
  std::vector<std::string> ServerArgs() const override {
    // The raw requests here name the server "x".
    return {"--header-limit",    "4096", "--body-limit",  "65536", "--request-timeout-ms", "600",
            "--idle-timeout-ms", "1500", "--server-name", "x"};
  }
  bool Healthy() {
    RawConnection c = Connect();
    c.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    HttpAnswer a = c.Read();
    return a.status == 200 && json::accept(a.body) && json::parse(a.body)["status"] == "ok" &&
           json::parse(a.body)["database"] == "reachable";
  }
};

const char* kOkCall = R"({"jsonrpc":"2.0","id":9,"method":"GetDataAtual","params":[]})";

TEST_P(BadInput, KeepAliveConnectionSurvivesErrorReplies) {
  RawConnection c = Connect();
  struct {
    const char* body;
    const char* target;
    int status;
    int code;  // JSON-RPC error code, 0 for none
  } steps[] = {
      {"{not json", "/rpc/KDM05800.rdmPlanejEquip", 200, -32700},
      {R"({"jsonrpc":"2.0","id":1,"method":"Nope","params":[]})", "/rpc/KDM05800.rdmPlanejEquip",
       200, -32601},
      {R"({"jsonrpc":"2.0","id":2,"method":"GetPlanOper","params":[1]})",
       "/rpc/KDM05800.rdmPlanejEquip", 200, -32602},
      {R"({"jsonrpc":"2.0","id":3,"method":"SetPlanOper","params":[{"fields":[],"changes":[{"op":"x"}]}]})",
       "/rpc/KDM05800.rdmPlanejEquip", 200, -32602},
      {"[]", "/rpc/KDM05800.rdmPlanejEquip", 200, -32600},
      {kOkCall, "/rpc/KDM05800.rdmOutro", 404, 0},
      {kOkCall, "/nowhere", 404, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.body);
    HttpAnswer a = c.Post(s.body, s.target);
    EXPECT_EQ(a.status, s.status);
    EXPECT_EQ(a.headers["content-type"], "application/json");
    if (s.code) {
      EXPECT_EQ(a.Json()["error"]["code"], s.code);
    }
    // The same connection answers the next call.
    HttpAnswer ok = c.Post(kOkCall);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.Json()["result"]["status"], "ok");
  }
  EXPECT_TRUE(c.Send("GET /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\n\r\n"));
  HttpAnswer a = c.Read();
  EXPECT_EQ(a.status, 405);
  EXPECT_EQ(a.headers["allow"], "POST");
  EXPECT_EQ(c.Post(kOkCall).status, 200);
}

TEST_P(BadInput, OversizedHeaderAnsweredBeforeItEnds) {
  RawConnection c = Connect();
  // The header never ends: the answer must come from the limit, not from the end.
  ASSERT_TRUE(c.Send("POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\nX-Fill: " +
                     std::string(6000, 'a')));
  HttpAnswer a = c.Read();
  EXPECT_EQ(a.status, 431);
  EXPECT_EQ(a.headers["connection"], "close");
  EXPECT_TRUE(c.ClosedWithin(5s));
  EXPECT_TRUE(Healthy());
}

TEST_P(BadInput, OversizedBodyAnsweredWithoutReadingIt) {
  {
    // Declared too large: answered at once, before any body byte is sent.
    RawConnection c = Connect();
    ASSERT_TRUE(
        c.Send("POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\n"
               "Content-Type: application/json\r\nContent-Length: 100000000\r\n\r\n"));
    HttpAnswer a = c.Read();
    EXPECT_EQ(a.status, 413);
    EXPECT_TRUE(c.ClosedWithin(5s));
  }
  {
    // Chunked, growing past the limit while it arrives.
    RawConnection c = Connect();
    ASSERT_TRUE(
        c.Send("POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\n"
               "Transfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk = "4000\r\n" + std::string(0x4000, ' ') + "\r\n";
    for (int i = 0; i < 8 && c.Send(chunk); ++i) {
    }
    HttpAnswer a = c.Read();
    EXPECT_EQ(a.status, 413);
    EXPECT_TRUE(c.ClosedWithin(5s));
  }
  {
    // Just under the limit is served: a body of blanks around a valid call.
    RawConnection c = Connect();
    HttpAnswer a = c.Post(std::string(60000, ' ') + kOkCall);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.Json()["result"]["status"], "ok");
  }
  EXPECT_TRUE(Healthy());
}

TEST_P(BadInput, StalledAndSlowClientsAreCutOffWhileOthersAreServed) {
  RawConnection stalled = Connect();
  ASSERT_TRUE(
      stalled.Send("POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\nContent-Length: "
                   "100\r\n\r\n{\"json"));
  RawConnection slow = Connect();
  // A byte every 50 ms keeps the connection busy but never completes the header; it
  // goes on for 3 s, five times the request deadline.
  bool cut_off = false;
  std::thread dribble([&slow, &cut_off] {
    const std::string header = "POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    for (size_t i = 0; i < 60; ++i) {
      if (!slow.Send(std::string(1, i < header.size() ? header[i] : 'z'))) {
        cut_off = true;
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
  });
  {
    RawConnection other = Connect();
    EXPECT_EQ(other.Post(kOkCall).Json()["result"]["status"], "ok");
  }
  EXPECT_TRUE(stalled.ClosedWithin(30s));
  dribble.join();
  EXPECT_TRUE(cut_off) << "the slow client sent its 3 s of bytes unhindered";
  EXPECT_TRUE(slow.ClosedWithin(30s));
  // Each closed by its request's deadline, the one that logs what it closed.
  for (const RawConnection* c : {&stalled, &slow}) {
    EXPECT_NE(server_->Log().find(c->LocalAddress() + " - - closed: request not complete in time"),
              std::string::npos)
        << c->LocalAddress() << "\n"
        << server_->Log();
  }
  EXPECT_TRUE(Healthy());
}

TEST_P(BadInput, IdleKeepAliveConnectionIsClosed) {
  RawConnection c = Connect();
  EXPECT_EQ(c.Post(kOkCall).status, 200);
  EXPECT_TRUE(c.ClosedWithin(5s));
}

TEST_P(BadInput, DroppedAndMalformedRequestsLeaveTheServerUp) {
  const std::string full = std::string(
                               "POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\n"
                               "Content-Length: ") +
                           std::to_string(std::strlen(kOkCall)) + "\r\n\r\n" + kOkCall;
  for (size_t cut : {size_t{1}, size_t{20}, size_t{60}, full.size() - 5}) {
    RawConnection c = Connect();
    c.Send(full.substr(0, cut));
    c.Close();  // dropped mid-request
  }
  const char* garbage[] = {
      "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n",  // a TLS hello
      "HELLO\r\n\r\n",
      "POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      ("POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nContent-Length: 5\r\n"
       "Content-Length: 6\r\n\r\n"),
  };
  for (const char* g : garbage) {
    SCOPED_TRACE(g);
    RawConnection c = Connect();
    c.Send(g);
    HttpAnswer a = c.Read();
    EXPECT_EQ(a.status, 400);
    EXPECT_TRUE(c.ClosedWithin(5s));
  }
  EXPECT_TRUE(Healthy());
  EXPECT_TRUE(server_->Running());
}

TEST_P(BadInput, PipelinedRequestsAndExpectContinue) {
  RawConnection c = Connect();
  const std::string one = std::string(
                              "POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\n"
                              "Content-Length: ") +
                          std::to_string(std::strlen(kOkCall)) + "\r\n\r\n" + kOkCall;
  ASSERT_TRUE(c.Send(one + one));
  EXPECT_EQ(c.Read().Json()["id"], 9);
  EXPECT_EQ(c.Read().Json()["id"], 9);
  // A client that waits for "100 Continue" before the body gets it.
  ASSERT_TRUE(c.Send(std::string("POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\n"
                                 "Expect: 100-continue\r\nContent-Length: ") +
                     std::to_string(std::strlen(kOkCall)) + "\r\n\r\n"));
  EXPECT_EQ(c.Read().status, 100);
  ASSERT_TRUE(c.Send(kOkCall));
  EXPECT_EQ(c.Read().Json()["result"]["status"], "ok");
}

// However a request's bytes are cut into reads, or run together with the next ones,
// each request is answered once and in order.
TEST_P(BadInput, RequestsSplitOrRunTogetherAreEachAnsweredOnce) {
  const auto request = [](int id, size_t padding = 0) {
    const std::string body = R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                             R"(,"method":"GetDataAtual","params":[]})" + std::string(padding, ' ');
    return "POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const std::string two = request(2), three = request(3);
  const struct {
    const char* what;
    std::vector<std::string> sends;  // each sent apart, a little after the one before
    std::vector<int> ids;            // the answers expected, in order
  } cases[] = {
      {"a byte at a time",
       [&] {
         std::vector<std::string> bytes;
         for (char ch : request(1)) bytes.emplace_back(1, ch);
         return bytes;
       }(),
       {1}},
      {"header and body apart",
       {two.substr(0, two.find("\r\n\r\n") + 4), two.substr(two.find("\r\n\r\n") + 4)},
       {2}},
      {"three at once, the last cut short",
       {request(1) + two + three.substr(0, 30), three.substr(30)},
       {1, 2, 3}},
      {"an empty line split from its request", {"\r", "\n" + request(4)}, {4}},
      // More than an idle connection's first read takes, the rest read after it.
      {"one long request in one send", {request(5, 20000) + request(6)}, {5, 6}},
      {"three hundred in one send",
       [&] {
         std::string all;
         for (int id = 1; id <= 300; ++id) all += request(id);
         return std::vector<std::string>{all};
       }(),
       [] {
         std::vector<int> ids;
         for (int id = 1; id <= 300; ++id) ids.push_back(id);
         return ids;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection conn = Connect();
    for (const std::string& bytes : c.sends) {
      ASSERT_TRUE(conn.Send(bytes));
      std::this_thread::sleep_for(2ms);
    }
    for (int id : c.ids) {
      HttpAnswer a = conn.Read();
      ASSERT_EQ(a.status, 200) << a.body;
      EXPECT_EQ(a.Json()["id"], id);
    }
    // Nothing more comes: the same connection answers the next call.
    EXPECT_EQ(conn.Post(kOkCall).Json()["id"], 9);
  }
}

// The idle time-out counts from the last answer and the request time-out from a
// request's first byte, however many requests came before.
TEST_P(BadInput, BusyConnectionOutlivesTheIdleTimeoutAndAStalledRequestIsCutOff) {
  RawConnection c = Connect();
  const auto start = std::chrono::steady_clock::now();
  // Calls 50 ms apart, a thirtieth of the idle time-out (1.5 s), for longer than it.
  int calls = 0;
  while (std::chrono::steady_clock::now() - start < 2s) {
    ASSERT_EQ(c.Post(kOkCall).status, 200) << "call " << calls;
    ++calls;
    std::this_thread::sleep_for(50ms);
  }
  // Then a request that never ends: closed by its own deadline (0.6 s), which logs it,
  // where the idle time-out closes quietly.
  ASSERT_TRUE(c.Send("POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\n"));
  EXPECT_TRUE(c.ClosedWithin(30s));
  EXPECT_NE(server_->Log().find(c.LocalAddress() + " - - closed: request not complete in time"),
            std::string::npos)
      << server_->Log();
}

// Body codings the server does not decode are refused rather than read as plain JSON
// (a proxy in front may read the body otherwise); a single empty line before a request
// is tolerated, as HTTP allows.
TEST_P(BadInput, BodyCodingsAndALeadingEmptyLine) {
  const std::string body = kOkCall;
  const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n" + [&] {
    char n[16];
    std::snprintf(n, sizeof n, "%zx", body.size());
    return std::string(n);
  }() + "\r\n" + body + "\r\n0\r\n\r\n";
  const std::string post = "POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\n";
  const struct {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"chunked", post + chunked, 200},
      {"gzip", post + "Transfer-Encoding: gzip\r\n" + length + "\r\n" + body, 501},
      {"gzip, chunked", post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 501},
      {"two codings in two fields",
       post + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
      {"content gzip", post + "Content-Encoding: gzip\r\n" + length + "\r\n" + body, 415},
      {"content identity", post + "Content-Encoding: identity\r\n" + length + "\r\n" + body, 200},
      {"one empty line first", "\r\n" + post + length + "\r\n" + body, 200},
      {"a bare LF first", "\n" + post + length + "\r\n" + body, 200},
      {"two empty lines first", "\r\n\r\n" + post + length + "\r\n" + body, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection conn = Connect();
    ASSERT_TRUE(conn.Send(c.request));
    HttpAnswer a = conn.Read();
    EXPECT_EQ(a.status, c.status) << a.body;
    if (c.status == 200) {
      EXPECT_EQ(a.Json()["result"]["status"], "ok");
    } else {
      EXPECT_TRUE(conn.ClosedWithin(5s));
    }
  }
  EXPECT_TRUE(Healthy());
}

// HTTP/1.0 has no transfer codings: a peer in front may have read a chunked body as
// plain bytes, so what follows it must not run as a request of its own. The call is
// answered, the connection closed; the bytes behind it never run.
TEST_P(BadInput, Http10ChunkedRequestClosesTheConnection) {
  const std::string body = kOkCall;
  char size[16];
  std::snprintf(size, sizeof size, "%zx", body.size());
  const std::string smuggled =
      "POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  const struct {
    const char* what;
    std::string head;
    bool closes;
  } cases[] = {
      {"1.0 chunked, keep-alive asked",
       "POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.0\r\nConnection: keep-alive\r\n"
       "Transfer-Encoding: chunked\r\n\r\n",
       true},
      // The same request in HTTP/1.1 is sound and keeps its connection.
      {"1.1 chunked",
       "POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\n"
       "Transfer-Encoding: chunked\r\n\r\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection conn = Connect();
    ASSERT_TRUE(conn.Send(c.head + size + "\r\n" + body + "\r\n0\r\n\r\n" + smuggled));
    HttpAnswer a = conn.Read();
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.Json()["result"]["status"], "ok");
    if (c.closes) {
      EXPECT_NE(a.headers["connection"], "keep-alive");
      EXPECT_TRUE(conn.ClosedWithin(5s));
    } else {
      EXPECT_EQ(conn.Read().status, 200);
    }
  }
  // The request behind the 1.0 one never ran: one call line for each case, one more for
  // the 1.1 connection's second request.
  const std::string log = server_->Log();
  size_t calls = 0;
  for (size_t at = log.find("GetDataAtual"); at != std::string::npos;
       at = log.find("GetDataAtual", at + 1)) {
    ++calls;
  }
  EXPECT_EQ(calls, 3u) << log;
  EXPECT_TRUE(Healthy());
}

// The transport does not depend on the database: SQLite is enough here.
INSTANTIATE_TEST_SUITE_P(Backends, BadInput, ::testing::Values(Backend::SQLite), ParamName);

}  // namespace
}  // namespace server_test
