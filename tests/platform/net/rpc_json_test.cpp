/*
 * Checks both directions of a JSON-RPC 2.0 exchange: the text a request is encoded to, and the
 * value or error that a response body decodes to. Requests are parsed back with the JSON library
 * and compared as trees, so layout does not matter. Responses go through the Decode helper, and
 * failures are told apart by exception type: server errors, malformed answers and bad packets. A
 * faster one-pass reader has to agree with the reading through a JSON tree, which is checked on
 * chosen answers and then on thousands of randomly damaged ones.
 */
#include "platform/net/rpc_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "platform/core/result_object.h"
#include "platform/data/packet_codec.h"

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

TEST(RpcRequest, TextOfAnyCharactersReadsBackAsWritten) {
  // Covers what JSON has to escape, quotes, backslashes and control characters, along with an
  // empty text and multi-byte characters.
  const std::string texts[] = {"", "plain 0000000011", "a\"b\\c/d", "line\nfeed\ttab\x01\x7f",
                               "Disponível € 😀"};
  for (const std::string& text : texts) {
    const json j = json::parse(EncodeRpcRequest(1, "M", {Variant(text), Variant(int64_t{-3})}));
    EXPECT_EQ(j["params"], json::array({text, -3})) << text;
  }
}

TEST(RpcRequest, ChangePacketGoesAsItsJsonValueAndABadOneIsRefusedNamingTheArgument) {
  ChangePacket delta;
  delta.fields = {
      {"CD", FieldType::String, 5}, {"V", FieldType::Float, 0}, {"D", FieldType::DateTime, 0}};
  const TDateTime day = EncodeDate(2024, 3, 1);
  // An update carries both the old and the new row, while a delete carries the old one alone. In
  // the expected JSON the delete therefore has no "row" member, and fields of size 0 have no
  // "size".
  delta.changes = {{ChangeOp::Update,
                    {Variant("P1"), Variant(10.5), Variant(day)},
                    {Variant("P1"), Variant(11.0), Variant(day)}},
                   {ChangeOp::Delete, {Variant("P\"2"), Variant(), Variant()}, {}}};
  const json j = json::parse(EncodeRpcRequest(2, "SetPlanOper", {Variant(delta)}));
  EXPECT_EQ(j["params"], json::parse(R"([{"fields":[{"name":"CD","type":"string","size":5},
      {"name":"V","type":"float"},{"name":"D","type":"datetime"}],"changes":[
      {"op":"update","old":["P1",10.5,"2024-03-01T00:00:00"],"row":["P1",11.0,"2024-03-01T00:00:00"]},
      {"op":"delete","old":["P\"2",null,null]}]}])"));
  // Eight characters in a field of size 5, so encoding the delta fails on its first changed row.
  delta.changes[0].row[0] = Variant("too long");
  try {
    EncodeRpcRequest(2, "SetPlanOper", {Variant(delta)});
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // Arguments are counted from one in the message.
    EXPECT_NE(e.Message().find("dado 1 do pedido"), std::string::npos) << e.what();
  }
}

TEST(RpcRequest, NoParametersIsAnEmptyList) {
  EXPECT_EQ(json::parse(EncodeRpcRequest(1, "GetDataAtual", {}))["params"], json::array());
}

TEST(RpcRequest, TextThatIsNotUtf8IsRefusedNamingTheArgument) {
  try {
    // The bytes FF and FE never occur in UTF-8. They sit in the second argument, so the message
    // must name 2 and not the valid first one.
    EncodeRpcRequest(1, "GetTempPlanOper", {Variant("ok"), Variant(std::string("\xff\xfe"))});
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_NE(e.Message().find("dado 2 do pedido"), std::string::npos) << e.what();
  }
  // The method name goes into the same JSON text and is held to the same rule.
  EXPECT_THROW(EncodeRpcRequest(1, std::string("Get\xff"), {}), EConvertError);
}

// The request id is fixed at 5, so a body below must carry "id":5 to count as the answer. The
// status defaults to a successful one.
Variant Decode(const std::string& body, int status = 200) {
  return DecodeRpcResponse(body, 5, status, "", "127.0.0.1:8211");
}

TEST(RpcResponse, ScalarsAndArraysKeepTheirKind) {
  struct Case {
    const char* result;
    Variant expected;
  };
  // The long number is 2^64-1, too large for a signed 64-bit integer, so it reads as a float. A
  // date text outside a packet stays text, since only a field definition can say that it is a
  // date.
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
  // An object with fields and rows becomes a packet even when it is nested as a member of another
  // object.
  ASSERT_EQ(data->type(), Variant::Type::Data);
  const DataPacket& p = data->AsDataPacket();
  ASSERT_EQ(p.rows.size(), 1u);
  // The same kind of ISO text is a date here, because its column is declared datetime.
  EXPECT_EQ(p.rows[0][1], Variant(EncodeDate(2024, 3, 15)));
  // An absent member gives a null pointer, and so does asking a value that is no object, as the
  // last check of this test does.
  EXPECT_EQ(FindMember(v, "message"), nullptr);

  const Variant failed =
      Decode(R"({"jsonrpc":"2.0","id":5,"result":{"status":"error","message":"Mês fechado"}})");
  EXPECT_EQ(*FindMember(failed, "message"), Variant("Mês fechado"));
  EXPECT_EQ(FindMember(Variant("text"), "status"), nullptr);
}

TEST(RpcResponse, ChangePacketResultIsDecoded) {
  const Variant v = Decode(R"({"jsonrpc":"2.0","id":5,"result":
      {"fields":[{"name":"A","type":"integer"}],"changes":[{"op":"delete","old":[3]}]}})");
  // A "changes" list beside the fields, in place of "rows", makes the result a change packet.
  ASSERT_EQ(v.type(), Variant::Type::Changes);
  EXPECT_EQ(v.AsChangePacket().changes.at(0).op, ChangeOp::Delete);
}

TEST(RpcResponse, ErrorObjectRaisesServerErrorWithItsMessageWhateverTheStatus) {
  // The server's own message wins over the HTTP status: an error object is reported as such even
  // with 400 or 500.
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
  // Each body fails one check, and the message must say which. With a status such as 500 the
  // answer is refused by its HTTP code even when the body is a complete result. An id given as the
  // text "5" does not match the number 5.
  const Case cases[] = {
      {"", 200, "não é uma resposta de chamada"},
      {"<html>oops</html>", 502, "HTTP 502"},
      {"[1,2]", 200, "não é uma resposta de chamada"},
      {R"({"jsonrpc":"2.0","id":5,"result":1})", 500, "HTTP 500"},
      {R"({"id":5,"result":1})", 200, "sem a versão 2.0"},
      {R"({"jsonrpc":"2.0","id":6,"result":1})", 200, "a resposta de outro pedido"},
      {R"({"jsonrpc":"2.0","id":"5","result":1})", 200, "a resposta de outro pedido"},
      {R"({"jsonrpc":"2.0","id":5})", 200, "sem resultado"},
      {R"({"jsonrpc":"2.0","id":5,"error":{"code":1}})", 200, "um erro sem mensagem"},
      {R"({"jsonrpc":"2.0","id":5,"error":"bad"})", 200, "um erro sem mensagem"},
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
  // 200 levels exceed the limit, while the 63 nested arrays in a later test are still accepted.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_THROW(Decode(R"({"jsonrpc":"2.0","id":5,"result":)" + deep + "}"), ESocketError);
}

TEST(RpcResponse, MalformedPacketInResultIsAPacketError) {
  // The envelope is sound here, so the fault is reported as the packet's and not as a broken
  // answer.
  EXPECT_THROW(Decode(R"({"jsonrpc":"2.0","id":5,"result":{"fields":[{"name":"A",
      "type":"nope"}],"rows":[]}})"),
               EPacketError);
}

// What the tree of the answer's result reads as: the reading every answer must give,
// whether it is read in one pass or as a tree.
Variant TreeReading(const std::string& result) {
  ValueReading reading;
  reading.objects_as_members = true;
  return VariantFromJson(json::parse(result), {}, reading);
}

TEST(RpcResponse, EveryAnswerReadsAsItsTreeReads) {
  // Mixes whole and fractional numbers in the float column, nulls, and escaped quotes.
  // 9007199254740993 is 2^53+1, which a double cannot hold, so an integer read by way of a float
  // would come out different.
  const std::string packet =
      R"({"fields":[{"name":"CD","type":"string","size":20},{"name":"V","type":"float"},
          {"name":"N","type":"integer"},{"name":"D","type":"datetime"}],
          "rows":[["P1101",10.0,3,"2024-03-01T00:00:00"],["Disponível \"x\"\n",50,-2,null],
                  [null,1e300,9007199254740993,"2024-03-15T10:30:00"]]})";
  const std::string results[] = {
      // As the service writes them: the envelope's members, a packet with its fields first.
      R"({"status":"ok","data":)" + packet + "}",
      R"({"data":)" + packet + R"(,"status":"ok"})",
      R"({"status":"ok","data":null})",
      R"({"status":"error","message":"Equipe n\u00e3o cadastrada"})",
      // Field definitions with their members in another order.
      R"({"fields":[{"type":"string","size":2,"name":"MES"}],"rows":[["03"]]})",
      // Packets and objects the one pass leaves to the tree: rows before fields, a
      // "fields" member of an object that is no packet, a member given twice (the tree
      // keeps the last), a packet's member given twice, a change packet.
      R"({"rows":[["03"]],"fields":[{"name":"MES","type":"string","size":2}]})",
      R"({"fields":1,"other":[true,false]})",
      R"({"a":1,"b":{"c":[]},"a":2})",
      R"({"fields":[{"name":"A","type":"integer"}],"rows":[],"rows":[[1]]})",
      R"({"fields":[{"name":"A","type":"integer","size":1,"size":0}],"rows":[[1]]})",
      R"({"fields":[{"name":"A","type":"integer"}],"changes":[{"op":"delete","old":[3]}]})",
      // Nesting, empty containers and the numbers at the edges of their kinds.
      R"([{"x":[{},[]]},{"fields":[{"name":"A","type":"float"}],"rows":[[1]]},[]])",
      "18446744073709551615",
      "-9223372036854775808",
      "[0.1,-0.0,1E-7,2.5e+3,12345678901234567890123]",
      R"("\ud83d\ude00 \/ \\ \t")",
      R"("a\/b\\c\"d\b\f\n\r\t ç€😀")",
      "[-0,0,-123456789012345678,123456789012345678,1234567890123456789,1e-400,-1.5E2]",
      std::string(63, '[') + std::string(63, ']'),
  };
  for (const std::string& result : results) {
    // The same result in three envelopes: members in the usual order, reversed with blanks around
    // the tokens, and with a null error, which must count as no error.
    for (const char* layout : {R"({"jsonrpc":"2.0","id":5,"result":%})",
                               R"({ "result" : % , "id" : 5 , "jsonrpc" : "2.0" })",
                               R"({"jsonrpc":"2.0","error":null,"id":5,"result":%})"}) {
      std::string body = layout;
      // The percent sign marks the place of the result and occurs once in each layout.
      body.replace(body.find('%'), 1, result);
      EXPECT_EQ(Decode(body), TreeReading(result)) << body;
    }
  }
  // An answer's member given twice: the tree keeps the last.
  EXPECT_EQ(Decode(R"({"jsonrpc":"2.0","id":5,"result":)" + packet + R"(,"result":2})"),
            Variant(int64_t{2}));
}

TEST(RpcResponse, AnswersTheOnePassCannotReadFailAsTheTreeReadingFails) {
  struct Case {
    const char* body;
    const char* says;
  };
  // The text "abc" is too long for size 2, and rows are counted from one in the message. For a
  // repeated member the last one counts, so version 1.0 and id 6 are what gets checked. In the raw
  // string, \xff is four characters forming an invalid JSON escape, not a byte. The last body has
  // text after the end of the document.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":5,"result":{"fields":[{"name":"A","type":"string","size":2}],
          "rows":[["abc"]]}})",
       "row 1: field \"A\""},
      {R"({"jsonrpc":"2.0","id":5,"jsonrpc":"1.0","result":1})", "sem a versão 2.0"},
      {R"({"jsonrpc":"2.0","id":5,"id":6,"result":1})", "a resposta de outro pedido"},
      {R"({"jsonrpc":"2.0","id":5,"result":"\xff"})", "não é uma resposta de chamada"},
      {R"({"jsonrpc":"2.0","id":5,"result":1} 2)", "não é uma resposta de chamada"},
  };
  for (const Case& c : cases) {
    std::string one_pass;
    try {
      Decode(c.body);
      one_pass = "no error";
    } catch (const std::exception& e) {
      one_pass = e.what();
    }
    EXPECT_NE(one_pass.find(c.says), std::string::npos) << c.body << " → " << one_pass;
    // Tells a body that was accepted apart from one refused with the wrong message.
    EXPECT_NE(one_pass, "no error") << c.body;
  }
}

// What reading an answer comes to: the value, or the kind and text of the error.
struct Reading {
  std::optional<Variant> value;
  std::string error;
};
// The prefix makes the kind of exception part of the comparison, so two readings with equal
// messages but different types still differ. The general handler has to stay last, as it would
// catch the others too.
Reading Read(const std::string& body) {
  try {
    return {Decode(body), ""};
  } catch (const EServerError& e) {
    return {std::nullopt, std::string("server error: ") + e.what()};
  } catch (const ESocketError& e) {
    return {std::nullopt, std::string("socket error: ") + e.what()};
  } catch (const EPacketError& e) {
    return {std::nullopt, std::string("packet error: ") + e.what()};
  } catch (const std::exception& e) {
    return {std::nullopt, std::string("other error: ") + e.what()};
  }
}

TEST(RpcResponse, DamagedAnswersReadAsTheTreeReadsThem) {
  // An "error":null member first changes nothing for the tree reading but always
  // leaves the answer to it: every damaged answer must come out the same both ways.
  const std::string bases[] = {
      R"({"jsonrpc":"2.0","id":5,"result":{"status":"ok","data":{"fields":[{"name":"CD",)"
      R"("type":"string","size":12},{"name":"V","type":"float"},{"name":"D","type":"datetime"}],)"
      R"("rows":[["T11O0000",10.0,"2024-03-01T00:00:00"],["Disponível",-2.5e1,null]]}}})",
      R"({"jsonrpc":"2.0","id":5,"result":{"status":"error","message":"Equipe \"x\"\n"}})",
      R"({"jsonrpc":"2.0","id":5,"result":[1,-2,3.5,true,false,null,[],{},{"a":[{"b":0}]}]})",
      R"({"jsonrpc":"2.0","id":5,"error":{"code":-32601,"message":"Method not found"}})",
  };
  const std::string pool = "{}[],:\"\\ 0123456789-+.eEtfnulrsa\xc3\xa9\xff\n";
  // The fixed seed gives the same bodies on every run, so a failure can be repeated.
  std::mt19937 random(20261218);
  int compared = 0;
  for (int i = 0; i < 12000; ++i) {
    std::string body = bases[random() % std::size(bases)];
    // One to three edits per body: erase a byte, insert one, overwrite one, or copy a piece of up
    // to 12 bytes to another place. Most of the text stays intact, so damage also lands deep
    // inside the packet.
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      const size_t at = random() % body.size();
      switch (random() % 4) {
        case 0:
          body.erase(at, 1);
          break;
        case 1:
          body.insert(at, 1, pool[random() % pool.size()]);
          break;
        case 2:
          body[at] = pool[random() % pool.size()];
          break;
        default:
          body.insert(at, body.substr(random() % body.size(), 1 + random() % 12));
      }
      // Keeps the next edit from taking a remainder by zero.
      if (body.empty()) body = "{";
    }
    // Only a body that starts an object with something in it can take a member in front. In "{}"
    // the added comma would itself be an error, so the two readings would differ for a reason of
    // the test's own making.
    const size_t first = body.find_first_not_of(" \t\r\n", 1);
    if (body[0] != '{' || first == std::string::npos || body[first] == '}') continue;
    // The null error goes first so that an error member already in the body comes later and, being
    // the last one given, still decides.
    const std::string tree = "{\"error\":null," + body.substr(1);
    const Reading one_pass = Read(body);
    const Reading as_tree = Read(tree);
    // Stops at the first difference and prints the damaged body. Errors are compared before
    // values, since an unequal error explains an unequal value.
    ASSERT_EQ(one_pass.error, as_tree.error) << body;
    ASSERT_EQ(one_pass.value, as_tree.value) << body;
    ++compared;
  }
  // Guards against the skip above discarding so many bodies that the loop proves little: over half
  // of the 12000 must have been compared.
  EXPECT_GT(compared, 6000);
}

TEST(RpcResponse, RecognisesRpcAnswers) {
  EXPECT_TRUE(IsRpcResponse(R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"x"}})"));
  // A null result still makes an answer; the member only has to be there.
  EXPECT_TRUE(IsRpcResponse(R"({"jsonrpc":"2.0","id":1,"result":null})"));
  EXPECT_FALSE(IsRpcResponse(R"({"status":"ok"})"));
  EXPECT_FALSE(IsRpcResponse("Not Found"));
  // Having a result is not enough, as the version must be 2.0. Plain JSON objects and text that is
  // no JSON are turned down without an exception.
  EXPECT_FALSE(IsRpcResponse(R"({"jsonrpc":"1.0","result":1})"));
}

}  // namespace
}  // namespace platform
