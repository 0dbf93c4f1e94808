/*
 * Feeds hand-built Variant values to ReadResultEnvelope and checks what its outcome carries: the
 * ok flag, the message and the data. Pair, Object and Packet build the inputs, while ResultOk and
 * ResultError supply envelopes made by the framework itself, so that writer and reader are checked
 * against each other. The cases fall into successes, failures reported with a message, and values
 * that break the format, which must come back as failures with a wording of their own.
 */
#include "framework/mko/result_envelope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/packet.h"

namespace {

using framework::ReadResultEnvelope;
using platform::DataPacket;
using platform::FieldType;
using platform::Variant;

// A member is a two-element array and an object is an array of members, so Object({Pair("status",
// Variant("ok"))}) is [["status", "ok"]]. The positional array ["ok", packet] lacks the names and
// is refused below.
Variant Pair(const char* name, Variant value) {
  return Variant(std::vector<Variant>{Variant(name), std::move(value)});
}
Variant Object(std::vector<Variant> members) { return Variant(std::move(members)); }

// Each call builds an equal packet, so the expected value can be made afresh beside the one in the
// case.
DataPacket Packet() {
  DataPacket p;
  p.fields = {{"MES", FieldType::String, 2}};
  p.rows = {{Variant("03")}};
  return p;
}

TEST(ResultEnvelopeTest, SuccessCarriesThePacketOrNothing) {
  const struct {
    const char* what;
    Variant result;
    bool has_data;
  } cases[] = {
      {"built", framework::ResultOk(Packet()), true},
      {"members in any order",
       Object({Pair("data", Variant(Packet())), Pair("status", Variant("ok"))}), true},
      {"null data", Object({Pair("status", Variant("ok")), Pair("data", Variant())}), false},
      {"no data member", Object({Pair("status", Variant("ok"))}), false},
      {"extra members ignored",
       Object({Pair("status", Variant("ok")), Pair("elapsed", Variant(3))}), false},
  };
  for (const auto& c : cases) {
    const auto outcome = ReadResultEnvelope(c.result);
    EXPECT_TRUE(outcome.ok) << c.what << ": " << outcome.message;
    if (c.has_data) {
      EXPECT_EQ(outcome.data.AsDataPacket(), Packet()) << c.what;
    } else {
      EXPECT_TRUE(outcome.data.IsNull()) << c.what;
    }
  }
}

TEST(ResultEnvelopeTest, ReportedFailureGivesTheServiceMessage) {
  const std::string text = "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem";
  auto outcome = ReadResultEnvelope(framework::ResultError(text));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.message, text);
  EXPECT_TRUE(outcome.data.IsNull());

  // An empty message must be replaced by some text, so that a failure still has something to show.
  outcome = ReadResultEnvelope(framework::ResultError(""));
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(outcome.message.empty());
}

TEST(ResultEnvelopeTest, MalformedResultsAreFailuresNeverSuccesses) {
  const struct {
    const char* what;
    Variant result;
  } cases[] = {
      {"null", Variant()},
      {"bare packet", Variant(Packet())},
      {"text", Variant("ok")},
      {"positional array", Variant(std::vector<Variant>{Variant("ok"), Variant(Packet())})},
      {"empty object", Object({})},
      {"no status", Object({Pair("data", Variant(Packet()))})},
      {"status not text", Object({Pair("status", Variant(true))})},
      {"unknown status", Object({Pair("status", Variant("OK"))})},
      {"data not a packet", Object({Pair("status", Variant("ok")), Pair("data", Variant(7))})},
      {"failure without message", Object({Pair("status", Variant("error"))})},
      {"message not text", Object({Pair("status", Variant("error")), Pair("message", Variant(3))})},
  };
  for (const auto& c : cases) {
    const auto outcome = ReadResultEnvelope(c.result);
    EXPECT_FALSE(outcome.ok) << c.what;
    // A reported failure also has ok false; the wording is what proves that the value was refused
    // as malformed. The status match is case-sensitive, hence "OK" among the cases.
    EXPECT_NE(outcome.message.find("Resposta inválida"), std::string::npos)
        << c.what << ": " << outcome.message;
  }
}

}  // namespace
