/*
 * Drives TSocketConnection against an in-process TestServer whose handler scripts each answer,
 * including broken ones. The tests look at both ends: the result, exception or message the caller
 * gets, and the requests and connections the server counted. Connecting sends one request of its
 * own, rpc.ping, so a server present from the start counts one request more than the calls made.
 * Name, host and port are set before SetConnected(true), because they are locked while connected.
 * Messages are matched by a fragment of their Portuguese text, so rewording them breaks these
 * tests.
 */
#include "platform/net/socket_connection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "platform/core/result_object.h"
#include "platform/core/version.h"
#include "tests/platform/net/test_server.h"

namespace platform {
namespace {

using nettest::AnswerAll;
using nettest::RequestId;
using nettest::RequestMethod;
using nettest::RpcError;
using nettest::RpcResult;
using nettest::TestReply;
using nettest::TestRequest;
using nettest::TestServer;
using namespace std::chrono_literals;

// Also the last part of the request path, which the tests expect as /rpc/ followed by this name.
constexpr const char* kServerName = "KDM05800.rdmPlanejEquip";

// Answers the connection check, then hands every call to `calls`.
TestServer::Handler Calls(std::function<TestReply(const TestRequest&)> calls) {
  // The handler holds its own copy of calls, since it runs long after this function has returned.
  return [calls](const TestRequest& r) {
    if (RequestMethod(r.body) == "rpc.ping") {
      TestReply reply;
      // JSON-RPC's "method not found" is enough to pass the check: any well-formed JSON-RPC answer
      // shows that the right kind of service is there.
      reply.body = RpcError(RequestId(r.body), -32601, "Method not found");
      return reply;
    }
    return calls(r);
  };
}

// The result is JSON text placed in the answer as it stands, so a string would need its own
// quotes.
TestReply Result(const TestRequest& r, const std::string& result) {
  TestReply reply;
  reply.body = RpcResult(RequestId(r.body), result);
  return reply;
}

// The server is declared first so that its port is known when net is set up, and so that net is
// destroyed first, while the server is still running. The connection is left closed; each test
// opens it, after changing settings if it needs to.
struct Fixture {
  explicit Fixture(TestServer::Handler handler) : server(std::move(handler)), net(nullptr) {
    net.SetServerName(kServerName);
    net.SetHost("127.0.0.1");
    net.SetPort(server.Port());
    // Keeps a hanging call from holding up the run; tests of time-outs shorten it further.
    net.SetCallTimeout(5s);
  }
  TestServer server;
  TSocketConnection net;
};

// A service of a newer protocol is refused at connect with a message saying this program
// is the older one; an older or silent service is taken as it is.
TEST(SocketConnection, ServiceOfANewerProtocolSaysThisProgramIsOlder) {
  struct Case {
    std::string server;  // the Server header of the connection check's answer
    bool refused;
  };
  // One above this program's own protocol, so the case stays "newer" when the constant is raised.
  const std::string newer =
      "planner-server/9.0 protocol/" + std::to_string(kWireProtocolVersion + 1);
  const Case cases[] = {{newer, true},
                        {ProgramIdentity("planner-server"), false},
                        {"planner-server", false},
                        {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    TestServer server([&](const TestRequest& r) {
      const std::string body = RpcError(RequestId(r.body), -32601, "Method not found");
      TestReply reply;
      // A raw answer is used because the ordinary kind offers no way to choose the Server header.
      // An empty string leaves the header out altogether instead of sending it blank.
      reply.kind = TestReply::Kind::Raw;
      reply.body =
          "HTTP/1.1 200 OK\r\n" +
          (c.server.empty() ? std::string() : "Server: " + c.server + "\r\n") +
          "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\n\r\n" + body;
      return reply;
    });
    TSocketConnection net(nullptr);
    net.SetServerName(kServerName);
    net.SetHost("127.0.0.1");
    net.SetPort(server.Port());
    if (c.refused) {
      try {
        net.SetConnected(true);
        ADD_FAILURE() << "connected";
      } catch (const ESocketError& e) {
        // The message has to name both sides, this program's version and protocol and the
        // service's full identity, so that the reader can tell which one to update.
        EXPECT_NE(e.Message().find("Este programa (versão " + std::string(ProgramVersion()) +
                                   ", protocolo " + std::to_string(kWireProtocolVersion) +
                                   ") é mais antigo que o serviço de planejamento em 127.0.0.1:" +
                                   std::to_string(server.Port()) + " (" + newer + ")"),
                  std::string::npos)
            << e.Message();
      }
      EXPECT_FALSE(net.Connected());
    } else {
      net.SetConnected(true);
      // The identity is the header's text unchanged, and empty when the service sent none.
      EXPECT_EQ(net.ServerIdentity(), c.server);
    }
  }
}

TEST(SocketConnection, BeforeConnectRunsFirstAndTheCheckAsksForTheServerName) {
  TestServer server(AnswerAll("1"));
  TSocketConnection net(nullptr);
  net.SetServerName(kServerName);
  int fired = 0;
  // The address is still open to change here and no socket exists yet, which is what lets a
  // handler choose the server at the last moment.
  net.BeforeConnect.Bind([&](TObject* sender) {
    ++fired;
    EXPECT_EQ(sender, &net);
    EXPECT_FALSE(net.Connected());
    EXPECT_EQ(server.Connections(), 0);
    net.SetHost("127.0.0.1");
    net.SetPort(server.Port());
  });
  net.SetConnected(true);
  EXPECT_TRUE(net.Connected());
  net.SetConnected(true);  // no change: no second BeforeConnect
  EXPECT_EQ(fired, 1);

  // A single request in spite of two SetConnected(true) calls: the check is made only on the
  // change from closed to open.
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].target, "/rpc/KDM05800.rdmPlanejEquip");
  EXPECT_EQ(received[0].content_type, "application/json");

  EXPECT_EQ(net.AppServer().Call("GetDataAtual"), Variant(int64_t{1}));
  EXPECT_EQ(server.Connections(), 1);  // the check's connection is the one calls use
}

TEST(SocketConnection, BeforeConnectVetoLeavesItDisconnected) {
  TestServer server(AnswerAll("1"));
  TSocketConnection net(nullptr);
  net.SetServerName(kServerName);
  net.SetHost("127.0.0.1");
  net.SetPort(server.Port());
  // Abort raises EAbort, which passes through SetConnected to the caller. The address is valid, so
  // the zero connections below are due to the veto alone.
  net.BeforeConnect.Bind([](TObject*) { Abort(); });
  EXPECT_THROW(net.SetConnected(true), EAbort);
  EXPECT_FALSE(net.Connected());
  EXPECT_EQ(server.Connections(), 0);
}

TEST(SocketConnection, ConnectFailuresLeaveItDisconnectedWithAClearMessage) {
  // One row for each way a connect can fail: first answers from a live server, then a refused
  // port, then settings and a host name that cannot be used.
  struct Case {
    const char* name;
    std::function<TestReply(const TestRequest&)> answer;  // null: use no server at all
    std::string host;
    int port;  // 0: the test server's port, -1: a closed port
    std::string server_name;
    const char* says;
  };
  const auto not_found = [](const TestRequest&) {
    TestReply reply;
    reply.status = 404;
    reply.body = "unknown server";
    return reply;
  };
  // Status 200 with a body that is not JSON-RPC: success at the HTTP level must not pass the
  // check.
  const auto html = [](const TestRequest&) {
    TestReply reply;
    reply.body = "<html>hello</html>";
    return reply;
  };
  const auto drop = [](const TestRequest&) {
    TestReply reply;
    reply.kind = TestReply::Kind::Drop;
    return reply;
  };
  const Case cases[] = {
      {"unknown server name", not_found, "127.0.0.1", 0, kServerName,
       "não oferece o serviço de planejamento"},
      {"not a JSON-RPC server", html, "127.0.0.1", 0, kServerName,
       "não é o serviço de planejamento (HTTP 200)"},
      {"dropped during the check", drop, "127.0.0.1", 0, kServerName,
       "encerrou a conexão antes de responder"},
      {"nothing listening", nullptr, "127.0.0.1", -1, kServerName, "(conexão recusada)"},
      {"no host", nullptr, "", 8211, kServerName, "não está configurado"},
      {"port out of range", nullptr, "127.0.0.1", 70000, kServerName, "(70000) não é válida"},
      {"no server name", nullptr, "127.0.0.1", 8211, "", "desta tela não é válido"},
      {"path in server name", nullptr, "127.0.0.1", 8211, "../health", "desta tela não é válido"},
      {"unresolvable host", nullptr, "no-such-host.invalid", 8211, kServerName,
       "não foi encontrado"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TestServer> server;
    if (c.answer) server = std::make_unique<TestServer>(c.answer);
    TSocketConnection net(nullptr);
    net.SetServerName(c.server_name);
    net.SetHost(c.host);
    // Stays bound for the whole round, so no other program can start listening on the port while
    // the case expects a refusal.
    nettest::RefusingPort refusing;
    // Port 0 reads the test server's port, so a row may use it only together with an answer
    // function; otherwise server is null.
    net.SetPort(c.port == 0 ? server->Port() : c.port == -1 ? refusing.Port() : c.port);
    try {
      net.SetConnected(true);
      ADD_FAILURE() << "connected";
    } catch (const ESocketError& e) {
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.what();
    }
    EXPECT_FALSE(net.Connected());
    // After a failed connect a call fails as well; it does not try to connect by itself.
    EXPECT_THROW(net.AppServer().Call("GetDataAtual"), ESocketError);
  }
}

TEST(SocketConnection, ConnectTimesOutWhenTheServerNeverAccepts) {
  // A listener with a full accept queue leaves further handshakes unanswered.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 0), 0);
  // The bind asked for port 0, so the number the system chose has to be read back before anyone
  // can connect to it.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  // The fillers are non-blocking, so connect returns at once even when its handshake stays
  // unanswered. They are kept open until the end because closing them could make room in the
  // queue.
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(c);
  }
  TSocketConnection net(nullptr);
  net.SetServerName(kServerName);
  net.SetHost("127.0.0.1");
  net.SetPort(ntohs(addr.sin_port));
  // Both limits are shortened because how many handshakes a backlog of 0 still admits is up to the
  // system, and so is the phase that stalls.
  net.SetConnectTimeout(300ms);
  net.SetCallTimeout(300ms);
  // Either the handshake or the unanswered check must end in a time-out.
  try {
    net.SetConnected(true);
    ADD_FAILURE() << "connected";
  } catch (const ESocketError& e) {
    EXPECT_TRUE(e.Message().find("não atendeu em 300 ms") != std::string::npos ||
                e.Message().find("não respondeu em 300 ms") != std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(net.Connected());
  for (int c : fillers) ::close(c);
  ::close(fd);
}

TEST(SocketConnection, CallSendsMethodAndArgumentsAndReturnsTheResult) {
  // The answer has the shape the planner service uses: a status beside a data packet with typed
  // fields and rows.
  Fixture f(Calls([](const TestRequest& r) {
    return Result(r, R"({"status":"ok","data":{"fields":[{"name":"DTDATA","type":"datetime"}],
                         "rows":[["2024-03-01T00:00:00"],["2024-03-04T00:00:00"]]}})");
  }));
  f.net.SetConnected(true);
  const Variant result = f.net.AppServer().Call(
      "GetTempPlanOper", {Variant("EQ1  "), Variant(EncodeDate(2024, 3, 1))});
  const Variant* data = FindMember(result, "data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->AsDataPacket().rows.size(), 2u);
  EXPECT_EQ(*FindMember(result, "status"), Variant("ok"));

  const auto received = f.server.Received();
  ASSERT_EQ(received.size(), 2u);
  // Entry 0 is the connection check, entry 1 the call.
  const auto body = nlohmann::json::parse(received[1].body);
  EXPECT_EQ(body["method"], "GetTempPlanOper");
  // The trailing blanks of "EQ1  " must arrive untouched, and a date without a time goes out as
  // midnight in ISO form.
  EXPECT_EQ(body["params"], nlohmann::json::parse(R"(["EQ1  ","2024-03-01T00:00:00"])"));
  EXPECT_EQ(received[1].target, "/rpc/KDM05800.rdmPlanejEquip");
}

TEST(SocketConnection, ServerErrorRaisesItsMessageAndTheConnectionStaysInUse) {
  Fixture f(Calls([](const TestRequest& r) {
    TestReply reply;
    reply.body = RequestMethod(r.body) == "Nope"
                     ? RpcError(RequestId(r.body), -32601, "Unknown method Nope")
                     : RpcResult(RequestId(r.body), "2");
    return reply;
  }));
  f.net.SetConnected(true);
  try {
    f.net.AppServer().Call("Nope");
    FAIL() << "no error";
  } catch (const EServerError& e) {
    // The server's text reaches the caller word for word, with nothing put before or after it.
    EXPECT_EQ(e.Message(), "Unknown method Nope");
  }
  EXPECT_EQ(f.net.AppServer().Call("GetDataAtual"), Variant(int64_t{2}));
  // An error answer is still a complete answer, so the transport stays fit for use. The client's
  // count and the server's count must agree on that.
  EXPECT_EQ(f.net.TransportOpenCount(), 1);
  EXPECT_EQ(f.server.Connections(), 1);
}

TEST(SocketConnection, KeepAliveCarriesManyCallsOnOneConnection) {
  Fixture f(AnswerAll("true"));
  f.net.SetConnected(true);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(f.net.AppServer().Call("GetDataAtual"), Variant(true));
  EXPECT_EQ(f.server.Connections(), 1);
  // One check and 20 calls.
  EXPECT_EQ(f.server.Requests(), 21);
}

TEST(SocketConnection, ConnectionClosedByTheServerWhileIdleIsReopenedAndTheCallSentOnce) {
  Fixture f(AnswerAll("3"));
  f.net.SetConnected(true);
  ASSERT_EQ(f.net.AppServer().Call("SetPlanOper", {Variant(1)}), Variant(int64_t{3}));
  for (int round = 0; round < 3; ++round) {
    // Returns only after the sockets are closed, so the next call is sure to meet a transport that
    // died while idle.
    f.server.CloseConnections();
    ASSERT_EQ(f.net.AppServer().Call("SetPlanOper", {Variant(1)}), Variant(int64_t{3}));
  }
  // The first connection and one more for each of the three rounds.
  EXPECT_EQ(f.server.Connections(), 4);
  EXPECT_EQ(f.server.Requests(), 1 + 4);  // the check, then each call exactly once
}

TEST(SocketConnection, AnswersAskingToCloseOrWithTrailingBytesGetAFreshConnection) {
  // Counts calls only; the check is answered inside Calls and never gets to this handler.
  int n = 0;
  Fixture f(Calls([&n](const TestRequest& r) {
    TestReply reply = Result(r, "4");
    ++n;
    if (n == 1) reply.close_after = true;
    if (n == 2) reply.trailing = "HTTP/1.1 200 OK\r\n";  // nobody asked for this
    return reply;
  }));
  f.net.SetConnected(true);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(f.net.AppServer().Call("GetDataAtual"), Variant(int64_t{4}));
  EXPECT_EQ(f.server.Requests(), 4);
  // Connection 1 carries the check and call 1, then the server closes it. Connection 2 carries
  // call 2, whose stray bytes make it unfit for reuse, since they could be taken for the next
  // answer. Connection 3 carries call 3.
  EXPECT_EQ(f.server.Connections(), 3);
}

// Once a request is out, the client cannot know whether the server acted on it. Sending it again
// could store a plan twice, so these failures go to the caller, unlike a connection found closed
// while idle.
TEST(SocketConnection, FailureAfterTheRequestWasSentIsNeverRetried) {
  struct Case {
    const char* name;
    TestReply reply;
    const char* says;
  };
  TestReply drop;
  drop.kind = TestReply::Kind::Drop;
  TestReply stall;
  stall.kind = TestReply::Kind::Stall;
  TestReply garbage;
  garbage.kind = TestReply::Kind::Raw;
  // The blank line ends what would be the header block, so the client can reject this at once
  // without waiting for more.
  garbage.body = "SMTP ready\r\n\r\n";
  TestReply half;
  half.kind = TestReply::Kind::Raw;
  // Promises 100 bytes and delivers 10. A raw reply leaves the socket open, so the client sees no
  // end of stream and has to run into its time limit.
  half.body = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"jsonrpc\"";
  const Case cases[] = {
      {"dropped", drop, "encerrou a conexão antes de responder"},
      {"stalled", stall, "não respondeu em 300 ms"},
      {"not HTTP", garbage, "não é uma resposta HTTP válida"},
      {"answer cut short", half, "não respondeu em 300 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler reads this by reference, so the same server can fail one call and answer the
    // next.
    bool failing = true;
    Fixture f(Calls([&](const TestRequest& r) { return failing ? c.reply : Result(r, "5"); }));
    f.net.SetCallTimeout(300ms);
    f.net.SetConnected(true);
    try {
      f.net.AppServer().Call("SetPlanOper", {Variant(1)});
      ADD_FAILURE() << "no error";
    } catch (const ESocketError& e) {
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.what();
      // The planner reads what to do, never the internal method's name.
      EXPECT_EQ(e.Message().find("SetPlanOper"), std::string::npos) << e.what();
      // The user is told to check the outcome before repeating, because the change may have been
      // made.
      EXPECT_NE(e.Message().find("confira-o antes de repetir"), std::string::npos) << e.what();
    }
    // The check and a single copy of the call.
    EXPECT_EQ(f.server.Requests(), 2) << "the call must reach the server exactly once";
    EXPECT_TRUE(f.net.Connected());
    // The next call goes out on a new connection.
    failing = false;
    EXPECT_EQ(f.net.AppServer().Call("GetDataAtual"), Variant(int64_t{5}));
    // The broken transport was given up: a late answer on it could otherwise be read as the reply
    // to the next call.
    EXPECT_EQ(f.server.Connections(), 2);
  }
}

TEST(SocketConnection, HttpErrorsAndOversizedAnswersAreSocketErrors) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    size_t limit;
    const char* says;
  };
  // Every status other than 200 is a socket error, even with an empty body. The last row sends
  // 4097 bytes, 4096 blanks and a digit, against a limit of 1024.
  const Case cases[] = {
      {"server failure", 500, "boom", 1 << 20, "HTTP 500"},
      {"request too large", 413, "", 1 << 20, "HTTP 413"},
      {"module gone", 404, "", 1 << 20, "não oferece o serviço de planejamento"},
      {"answer over the limit", 200, std::string(4096, ' ') + "1", 1024,
       "passou do limite de 1024 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(Calls([&](const TestRequest&) {
      TestReply reply;
      reply.status = c.status;
      reply.body = c.body;
      return reply;
    }));
    f.net.SetConnected(true);
    // Set after connecting, so the limit is applied to the call's answer and not to the check.
    f.net.SetMaxResponseBytes(c.limit);
    try {
      f.net.AppServer().Call("GetPlanOper");
      ADD_FAILURE() << "no error";
    } catch (const ESocketError& e) {
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(SocketConnection, ChunkedAnswerOverTheLimitIsRefused) {
  const std::string chunk(800, ' ');
  Fixture f(Calls([&](const TestRequest&) {
    TestReply reply;
    reply.kind = TestReply::Kind::Raw;
    // Chunk sizes are hexadecimal: 320 is 800 bytes. Each chunk fits within 1024 but the two make
    // 1600, and with no Content-Length the client has to add up the sizes as it reads.
    reply.body = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n320\r\n" + chunk +
                 "\r\n320\r\n" + chunk + "\r\n0\r\n\r\n";
    return reply;
  }));
  f.net.SetConnected(true);
  f.net.SetMaxResponseBytes(1024);
  try {
    f.net.AppServer().Call("GetPlanOper");
    FAIL() << "no error";
  } catch (const ESocketError& e) {
    EXPECT_NE(e.Message().find("passou do limite de 1024 bytes"), std::string::npos) << e.what();
  }
}

TEST(SocketConnection, ServerStoppedAndStartedAgainIsReachedByTheNextCall) {
  auto server = std::make_unique<TestServer>(AnswerAll("6"));
  // Kept so that the second server can take the same port; net cannot be given another one while
  // it is connected.
  const int port = server->Port();
  TSocketConnection net(nullptr);
  net.SetServerName(kServerName);
  net.SetHost("127.0.0.1");
  net.SetPort(port);
  net.SetConnected(true);
  server.reset();  // stopped: its connections are gone and the port refuses
  try {
    net.AppServer().Call("GetDataAtual");
    FAIL() << "no error";
  } catch (const ESocketError& e) {
    EXPECT_NE(
        e.Message().find("Não foi possível conectar ao serviço de planejamento em 127.0.0.1:"),
        std::string::npos)
        << e.what();
  }
  // An unreachable server does not end the connected state, which is why the next call may try
  // again without SetConnected.
  EXPECT_TRUE(net.Connected());
  server = std::make_unique<TestServer>(AnswerAll("7"), port);
  EXPECT_EQ(net.AppServer().Call("GetDataAtual"), Variant(int64_t{7}));
  // Only the call itself: reopening a transport does not repeat the connection check.
  EXPECT_EQ(server->Requests(), 1);
}

TEST(SocketConnection, BadArgumentIsRefusedBeforeAnythingIsSent) {
  Fixture f(AnswerAll("1"));
  f.net.SetConnected(true);
  // Byte C3 opens a two-byte UTF-8 sequence, but "(" cannot continue one, so the text cannot be
  // written as JSON.
  EXPECT_THROW(f.net.AppServer().Call("GetTempPlanOper", {Variant(std::string("\xc3("))}),
               EConvertError);
  // Just the check. The argument failed while the request was being built, so the transport was
  // not touched and serves the next call.
  EXPECT_EQ(f.server.Requests(), 1);
  EXPECT_EQ(f.net.AppServer().Call("GetDataAtual"), Variant(int64_t{1}));
}

TEST(SocketConnection, AddressCannotChangeWhileConnected) {
  Fixture f(AnswerAll("1"));
  f.net.SetConnected(true);
  // Changing the address now would leave the open transport pointing at a different server than
  // the properties say.
  EXPECT_THROW(f.net.SetHost("localhost"), ESocketError);
  EXPECT_THROW(f.net.SetPort(f.server.Port() + 1), ESocketError);
  EXPECT_THROW(f.net.SetServerName("Other"), ESocketError);
  f.net.SetPort(f.server.Port());  // the same value is no change
  f.net.SetConnected(false);
  EXPECT_FALSE(f.net.Connected());
  // After an explicit disconnect a call is refused, whereas after a lost transport it would
  // reconnect.
  EXPECT_THROW(f.net.AppServer().Call("GetDataAtual"), ESocketError);
  f.net.SetHost("localhost");
  f.net.SetConnected(true);
  EXPECT_EQ(f.net.AppServer().Call("GetDataAtual"), Variant(int64_t{1}));
}

TEST(SocketConnection, TimeoutsMustBePositive) {
  TSocketConnection net(nullptr);
  EXPECT_THROW(net.SetConnectTimeout(0ms), EConvertError);
  EXPECT_THROW(net.SetCallTimeout(-1ms), EConvertError);
  EXPECT_THROW(net.SetMaxResponseBytes(0), EConvertError);
  // The rejected values left the defaults in place: 3 seconds to connect and 30 for a call.
  EXPECT_EQ(net.ConnectTimeout(), 3000ms);
  EXPECT_EQ(net.CallTimeout(), 30000ms);
}

TEST(SocketConnection, OwnerDestroysAnOpenConnection) {
  TestServer server(AnswerAll("1"));
  auto owner = std::make_unique<TComponent>(nullptr);
  // Belongs to owner, which deletes it; deleting it here as well would free it twice.
  auto* net = new TSocketConnection(owner.get());
  net->SetServerName(kServerName);
  net->SetHost("127.0.0.1");
  net->SetPort(server.Port());
  net->SetConnected(true);
  ASSERT_TRUE(net->Connected());
  // Taken before the owner goes, so that waiting for one more counts only the close caused by the
  // destruction.
  const int closed = server.ClosedByClient();
  owner.reset();
  // The kept-alive transport is closed with it: the server reads the end of the stream.
  EXPECT_TRUE(server.AwaitClosedByClient(closed + 1, 20s));
  EXPECT_EQ(server.Connections(), 1);
}

}  // namespace
}  // namespace platform
