// The planning service client against a loopback JSON-RPC server that records every
// request and answers from a script: the method names and argument order on the wire,
// the result check, and what a failure leaves in the receiving dataset.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "client/planning_client.h"
#include "client/server_call.h"
#include "framework/mko/netconnection.h"
#include "framework/mko/result_check.h"
#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "platform/data/dataset.h"
#include "protocol/remote_methods.h"
#include "tests/platform/net/test_server.h"

namespace client {
namespace {

using nlohmann::json;
using platform::DataPacket;
using platform::FieldDef;
using platform::FieldType;
using platform::TClientDataSet;
using platform::TDateTime;
using platform::Variant;

// What the scripted server answers a method with: the JSON text of a JSON-RPC
// `result`, or of an `error` object when `error` is set.
struct Answer {
  std::string result;
  bool error = false;
};

// Each test gets its own server, connection and scripted answers. The server calls Reply for each
// request it receives while the test body writes answers through Script, so both take mutex_. A
// test scripts first, then calls the client, then reads what went over the wire with Calls().
class ServiceClientTest : public ::testing::Test {
 protected:
  // The server must exist before its port can be read, and host, port and service name are set
  // before SetConnected(true), which uses them. The connection check this causes is answered by
  // Reply without any scripting. Throwing is switched off so that a server error reaches the
  // client's own result check instead of ending the call inside the connection.
  ServiceClientTest()
      : server_([this](const nettest::TestRequest& r) { return Reply(r); }), net_(nullptr) {
    net_.SetHost("127.0.0.1");
    net_.SetPort(server_.Port());
    net_.SetServerName(std::string(protocol::kServerName));
    net_.SetThrowException(false);
    net_.SetConnected(true);
  }

  // A second answer for the same method replaces the first, which lets one test run several cases
  // against a single method name.
  void Script(const std::string& method, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[method] = std::move(answer);
  }

  // The calls received, without the connection check: method and params.
  std::vector<std::pair<std::string, json>> Calls() {
    // Requests pile up over the whole test, so a caller that wants the latest call reads the last
    // entry. A request sent without params yields a JSON null here, which is not equal to an empty
    // array: a method without arguments must still send [].
    std::vector<std::pair<std::string, json>> calls;
    for (const nettest::TestRequest& r : server_.Received()) {
      const json body = json::parse(r.body);
      if (body.at("method") == "rpc.ping") continue;
      EXPECT_EQ(r.target, "/rpc/KDM05800.rdmPlanejEquip");
      calls.emplace_back(body.at("method").get<std::string>(), body.value("params", json()));
    }
    return calls;
  }

  static nettest::TestReply Body(std::string body) {
    nettest::TestReply reply;
    reply.body = std::move(body);
    return reply;
  }

  // A method nobody scripted gets a successful envelope with null data. That is enough for a call
  // that fills no dataset, while a call that expects a packet fails on it.
  nettest::TestReply Reply(const nettest::TestRequest& r) {
    const std::string id = nettest::RequestId(r.body);
    const std::string method = nettest::RequestMethod(r.body);
    std::lock_guard lock(mutex_);
    auto it = answers_.find(method);
    if (method == "rpc.ping" || it == answers_.end()) {
      return Body(nettest::RpcResult(id, R"({"status":"ok","data":null})"));
    }
    // An error answer puts its text in the message of a JSON-RPC error object; otherwise the text
    // is placed in the reply as the result, so it has to be valid JSON.
    if (it->second.error) return Body(nettest::RpcError(id, -32602, it->second.result));
    return Body(nettest::RpcResult(id, it->second.result));
  }

  // Guards answers_, which the test writes and the server's handler reads.
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  // Declared after mutex_ and answers_ because its handler uses both: members are destroyed in
  // reverse order, so the server goes before what Reply reads. net_ comes later still and is gone
  // before the server it talks to.
  nettest::TestServer server_;
  framework::TNetConnection net_;
};

// Two rows over three columns. Ana stands first, so a test can tell from the name that the first
// row is the current one.
const char* kOperatorPacket =
    R"({"status":"ok","data":{"fields":[{"name":"CDOPERADOR","type":"string","size":12},)"
    R"({"name":"NMOPERADOR","type":"string","size":40},{"name":"HORAS","type":"float"}],)"
    R"("rows":[["OP1","Ana",168.0],["OP2","Bruno",84.5]]}})";

// A packet of `rows` rows naming `method`, so a dataset shows which answer filled it.
std::string PacketOf(const std::string& method, int rows) {
  // PacketOf("GetDiasUteis", 2) gives the rows ["GetDiasUteis", 1] and ["GetDiasUteis", 2] under
  // the columns METODO and N.
  json packet = {{"fields", json::array({{{"name", "METODO"}, {"type", "string"}, {"size", 20}},
                                         {{"name", "N"}, {"type", "integer"}}})},
                 {"rows", json::array()}};
  for (int i = 1; i <= rows; ++i) packet["rows"].push_back(json::array({method, i}));
  return json({{"status", "ok"}, {"data", packet}}).dump();
}

// The answers for all the methods are scripted before the first call. A client method that sent a
// neighbour's name would thus get a real packet back, but with the wrong row count and the wrong
// METODO.
TEST_F(ServiceClientTest, EachMethodSendsItsNameAndArgumentsInOrder) {
  PlanningClient client(net_);
  const TDateTime march = platform::EncodeDate(2024, 3, 1);
  struct Case {
    std::string method;
    std::function<void(TClientDataSet&)> call;
    json params;
  };
  const std::vector<Case> cases = {
      {"GetDataAtual", [&](TClientDataSet& t) { client.GetDataAtual(t); }, json::array()},
      {"GetDiasUteis", [&](TClientDataSet& t) { client.GetDiasUteis(march, t); },
       json::array({"2024-03-01T00:00:00"})},
      // The team code goes as typed, blanks included.
      {"GetTempPlanOper", [&](TClientDataSet& t) { client.GetTempPlanOper(" EQ1 ", march, t); },
       json::array({" EQ1 ", "2024-03-01T00:00:00"})},
      {"GetPlanEquip", [&](TClientDataSet& t) { client.GetPlanEquip("EQ1", march, t); },
       json::array({"EQ1", "2024-03-01T00:00:00"})},
      {"GetPlanEquipOper", [&](TClientDataSet& t) { client.GetPlanEquipOper("EQ1", march, t); },
       json::array({"EQ1", "2024-03-01T00:00:00"})},
      {"GetPlanOper", [&](TClientDataSet& t) { client.GetPlanOper("OP1", march, t); },
       json::array({"OP1", "2024-03-01T00:00:00"})},
      {"GetVd_PlanOper",
       [&](TClientDataSet& t) { client.GetVd_PlanOper("OP1", march, "010203", t); },
       json::array({"OP1", "2024-03-01T00:00:00", "010203"})},
      // Team, month, operator filter, process filter, page after.
      {"GetHistPlanEquip",
       [&](TClientDataSet& t) { client.GetHistPlanEquip("EQ1", march, "OP1", "", "412", t); },
       json::array({"EQ1", "2024-03-01T00:00:00", "OP1", "", "412"})},
  };
  // Each method answers with rows of its own, as many as its place in the table.
  for (size_t i = 0; i < cases.size(); ++i) {
    // The added one keeps the first answer from being empty: GetDataAtual at index 0 returns one
    // row, GetDiasUteis at index 1 returns two.
    Script(cases[i].method, {PacketOf(cases[i].method, static_cast<int>(i) + 1)});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.method);
    // A new dataset for each case, so the rows counted below cannot be left from the case before.
    TClientDataSet target(nullptr);
    c.call(target);
    const auto calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().first, c.method);
    EXPECT_EQ(calls.back().second, c.params);
    ASSERT_EQ(target.RecordCount(), static_cast<int>(i) + 1);
    EXPECT_EQ(target.FieldByName("METODO")->AsString(), c.method);
  }
}

TEST_F(ServiceClientTest, PacketReplacesTheRowsAndLeavesTheFirstCurrent) {
  Script("GetTempPlanOper", {kOperatorPacket});
  TClientDataSet target(nullptr);
  // The dataset starts with a column the answer does not have. Finding no X afterwards shows that
  // the field layout was replaced along with the rows.
  target.SetData(Variant(DataPacket{{FieldDef{"X", FieldType::String, 5}}, {{Variant("old")}}}));
  PlanningClient(net_).GetTempPlanOper("EQ1", platform::EncodeDate(2024, 3, 1), target);
  ASSERT_EQ(target.RecordCount(), 2);
  EXPECT_EQ(target.RecNo(), 1);
  EXPECT_EQ(target.FieldByName("NMOPERADOR")->AsString(), "Ana");
  EXPECT_EQ(target.FindField("X"), nullptr);
}

// One row is edited and another deleted, and the log must carry both in that order inside a single
// argument. SetPlanOper is not scripted here; the default success with null data is all it needs.
TEST_F(ServiceClientTest, SetPlanOperSendsTheWholeChangeLogAsOneArgument) {
  TClientDataSet plan(nullptr);
  plan.SetData(
      Variant(DataPacket{{FieldDef{"CDPROCESSO", FieldType::String, 10},
                          FieldDef{"VRPERCTEMPOEST", FieldType::Float, 0}},
                         {{Variant("P1"), Variant(10.0)}, {Variant("P2"), Variant(20.0)}}}));
  plan.Edit();
  plan.FieldByName("VRPERCTEMPOEST")->SetAsFloat(15.0);
  plan.Post();
  // Moves from P1 to P2, so the delete falls on another row than the edit and the log keeps two
  // separate changes.
  plan.Last();
  plan.Delete();
  PlanningClient(net_).SetPlanOper(plan.Delta());
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "SetPlanOper");
  ASSERT_EQ(calls[0].second.size(), 1u);
  const json& delta = calls[0].second[0];
  ASSERT_EQ(delta.at("changes").size(), 2u);
  EXPECT_EQ(delta["changes"][0]["op"], "update");
  EXPECT_EQ(delta["changes"][1]["op"], "delete");
}

// Three ways to fail: the service reports an error, the server refuses the call, or a success
// carries no packet. The row "kept" must survive each of them, so the result has to be checked
// before the dataset is touched.
TEST_F(ServiceClientTest, FailuresRaiseAndLeaveTheDatasetAsItWas) {
  struct Case {
    std::string name;
    Answer answer;
    std::string message;  // part of the error's text
  };
  const std::vector<Case> cases = {
      {"reported by the service",
       {R"({"status":"error","message":"Equipe de trabalho não cadastrada"})"},
       "Equipe de trabalho não cadastrada"},
      // With ThrowException off a server error comes back as a failed envelope.
      {"call refused by the server", {"wrong arguments", true}, "wrong arguments"},
      {"no packet in a successful result",
       {R"({"status":"ok","data":null})"},
       "sem os dados esperados"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script("GetPlanOper", c.answer);
    TClientDataSet target(nullptr);
    target.SetData(Variant(DataPacket{{FieldDef{"X", FieldType::String, 5}}, {{Variant("kept")}}}));
    try {
      PlanningClient(net_).GetPlanOper("OP1", platform::EncodeDate(2024, 3, 1), target);
      // Reached when the call returns normally; without it a case that raised nothing would pass
      // unnoticed.
      ADD_FAILURE() << "no error raised";
    } catch (const platform::Exception& e) {
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
    ASSERT_EQ(target.RecordCount(), 1);
    EXPECT_EQ(target.FieldByName("X")->AsString(), "kept");
  }
}

// CallServer is used directly because PlanningClient's typed methods leave no way to write a wrong
// name or a missing argument. "GetPlanoper" differs from a real name by the case of one letter, so
// names must match exactly.
TEST_F(ServiceClientTest, CallsOutsideTheTableAreRefusedBeforeSending) {
  const Variant march(platform::EncodeDate(2024, 3, 1));
  const struct {
    const char* name;
    std::string method;
    std::vector<Variant> args;
  } cases[] = {
      {"unknown name", "GetPlanoper", {}},
      {"too few arguments", "GetPlanOper", {Variant("OP1")}},
      {"operator and date swapped", "GetPlanOper", {march, Variant("OP1")}},
      {"date as text", "GetDiasUteis", {Variant("2024-03-01")}},
      {"null tree code", "GetVd_PlanOper", {Variant("OP1"), march, Variant()}},
      {"data packet for a change packet", "SetPlanOper", {Variant(DataPacket{})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(CallServer(net_, c.method, c.args), platform::Exception);
  }
  // Checked once after the loop: Calls() leaves out the connection check, so one entry would mean
  // that a refused call had still been sent.
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace client
