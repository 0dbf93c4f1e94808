// The client's check and the server's reading of a call, both driven by the remote
// method table, agree: a call the client lets through, sent as the client's connection
// encodes it, gets past the server's argument reading for every method; a call with one
// argument of another kind is refused by both, the server naming that argument.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "client/remote_methods.h"
#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "platform/data/packet_codec.h"
#include "protocol/remote_methods.h"
#include "server/database_pool.h"
#include "server/planning_service.h"
#include "server/rpc_handler.h"
#include "tests/server/unit_db.h"

namespace protocol {
namespace {

using nlohmann::json;
using platform::FieldDef;
using platform::FieldType;
using platform::Variant;

// A value of each kind that the service accepts as it stands.
Variant Sample(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text:
      return Variant("O1");
    case ArgKind::PlanningDate:
      return Variant(platform::EncodeDate(2024, 3, 1));
    case ArgKind::ChangePacket:
      return Variant(platform::ChangePacket{{FieldDef{"CDOPERADOR", FieldType::String, 12},
                                             FieldDef{"DTPLAMESEQUIPE", FieldType::DateTime, 0},
                                             FieldDef{"CDPROCESSO", FieldType::String, 10},
                                             FieldDef{"CDEQUIPETRAB", FieldType::String, 10},
                                             FieldDef{"VRPERCTEMPOEST", FieldType::Float, 0}},
                                            {}});
  }
  return Variant();
}

// A value of another kind than `kind` that stays another kind on the wire (a date-time
// travels as text, so it cannot stand for a wrong text).
Variant Other(ArgKind kind) { return kind == ArgKind::Text ? Variant(7) : Sample(ArgKind::Text); }

class BothEndsTest : public ::testing::Test {
 protected:
  BothEndsTest()
      : pool_(db_.url(), 1),
        service_(pool_, [] { return platform::EncodeDate(2024, 3, 15); }),
        handler_(service_) {}

  // The server's answer to `args` sent as the client's connection sends them.
  json Send(std::string_view method, const std::vector<Variant>& args) {
    json params = json::array();
    for (const Variant& a : args) params.push_back(platform::VariantToJson(a));
    const json call = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}};
    server::CallRecord record;
    return json::parse(handler_.HandleRpc(call.dump(), record));
  }

  server::UnitDb db_;
  server::DatabasePool pool_;
  server::PlanningService service_;
  server::RpcHandler handler_;
};

TEST_F(BothEndsTest, WhatTheClientSendsTheServerReads) {
  for (const RemoteMethod& m : RemoteMethods()) {
    SCOPED_TRACE(std::string(m.name));
    std::vector<Variant> args;
    for (const RemoteArg& a : m.args) args.push_back(Sample(a.kind));
    EXPECT_NO_THROW(client::CheckCall(m.name, args));
    const json answer = Send(m.name, args);
    EXPECT_TRUE(answer.contains("result")) << answer.dump();
  }
}

TEST_F(BothEndsTest, AnArgumentOfAnotherKindIsRefusedAtBothEnds) {
  for (const RemoteMethod& m : RemoteMethods()) {
    for (size_t wrong = 0; wrong < m.args.size(); ++wrong) {
      SCOPED_TRACE(std::string(m.name) + " argument " + std::to_string(wrong + 1));
      std::vector<Variant> args;
      for (const RemoteArg& a : m.args) args.push_back(Sample(a.kind));
      args[wrong] = Other(m.args[wrong].kind);
      EXPECT_THROW(client::CheckCall(m.name, args), platform::Exception);
      const json answer = Send(m.name, args);
      ASSERT_TRUE(answer.contains("error")) << answer.dump();
      EXPECT_EQ(answer["error"]["code"], -32602);
      const std::string message = answer["error"]["message"];
      EXPECT_NE(message.find("argument " + std::to_string(wrong + 1) + " (" +
                             std::string(m.args[wrong].name) + ")"),
                std::string::npos)
          << message;
    }
  }
}

TEST_F(BothEndsTest, TheServerIsRegisteredUnderTheTablesName) {
  const server::HttpResponse r =
      handler_.Handle({"POST", "/rpc/" + std::string(kServerName),
                       R"({"jsonrpc":"2.0","id":1,"method":"GetDataAtual","params":[]})"});
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("\"result\""), std::string::npos) << r.body;
}

}  // namespace
}  // namespace protocol
