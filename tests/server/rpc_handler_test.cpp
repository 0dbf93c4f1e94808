// The request handler on its own: HTTP routing and JSON-RPC shapes, without a socket.
#include "server/rpc_handler.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/core/datetime.h"
#include "platform/core/version.h"
#include "tests/support/sleeping_threads.h"
#include "unit_db.h"

namespace server {
namespace {

using nlohmann::json;

class RpcHandlerTest : public ::testing::Test {
 protected:
  RpcHandlerTest()
      : pool_(db_.url(), 2),
        // Loops write whatever the disk's speed, so that where a write runs does not
        // depend on the machine.
        service_(
            pool_, [] { return platform::EncodeDate(2024, 3, 15); }, std::chrono::hours(1)),
        handler_(service_) {}

  HttpResponse Post(const std::string& body, CallRecord* rec = nullptr) {
    return handler_.Handle({"POST", "/rpc/KDM05800.rdmPlanejEquip", body}, rec);
  }

  UnitDb db_;
  DatabasePool pool_;
  PlanningService service_;
  RpcHandler handler_;
};

TEST_F(RpcHandlerTest, Routing) {
  struct {
    const char* method;
    const char* target;
    int status;
    const char* allow;
  } cases[] = {
      {"GET", "/health", 200, ""},
      {"GET", "/health?probe=1", 200, ""},
      {"POST", "/health", 405, "GET, HEAD"},
      {"GET", "/rpc/KDM05800.rdmPlanejEquip", 405, "POST"},
      {"POST", "/rpc/KDM05800.rdmOutro", 404, ""},
      {"POST", "/rpc/", 404, ""},
      {"POST", "/rpc/KDM05800.rdmPlanejEquip/x", 404, ""},
      {"GET", "/", 404, ""},
      {"POST", "/rpcKDM05800.rdmPlanejEquip", 404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    HttpResponse r = handler_.Handle({c.method, c.target, ""});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.allow, c.allow);
    EXPECT_TRUE(json::accept(r.body));
  }
  const json health = json::parse(handler_.Handle({"GET", "/health", ""}).body);
  EXPECT_EQ(health["status"], "ok");
  EXPECT_EQ(health["version"], platform::ProgramVersion());
  EXPECT_EQ(health["database"], "reachable");
  EXPECT_GE(health["uptime_s"].get<long long>(), 0);
}

TEST(HealthyBody, SaysVersionsReachabilityAndWholeSecondsUp) {
  const auto start = std::chrono::steady_clock::now();
  const HealthFacts facts{3, start};
  EXPECT_EQ(json::parse(HealthyBody(facts, true, start + std::chrono::milliseconds(61'999))),
            json({{"status", "ok"},
                  {"version", platform::ProgramVersion()},
                  {"schema_version", 3},
                  {"database", "reachable"},
                  {"uptime_s", 61}}));
  EXPECT_EQ(json::parse(HealthyBody(facts, false, start))["database"], "unreachable");
  // A clock read before the start never gives a negative uptime.
  EXPECT_EQ(json::parse(HealthyBody(facts, true, start - std::chrono::seconds(1)))["uptime_s"], 0);
}

TEST_F(RpcHandlerTest, ErrorCodesForCallsThatCannotBeMade) {
  struct {
    const char* body;
    int code;
    const char* id;  // as echoed
  } cases[] = {
      {"", -32700, "null"},
      {"{", -32700, "null"},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetDataAtual\",}", -32700, "null"},
      {"\xff\xfe", -32700, "null"},
      {"[]", -32600, "null"},
      {"[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetDataAtual\"}]", -32600, "null"},
      {"42", -32600, "null"},
      {"{\"id\":7,\"method\":\"GetDataAtual\",\"params\":[]}", -32600, "7"},
      {"{\"jsonrpc\":\"1.0\",\"id\":7,\"method\":\"GetDataAtual\"}", -32600, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":5}", -32600, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":{\"a\":1},\"method\":\"GetDataAtual\"}", -32600, "null"},
      {"{\"jsonrpc\":\"2.0\",\"id\":\"x\",\"method\":\"GetDataAtual\",\"params\":\"no\"}", -32600,
       "\"x\""},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"NoSuchMethod\",\"params\":[]}", -32601, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"getdataatual\",\"params\":[]}", -32601, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetPlanOper\",\"params\":{\"a\":1}}", -32602,
       "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetDataAtual\",\"params\":[1]}", -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetPlanOper\",\"params\":[\"O1\"]}", -32602,
       "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetPlanOper\",\"params\":[1,\"2024-03-01\"]}",
       -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetPlanOper\",\"params\":[\"O1\",45352]}",
       -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetPlanOper\",\"params\":[\"O1\",\"2024-13-01\"]"
       "}",
       -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetPlanOper\",\"params\":[\"O1\",\"ontem\"]}",
       -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetVd_PlanOper\",\"params\":[\"O1\",\"2024-03-"
       "01\",null]}",
       -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"SetPlanOper\",\"params\":[]}", -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"SetPlanOper\",\"params\":[[1]]}", -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"SetPlanOper\",\"params\":[{\"fields\":1}]}",
       -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":-1.5,\"method\":\"NoSuchMethod\"}", -32601, "-1.5"},
      // A member given twice: a proxy reading the first would not see what runs.
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetDataAtual\",\"method\":\"SetPlanOper\"}",
       -32600, "null"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetDataAtual\",\"\\u006dethod\":\"X\"}", -32600,
       "null"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"id\":8,\"method\":\"GetDataAtual\"}", -32600, "null"},
      {"{\"jsonrpc\":\"2.0\",\"params\":[],\"id\":7,\"method\":\"GetDataAtual\",\"params\":[1]}",
       -32600, "null"},
      // U+0000 in any text of any argument, also where the service would ignore it.
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetPlanOper\",\"params\":[\"O1\\u0000z\","
       "\"2024-03-01\"]}",
       -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetVd_PlanOper\",\"params\":[\"O1\",\"2024-"
       "03-01\",\"010101\\u0000\"]}",
       -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetPlanOper\",\"params\":[\"O1\",\"2024-03-"
       "01\\u0000\"]}",
       -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"SetPlanOper\",\"params\":[{\"fields\":[{"
       "\"name\":\"NMPROCESSO\",\"type\":\"string\",\"size\":9}],\"changes\":[{\"op\":"
       "\"insert\",\"row\":[\"a\\u0000\"]}]}]}",
       -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"SetPlanOper\",\"params\":[{\"fields\":[],"
       "\"changes\":[],\"x\\u0000\":1}]}",
       -32602, "7"},
      // A packet's member given twice, like a call's: which one counts is not guessed.
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"SetPlanOper\",\"params\":[{\"fields\":[],"
       "\"changes\":[],\"changes\":[]}]}",
       -32602, "7"},
      // A month the calendar has no month after.
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetDiasUteis\",\"params\":[\"9999-12-01\"]}",
       -32602, "7"},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetPlanEquip\",\"params\":[\"T1\","
       "\"9999-12-31T23:59:59\"]}",
       -32602, "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    CallRecord rec;
    HttpResponse r = Post(c.body, &rec);
    EXPECT_EQ(r.status, 200);
    json j = json::parse(r.body);
    EXPECT_EQ(j["jsonrpc"], "2.0");
    EXPECT_EQ(j["id"].dump(), c.id);
    EXPECT_EQ(j["error"]["code"], c.code);
    EXPECT_TRUE(j["error"]["message"].is_string());
    EXPECT_FALSE(j.contains("result"));
    EXPECT_EQ(rec.outcome, "error " + std::to_string(c.code));
  }
}

// Members are told apart by a set: a body of a hundred thousand members (well inside
// the body limit) with the last one a repeat is refused as at the front, not after
// billions of comparisons on a network loop.
TEST_F(RpcHandlerTest, ManyMembersWithARepeatAreRefused) {
  std::string body = "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"GetDataAtual\"";
  for (int i = 0; i < 100'000; ++i) body += ",\"m" + std::to_string(i) + "\":0";
  json unique = json::parse(Post(body + "}").body);
  EXPECT_EQ(unique["result"]["status"], "ok") << unique.dump().substr(0, 200);
  json repeated = json::parse(Post(body + ",\"m99999\":1}").body);
  EXPECT_EQ(repeated["error"]["code"], -32600);
  EXPECT_EQ(repeated["error"]["message"], "Invalid request: the member \"m99999\" is given twice");
}

TEST_F(RpcHandlerTest, IdIsEchoedExactlyAsSent) {
  for (const char* id : {"1.50", "12345678901234567890123", "-0", "1e2", "\"\\u00e9\"", "null"}) {
    SCOPED_TRACE(id);
    for (const char* method : {"GetDataAtual", "NoSuchMethod"}) {
      const std::string body =
          std::string("{\"jsonrpc\":\"2.0\",\"id\": ") + id + " ,\"method\":\"" + method + "\"}";
      EXPECT_TRUE(
          Post(body).body.starts_with(std::string("{\"jsonrpc\":\"2.0\",\"id\":") + id + ","))
          << Post(body).body;
    }
  }
  // The last day the calendar can plan still answers.
  EXPECT_EQ(json::parse(Post("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetDiasUteis\","
                             "\"params\":[\"9999-11-01\"]}")
                            .body)["result"]["data"]["rows"]
                .size(),
            22u);
}

// Members are read from the call's text: escapes, blanks and a byte order mark mean what
// they mean in JSON, and a member's place in the object does not matter.
TEST_F(RpcHandlerTest, MembersReadAsJsonWhateverTheirSpelling) {
  const struct {
    const char* body;
    const char* status;  // of the result, or null for an error
    int code;
  } cases[] = {
      {"{\"jsonrpc\":\"2\\u002e0\",\"id\":1,\"method\":\"GetDataAtual\"}", "ok", 0},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetDataAtu\\u0061l\"}", "ok", 0},
      {"{\"j\\u0073onrpc\":\"2.0\",\"id\":1,\"method\":\"GetDataAtual\"}", "ok", 0},
      {"\xEF\xBB\xBF {\n\"params\" : [ ] ,\"method\":\"GetDataAtual\", \"id\" "
       ":1,\"jsonrpc\":\"2.0\"}\n",
       "ok", 0},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetPlanOper\",\"params\":[\"a\\\"],\",\"2024-03-"
       "01\"]}",
       "ok", 0},
      {"{\"jsonrpc\":\"2.0 \",\"id\":1,\"method\":\"GetDataAtual\"}", nullptr, -32600},
      {"{\"jsonrpc\":\"2.0\",\"id\":true,\"method\":\"GetDataAtual\"}", nullptr, -32600},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetDataAtual\",\"params\":null}", nullptr,
       -32600},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetDataAtual\\u0000\"}", nullptr, -32601},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetDataAtual\"} x", nullptr, -32700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const json j = json::parse(Post(c.body).body);
    // No id is echoed from a body that is not JSON, nor an id of the wrong type.
    const bool echoed =
        c.code != -32700 && std::string_view(c.body).find("true") == std::string_view::npos;
    EXPECT_EQ(j["id"], echoed ? json(1) : json());
    if (c.status) {
      EXPECT_EQ(j["result"]["status"], c.status) << j.dump();
    } else {
      EXPECT_EQ(j["error"]["code"], c.code) << j.dump();
    }
  }
}

// A body is refused as not JSON exactly when the JSON library would refuse it (save a
// NUL byte after the value, which the library takes for the end): the library is the
// judge of the fragments that are easy to get wrong and of many bodies broken at random.
TEST_F(RpcHandlerTest, ParseErrorExactlyWhenTheLibraryRefusesTheText) {
  const auto parse_error = [this](const std::string& body) {
    const HttpResponse r = Post(body);
    if (r.body.empty()) return false;  // a notification: it was read
    const json j = json::parse(r.body);
    return j.contains("error") && j["error"]["code"] == -32700;
  };
  const auto call = [](const std::string& argument) {
    return "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"rpc.ping\",\"params\":[" + argument + "]}";
  };
  const char* fragments[] = {
      "0",
      "-0",
      "01",
      "1.",
      ".5",
      "1e",
      "1e+",
      "1E5",
      "-1.5e-7",
      "1e400",
      "-1e400",
      "1e-400",
      "123456789012345678901234567890",
      "-",
      "+1",
      "NaN",
      "Infinity",
      "0x10",
      "1.5e+07",
      "\"\\u00e9\"",
      "\"\\ud83d\\ude00\"",
      "\"\\ud83d\"",
      "\"\\ude00\"",
      "\"\\ud83dx\"",
      "\"\\ud83d\\u0041\"",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\u12G4\"",
      "\"\\/\\b\\f\\n\\r\\t\"",
      "\"\xc3\xa9\"",
      "\"\xc3\"",
      "\"\xc3\x28\"",
      "\"\xe0\x80\x80\"",
      "\"\xe0\xa0\x80\"",
      "\"\xed\xa0\x80\"",
      "\"\xed\x9f\xbf\"",
      "\"\xf4\x90\x80\x80\"",
      "\"\xf4\x8f\xbf\xbf\"",
      "\"\xf0\x8f\xbf\xbf\"",
      "\"\xf0\x9f\x98\x80\"",
      "\"\xc0\xaf\"",
      "\"\xff\"",
      "\"\x7f\"",
      "\"\x01\"",
      "\"tab\there\"",
      "\"open",
      "true",
      "false",
      "null",
      "tru",
      "nulll",
      "True",
      "{}",
      "[]",
      "{\"a\":1,}",
      "[1,]",
      "[,1]",
      "{\"a\" 1}",
      "{1:2}",
      "[1 2]",
      "{\"a\":{\"b\":[]}}",
      "\x0b"
      "1",
      "\f1",
      " \t\r\n1 ",
      "\xc3\xa9",
  };
  std::vector<std::string> bodies;
  for (const char* f : fragments) bodies.push_back(call(f));
  const std::string good = call("\"OP0001\",1.5,[true,null,{\"k\":\"\\u00e9\"}]");
  const std::vector<std::string> tails = {"", " ", "\n", "x", std::string(1, '\0'), "{}"};
  for (const std::string& tail : tails) {
    bodies.push_back(good + tail);
    bodies.push_back("\xEF\xBB\xBF" + good + tail);
  }
  bodies.push_back("\xEF\xBB" + good);
  bodies.push_back(" \xEF\xBB\xBF" + good);
  // Bytes of the good body changed, dropped or doubled, from a fixed seed.
  const std::string alphabet = "{}[],:\"\\ -+.0123456789eEtrufalsn\x01\x7f\xc3\xa9\xed\xf4\xff";
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int n = 0; n < 3000; ++n) {
    std::string body = good;
    for (int edits = 1 + static_cast<int>(next() % 3); edits > 0; --edits) {
      const size_t at = next() % body.size();
      switch (next() % 3) {
        case 0:
          body[at] = alphabet[next() % alphabet.size()];
          break;
        case 1:
          body.erase(at, 1);
          break;
        default:
          body.insert(at, 1, body[at]);
      }
    }
    bodies.push_back(body);
  }
  for (const std::string& body : bodies) {
    SCOPED_TRACE(json(body).dump(-1, ' ', true, json::error_handler_t::replace));
    // Where the library stops at a NUL byte after the value, the server refuses it.
    EXPECT_EQ(parse_error(body), !json::accept(body) || body.find('\0') != std::string::npos);
  }
}

TEST_F(RpcHandlerTest, DeepNestingIsRefusedBeforeParsing) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  json j = json::parse(Post(deep).body);
  EXPECT_EQ(j["error"]["code"], -32700);
  // Brackets inside strings do not count.
  const std::string text =
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetPlanOper\",\"params\":[\"" +
      std::string(100, '[') + "\",\"2024-03-01\"]}";
  EXPECT_EQ(json::parse(Post(text).body)["result"]["status"], "ok");
}

// Depth and validity are judged together: which of the two refusals a body gets does not
// depend on where in it the fault lies, and 32 levels are still a call.
TEST_F(RpcHandlerTest, NestingTooDeepComesBeforeMalformedWhereverTheFaultLies) {
  const auto nested = [](int levels) {
    return std::string(static_cast<size_t>(levels), '[') +
           std::string(static_cast<size_t>(levels), ']');
  };
  const std::string call = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetDataAtual\",\"x\":";
  const struct {
    std::string body;
    const char* message;  // nullptr: no parse error
  } cases[] = {
      {call + nested(31) + "}", nullptr},
      {call + nested(32) + "}", "Parse error: nesting too deep"},
      {nested(32), nullptr},
      {nested(33), "Parse error: nesting too deep"},
      // Malformed before the depth is reached, too deep after it.
      {"{\"a\" " + nested(40), "Parse error: nesting too deep"},
      {"[1 2, " + nested(33) + "]", "Parse error: nesting too deep"},
      // Too deep first, malformed after.
      {std::string(33, '[') + "x", "Parse error: nesting too deep"},
      {std::string(32, '[') + "x", "Parse error: malformed JSON"},
      {"{\"a\" " + nested(31), "Parse error: malformed JSON"},
      // A string left open hides every bracket after it.
      {"[\"" + nested(40), "Parse error: malformed JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const json j = json::parse(Post(c.body).body);
    if (c.message) {
      EXPECT_EQ(j["error"]["code"], -32700);
      EXPECT_EQ(j["error"]["message"], c.message);
    } else {
      EXPECT_TRUE(!j.contains("error") || j["error"]["code"] != -32700) << j.dump();
    }
  }
  // A U+0000 outside the arguments is no refusal of an argument.
  const json j = json::parse(
      Post("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"Get\\u0000\",\"params\":[\"a\"]}").body);
  EXPECT_EQ(j["error"]["code"], -32601);
}

TEST_F(RpcHandlerTest, ResultEnvelopeAndNotifications) {
  CallRecord rec;
  HttpResponse r =
      Post("{\"jsonrpc\":\"2.0\",\"id\":\"a1\",\"method\":\"GetDataAtual\",\"params\":[]}", &rec);
  json j = json::parse(r.body);
  EXPECT_EQ(j["id"], "a1");
  EXPECT_EQ(j["result"]["status"], "ok");
  EXPECT_EQ(j["result"]["data"]["rows"][0][0], "03");
  EXPECT_EQ(rec.method, "GetDataAtual");
  EXPECT_EQ(rec.id, "\"a1\"");
  // params may be left out when a method takes none; the client's check answers too.
  EXPECT_EQ(json::parse(Post("{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"GetDataAtual\"}")
                            .body)["result"]["status"],
            "ok");
  EXPECT_EQ(json::parse(Post("{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"rpc.ping\",\"params\":[]}")
                            .body)["result"],
            json::parse("{\"status\":\"ok\",\"data\":null}"));
  // A notification is run and gets no body.
  HttpResponse n = Post("{\"jsonrpc\":\"2.0\",\"method\":\"GetDataAtual\",\"params\":[]}");
  EXPECT_EQ(n.status, 204);
  EXPECT_TRUE(n.body.empty());
}

// The network loops run calls this way: what needs no wait is answered, anything that
// might wait (a writer, a read finding every connection lent) comes back unanswered,
// with nothing of it done, so that a worker can run it whole.
TEST_F(RpcHandlerTest, WithoutWaitingAnswersOnlyWhatNeedsNoWait) {
  {
    auto db = pool_.Acquire();
    db->Execute("INSERT INTO EQUIPETRAB VALUES ('T1', 'Um')");
    db->Execute("INSERT INTO PROCESSO VALUES ('P1', '01', 'Raiz', 1)");
    db->Execute("INSERT INTO PROCESSO VALUES ('P11', '0101', 'Folha', 2)");
    db->Execute("INSERT INTO OPERADOR VALUES ('O1', 'Ana', 'T1', 8)");
  }
  const auto rpc = [](const std::string& method, const json& params) {
    return HttpRequest{
        "POST", "/rpc/KDM05800.rdmPlanejEquip",
        json{{"jsonrpc", "2.0"}, {"id", 7}, {"method", method}, {"params", params}}.dump()};
  };
  const json fields = json::parse(R"([{"name":"CDARVPROCESS","type":"string","size":20},
      {"name":"CDOPERADOR","type":"string","size":12},{"name":"CDPROCESSO","type":"string","size":10},
      {"name":"NMPROCESSO","type":"string","size":100},{"name":"VRPERCTEMPOEST","type":"float"},
      {"name":"CDEQUIPETRAB","type":"string","size":10},{"name":"DTPLAMESEQUIPE","type":"datetime"}])");
  const json insert = {
      {"op", "insert"},
      {"row", json::array({"0101", "O1", "P11", "Folha", 40, "T1", "2024-03-01T00:00:00"})}};
  const auto set_plan = [&](const json& changes) {
    return rpc("SetPlanOper", json::array({{{"fields", fields}, {"changes", changes}}}));
  };
  const HttpRequest write = set_plan(json::array({insert}));
  json many = json::array();
  for (size_t i = 0; i <= PlanningService::kMaxChangesOnLoop; ++i) many.push_back(insert);
  const auto stored = [this] {
    int n = 0;
    pool_.Acquire()->Query("SELECT CDOPERADOR FROM PLANOPER", {},
                           [&](const platform::SqlRow&) { ++n; });
    return n;
  };
  // Another writer (as another server on the file would) holds the write lock; a
  // write on the loop must not wait for it in the busy handler (which would end in an
  // answered "busy" error after the busy time-out).
  auto other = platform::Database::Open(db_.url());
  other->Begin(platform::SqlLock::Immediate);
  struct {
    const char* what;
    HttpRequest request;
    bool answered;
  } cases[] = {
      {"health", {"GET", "/health", ""}, true},
      {"not found", {"GET", "/nothing", ""}, true},
      {"today", rpc("GetDataAtual", json::array()), true},
      {"a read", rpc("GetPlanOper", json::array({"O1", "2024-03-01T00:00:00"})), true},
      {"a write while another holds the write lock", write, false},
      {"a delta too large for a loop", set_plan(many), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CallRecord rec;
    rec.outcome = "untouched";
    const std::optional<HttpResponse> r = handler_.HandleWithoutWaiting(c.request, rec);
    EXPECT_EQ(r.has_value(), c.answered);
    if (!c.answered) {
      EXPECT_EQ(rec.outcome, "untouched");
    }
  }
  EXPECT_EQ(stored(), 0) << "the write was not begun";
  other->Rollback();
  // Where waiting is allowed the same request is run, once.
  CallRecord rec;
  EXPECT_EQ(json::parse(handler_.Handle(write, &rec).body)["result"]["status"], "ok");
  EXPECT_EQ(stored(), 1);
  // With the lock free a small write needs no wait: it is answered on the loop, its
  // rules checked there like anywhere else.
  const json stored_row = insert["row"];
  json changed = stored_row;
  changed[4] = 45;
  for (const auto& [old_row, expected] : {std::pair{stored_row, "ok"}, {stored_row, "error"}}) {
    CallRecord loop;
    const std::optional<HttpResponse> r = handler_.HandleWithoutWaiting(
        set_plan(json::array({{{"op", "update"}, {"old", old_row}, {"row", changed}}})), loop);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(json::parse(r->body)["result"]["status"], expected) << r->body;
    EXPECT_EQ(loop.outcome, std::string(expected) == "ok" ? "ok" : "refused");
  }
  double percent = 0;
  pool_.Acquire()->Query("SELECT VRPERCTEMPOEST FROM PLANOPER", {},
                         [&](const platform::SqlRow& r) { percent = r.Float(0); });
  EXPECT_EQ(percent, 45);

  // Every connection lent: a read would wait, so it is left for a worker.
  auto first = pool_.Acquire();
  auto second = pool_.Acquire();
  CallRecord busy;
  EXPECT_FALSE(handler_.HandleWithoutWaiting(
      rpc("GetPlanOper", json::array({"O1", "2024-03-01T00:00:00"})), busy));
  // The service's own calls on this thread may wait again afterwards.
  EXPECT_TRUE(PlanningService::MayWait());
}

// One SQLite connection shared by the loop's writes and the worker's, and a write of
// one new plan row.
class WriteOnTheLoop : public ::testing::Test {
 protected:
  explicit WriteOnTheLoop(std::chrono::microseconds slow_commit = std::chrono::hours(1))
      : pool_(db_.url(), 1),
        service_(
            pool_, [] { return platform::EncodeDate(2024, 3, 15); }, slow_commit),
        handler_(service_) {
    auto c = pool_.Acquire();
    c->Execute("INSERT INTO EQUIPETRAB VALUES ('T1', 'Um')");
    c->Execute("INSERT INTO PROCESSO VALUES ('P1', '01', 'Raiz', 1)");
    c->Execute("INSERT INTO PROCESSO VALUES ('P11', '0101', 'Folha', 2)");
    c->Execute("INSERT INTO PROCESSO VALUES ('P12', '0102', 'Folha', 2)");
    c->Execute("INSERT INTO OPERADOR VALUES ('O1', 'Ana', 'T1', 8)");
  }

  static HttpRequest Insert(const char* process) {
    const json fields = json::parse(R"([{"name":"CDARVPROCESS","type":"string","size":20},
      {"name":"CDOPERADOR","type":"string","size":12},{"name":"CDPROCESSO","type":"string","size":10},
      {"name":"NMPROCESSO","type":"string","size":100},{"name":"VRPERCTEMPOEST","type":"float"},
      {"name":"CDEQUIPETRAB","type":"string","size":10},{"name":"DTPLAMESEQUIPE","type":"datetime"}])");
    const json row = {"01", "O1", process, "Folha", 40, "T1", "2024-03-01T00:00:00"};
    const json changes = json::array({{{"op", "insert"}, {"row", row}}});
    return HttpRequest{"POST", "/rpc/KDM05800.rdmPlanejEquip",
                       json{{"jsonrpc", "2.0"},
                            {"id", 1},
                            {"method", "SetPlanOper"},
                            {"params", json::array({{{"fields", fields}, {"changes", changes}}})}}
                           .dump()};
  }

  static std::string Status(const HttpResponse& r) {
    return json::parse(r.body)["result"]["status"].get<std::string>();
  }

  UnitDb db_;
  DatabasePool pool_;
  PlanningService service_;
  RpcHandler handler_;
};

// The loop asks for the write lock without waiting for its own transaction alone: the
// connection waits for another writer again afterwards, as a worker's write must (else
// it would fail at once with "busy").
TEST_F(WriteOnTheLoop, LeavesItsConnectionWaitingForOtherWriters) {
  CallRecord loop;
  const std::optional<HttpResponse> first = handler_.HandleWithoutWaiting(Insert("P11"), loop);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(Status(*first), "ok") << first->body;

  auto other = platform::Database::Open(db_.url());
  other->Begin(platform::SqlLock::Immediate);
  // Let go once the worker's write is seen waiting for it (its busy handler asleep).
  bool waited = false;
  std::thread release([&] {
    waited = testsupport::AwaitTrue([] { return testsupport::SleepingThreads(getpid()) >= 1; });
    other->Rollback();
  });
  CallRecord worker;
  const HttpResponse second = handler_.Handle(Insert("P12"), &worker);
  release.join();
  EXPECT_TRUE(waited) << "the worker's write never waited for the lock";
  EXPECT_EQ(Status(second), "ok") << second.body << " " << worker.detail;

  // And the loop's next write on the same connection still does not wait: it is left
  // for a worker, nothing of it done (a wait would end in an answered "busy").
  other->Begin(platform::SqlLock::Immediate);
  CallRecord again;
  EXPECT_FALSE(handler_.HandleWithoutWaiting(Insert("P11"), again).has_value());
  other->Rollback();
  int rows = 0;
  pool_.Acquire()->Query("SELECT CDPROCESSO FROM PLANOPER", {},
                         [&](const platform::SqlRow&) { ++rows; });
  EXPECT_EQ(rows, 2);
}

// A disk slow to sync would stall the loop's other connections: once a commit took
// longer than the limit (here any commit), the next write is left for a worker.
class WriteOnTheLoopAfterSlowCommit : public WriteOnTheLoop {
 protected:
  WriteOnTheLoopAfterSlowCommit() : WriteOnTheLoop(std::chrono::microseconds(0)) {}
};

TEST_F(WriteOnTheLoopAfterSlowCommit, GoesToAWorker) {
  CallRecord rec;
  const std::optional<HttpResponse> first = handler_.HandleWithoutWaiting(Insert("P11"), rec);
  ASSERT_TRUE(first.has_value()) << "no commit yet";
  EXPECT_EQ(Status(*first), "ok");
  EXPECT_FALSE(handler_.HandleWithoutWaiting(Insert("P12"), rec).has_value());
  // The worker's commit is as slow: the loop keeps leaving writes to workers.
  EXPECT_EQ(Status(handler_.Handle(Insert("P12"), &rec)), "ok");
  EXPECT_FALSE(handler_.HandleWithoutWaiting(Insert("P11"), rec).has_value());
}

// The SQLite file (or its log) removed or replaced under the pool: the connections would
// write to a file nobody will open again, so writes are refused and /health says why.
TEST(DatabaseFile, RemovedOrReplacedStopsWritesAndHealth) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    void (*act)(const fs::path& file);
    const char* says;
  } cases[] = {
      {"file removed", [](const fs::path& f) { fs::remove(f); }, "was removed"},
      {"log removed", [](const fs::path& f) { fs::remove(f.string() + "-wal"); },
       "-wal was removed"},
      {"file replaced",
       [](const fs::path& f) {
         fs::copy_file(f, f.string() + ".copy");
         fs::rename(f.string() + ".copy", f);
       },
       "was replaced"},
  };
  const std::string set =
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"SetPlanOper\",\"params\":[{\"fields\":["
      "{\"name\":\"CDOPERADOR\",\"type\":\"string\",\"size\":12},{\"name\":\"DTPLAMESEQUIPE\","
      "\"type\":\"datetime\"},{\"name\":\"CDPROCESSO\",\"type\":\"string\",\"size\":10},{"
      "\"name\":\"CDEQUIPETRAB\",\"type\":\"string\",\"size\":10},{\"name\":\"VRPERCTEMPOEST\","
      "\"type\":\"float\"}],\"changes\":[{\"op\":\"insert\",\"row\":[\"O1\",\"2024-03-01\","
      "\"P1\",\"T1\",10]}]}]}";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UnitDb db;
    DatabasePool pool(db.url(), 2);
    PlanningService service(pool, [] { return platform::EncodeDate(2024, 3, 15); });
    RpcHandler handler(service);
    EXPECT_EQ(handler.Handle({"GET", "/health", ""}).status, 200);
    c.act(db.url().substr(7));
    const HttpResponse health = handler.Handle({"GET", "/health", ""});
    EXPECT_EQ(health.status, 503);
    EXPECT_NE(health.body.find(c.says), std::string::npos) << health.body;
    CallRecord rec;
    const json r =
        json::parse(handler.Handle({"POST", "/rpc/KDM05800.rdmPlanejEquip", set}, &rec).body);
    EXPECT_EQ(r["error"]["code"], -32000) << r.dump();
    EXPECT_NE(r["error"]["message"].get<std::string>().find("removido ou substituído"),
              std::string::npos);
    EXPECT_NE(rec.detail.find(c.says), std::string::npos) << rec.detail;
  }
}

TEST_F(RpcHandlerTest, DatabaseFailureIsInternalErrorWithDetailOnlyInLog) {
  // A table the call needs is gone (the team plan reads its sums).
  platform::Database::Open(db_.url())->Execute("DROP TABLE RESUMOEQUIPE");
  CallRecord rec;
  HttpResponse r = Post(
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetPlanEquip\",\"params\":[\"T1\",\"2024-03-01\"]"
      "}",
      &rec);
  json j = json::parse(r.body);
  EXPECT_EQ(j["error"]["code"], -32603);
  EXPECT_EQ(j["error"]["message"].get<std::string>().find("RESUMOEQUIPE"), std::string::npos);
  EXPECT_NE(rec.detail.find("RESUMOEQUIPE"), std::string::npos) << rec.detail;
}

}  // namespace
}  // namespace server
