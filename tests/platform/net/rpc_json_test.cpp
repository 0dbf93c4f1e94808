#include "platform/net/rpc_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "platform/net/result_object.h"

namespace platform {
namespace {

using nlohmann::json;

TEST(RpcRequest, CarriesIdMethodAndEveryParameterAsItsJsonValue) {
  DataPacket packet;
  packet.fields = {{"MES", FieldType::String, 2}};
  packet.rows = {{Variant("03")}};
  const std::string text =
      EncodeRpcRequest(7, "GetPlanOper",
                       {Variant("OP 01 "), Variant(int64_t{42}), Variant(2.5), Variant(),
                        Variant(true), Variant(EncodeDate(2024, 3, 1)), Variant(packet)});
  const json j = json::parse(text);
  EXPECT_EQ(j["jsonrpc"], "2.0");
  EXPECT_EQ(j["id"], 7);
  EXPECT_EQ(j["method"], "GetPlanOper");
  const json expected = json::parse(R"(["OP 01 ",42,2.5,null,true,"2024-03-01T00:00:00",
      {"fields":[{"name":"MES","type":"string","size":2}],"rows":[["03"]]}])");
  EXPECT_EQ(j["params"], expected);
}

TEST(RpcRequest, NoParametersIsAnEmptyList) {
  EXPECT_EQ(json::parse(EncodeRpcRequest(1, "GetDataAtual", {}))["params"], json::array());
}

TEST(RpcRequest, TextThatIsNotUtf8IsRefusedNamingTheArgument) {
  try {
    EncodeRpcRequest(1, "GetTempPlanOper", {Variant("ok"), Variant(std::string("\xff\xfe"))});
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_NE(e.Message().find("argument 2 of GetTempPlanOper"), std::string::npos) << e.what();
  }
  EXPECT_THROW(EncodeRpcRequest(1, std::string("Get\xff"), {}), EConvertError);
}

Variant Decode(const std::string& body, int status = 200) {
  return DecodeRpcResponse(body, 5, status, "", "call M");
}

TEST(RpcResponse, ScalarsAndArraysKeepTheirKind) {
  struct Case {
    const char* result;
    Variant expected;
  };
  const Case cases[] = {
      {"null", Variant()},
      {"true", Variant(true)},
      {"-12", Variant(int64_t{-12})},
      {"18446744073709551615", Variant(18446744073709551615.0)},
      {"0.25", Variant(0.25)},
      {R"("2024-03-01T00:00:00")", Variant("2024-03-01T00:00:00")},
      {R"([1,"a",[null]])",
       Variant(std::vector<Variant>{Variant(int64_t{1}), Variant("a"),
                                    Variant(std::vector<Variant>{Variant()})})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(std::string(R"({"jsonrpc":"2.0","id":5,"result":)") + c.result + "}"),
              c.expected)
        << c.result;
  }
}

TEST(RpcResponse, EnvelopeBecomesAnObjectWithItsPacket) {
  const Variant v = Decode(R"({"jsonrpc":"2.0","id":5,"result":{"status":"ok","data":
      {"fields":[{"name":"ANO","type":"string","size":4},{"name":"DATA","type":"datetime"}],
       "rows":[["2024","2024-03-15T00:00:00"]]}}})");
  ASSERT_TRUE(IsResultObject(v));
  const Variant* status = FindMember(v, "status");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(*status, Variant("ok"));
  const Variant* data = FindMember(v, "data");
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->type(), Variant::Type::Data);
  const DataPacket& p = data->AsDataPacket();
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(p.rows[0][1], Variant(EncodeDate(2024, 3, 15)));
  EXPECT_EQ(FindMember(v, "message"), nullptr);

  const Variant failed =
      Decode(R"({"jsonrpc":"2.0","id":5,"result":{"status":"error","message":"Mês fechado"}})");
  EXPECT_EQ(*FindMember(failed, "message"), Variant("Mês fechado"));
  EXPECT_EQ(FindMember(Variant("text"), "status"), nullptr);
}

TEST(RpcResponse, ChangePacketResultIsDecoded) {
  const Variant v = Decode(R"({"jsonrpc":"2.0","id":5,"result":
      {"fields":[{"name":"A","type":"integer"}],"changes":[{"op":"delete","old":[3]}]}})");
  ASSERT_EQ(v.type(), Variant::Type::Changes);
  EXPECT_EQ(v.AsChangePacket().changes.at(0).op, ChangeOp::Delete);
}

TEST(RpcResponse, ErrorObjectRaisesServerErrorWithItsMessageWhateverTheStatus) {
  for (int status : {200, 400, 500}) {
    try {
      Decode(R"({"jsonrpc":"2.0","id":5,"error":{"code":-32601,"message":"Method not found"}})",
             status);
      FAIL() << status;
    } catch (const EServerError& e) {
      EXPECT_EQ(e.Message(), "Method not found");
    }
  }
  // A parse error on the server side answers with a null id.
  EXPECT_THROW(Decode(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"x"}})"),
               EServerError);
}

TEST(RpcResponse, MalformedAnswersAreSocketErrors) {
  struct Case {
    const char* body;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"", 200, "not a JSON-RPC answer"},
      {"<html>oops</html>", 502, "HTTP 502"},
      {"[1,2]", 200, "not a JSON-RPC answer"},
      {R"({"jsonrpc":"2.0","id":5,"result":1})", 500, "HTTP 500"},
      {R"({"id":5,"result":1})", 200, "jsonrpc"},
      {R"({"jsonrpc":"2.0","id":6,"result":1})", 200, "another request"},
      {R"({"jsonrpc":"2.0","id":"5","result":1})", 200, "another request"},
      {R"({"jsonrpc":"2.0","id":5})", 200, "without a result"},
      {R"({"jsonrpc":"2.0","id":5,"error":{"code":1}})", 200, "no message"},
      {R"({"jsonrpc":"2.0","id":5,"error":"bad"})", 200, "no message"},
  };
  for (const Case& c : cases) {
    try {
      Decode(c.body, c.status);
      ADD_FAILURE() << c.body;
    } catch (const ESocketError& e) {
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << c.body << " → " << e.what();
    }
  }
}

TEST(RpcResponse, DeepNestingIsRefusedInsteadOfRecursingWithoutEnd) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_THROW(Decode(R"({"jsonrpc":"2.0","id":5,"result":)" + deep + "}"), ESocketError);
}

TEST(RpcResponse, MalformedPacketInResultIsAPacketError) {
  EXPECT_THROW(Decode(R"({"jsonrpc":"2.0","id":5,"result":{"fields":[{"name":"A",
      "type":"nope"}],"rows":[]}})"),
               EPacketError);
}

TEST(RpcResponse, RecognisesRpcAnswers) {
  EXPECT_TRUE(IsRpcResponse(R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"x"}})"));
  EXPECT_TRUE(IsRpcResponse(R"({"jsonrpc":"2.0","id":1,"result":null})"));
  EXPECT_FALSE(IsRpcResponse(R"({"status":"ok"})"));
  EXPECT_FALSE(IsRpcResponse("Not Found"));
  EXPECT_FALSE(IsRpcResponse(R"({"jsonrpc":"1.0","result":1})"));
}

}  // namespace
}  // namespace platform
