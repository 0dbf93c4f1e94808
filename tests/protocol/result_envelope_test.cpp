/*
 * Checks how a service answer becomes an outcome with an ok flag, a message and data. The first
 * tests build answers as values, with Pair and Object or the envelope builders, and give them
 * straight to ReadEnvelope. The last one starts from the envelope's text, wraps it in a JSON-RPC
 * response and decodes that first, so writer and reader are tested together. Success needs the
 * status "ok" and data that is a packet, null or absent; anything malformed must come out as a
 * failure with its own message.
 */
#include "protocol/result_envelope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/packet.h"
#include "platform/data/packet_codec.h"
#include "platform/net/rpc_json.h"

namespace {

using platform::DataPacket;
using platform::FieldType;
using platform::Variant;
using protocol::ReadEnvelope;

// An object member is a two-element array, name first. Object collects such pairs in an array,
// which keeps their order and lets the cases put data before status.
Variant Pair(const char* name, Variant value) {
  return Variant(std::vector<Variant>{Variant(name), std::move(value)});
}
Variant Object(std::vector<Variant> members) { return Variant(std::move(members)); }

DataPacket Packet() {
  DataPacket p;
  p.fields = {{"MES", FieldType::String, 2}};
  p.rows = {{Variant("03")}};
  return p;
}

// A success without a packet is valid: null data and a missing data member both read as null data,
// while unknown members do not spoil the answer.
TEST(ResultEnvelopeTest, SuccessCarriesThePacketOrNothing) {
  const struct {
    const char* what;
    Variant result;
    bool has_data;
  } cases[] = {
      {"built", protocol::OkEnvelope(Packet()), true},
      {"members in any order",
       Object({Pair("data", Variant(Packet())), Pair("status", Variant("ok"))}), true},
      {"null data", Object({Pair("status", Variant("ok")), Pair("data", Variant())}), false},
      {"no data member", Object({Pair("status", Variant("ok"))}), false},
      {"extra members ignored",
       Object({Pair("status", Variant("ok")), Pair("elapsed", Variant(3))}), false},
  };
  for (const auto& c : cases) {
    const auto outcome = ReadEnvelope(c.result);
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
  auto outcome = ReadEnvelope(protocol::ErrorEnvelope(text));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.message, text);
  EXPECT_TRUE(outcome.data.IsNull());

  // An empty message from the service still has to yield some text, so a failure is never shown
  // blank.
  outcome = ReadEnvelope(protocol::ErrorEnvelope(""));
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(outcome.message.empty());
}

// The status is matched exactly, so "OK" is refused where "ok" passes. A status of "error" without
// a text message is still a failure, but reported as a malformed answer.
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
    const auto outcome = ReadEnvelope(c.result);
    EXPECT_FALSE(outcome.ok) << c.what;
    // Checking ok alone would not tell a malformed answer from a refusal by the service; this text
    // does.
    EXPECT_NE(outcome.message.find("Resposta inválida"), std::string::npos)
        << c.what << ": " << outcome.message;
  }
}

// What the service writes, sent as its answer and decoded by the client's connection,
// reads back as what it said: the writer and the reader agree on every text.
TEST(ResultEnvelopeTest, WhatTheServiceWritesTheClientReadsBack) {
  // The envelope is pasted in unquoted, so it must be valid JSON by itself. The id 7 in the body
  // matches the 7 given to the decoder.
  const auto through_the_wire = [](const std::string& envelope) {
    const std::string body = R"({"jsonrpc":"2.0","id":7,"result":)" + envelope + "}";
    return ReadEnvelope(platform::DecodeRpcResponse(body, 7, 200, "OK", "127.0.0.1:8211"));
  };
  // Bytes that are not UTF-8 read back as U+FFFD, the bytes EF BF BD: the lone C3 opens a two-byte
  // sequence that never ends and becomes one such character. The literals are split before "b"
  // because b is a hex digit and would be taken into the \x escape.
  const struct {
    const char* what;
    std::string message;
    std::string read;  // what the planner is shown
  } refusals[] = {
      {"plain", "Processo não cadastrado", "Processo não cadastrado"},
      {"quotes and backslash", R"(a "b" \c)", R"(a "b" \c)"},
      {"line breaks and a tab", "um\ndois\r\ttrês", "um\ndois\r\ttrês"},
      {"a control byte", std::string("x\x01y"), std::string("x\x01y")},
      {"four-byte character", "equipe \xF0\x9F\x8F\xAD", "equipe \xF0\x9F\x8F\xAD"},
      {"a byte that is no UTF-8",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a cut sequence at the end", "a\xC3", "a\xEF\xBF\xBD"},
  };
  for (const auto& r : refusals) {
    const auto outcome = through_the_wire(protocol::ErrorEnvelopeText(r.message));
    EXPECT_FALSE(outcome.ok) << r.what;
    // A decoding problem would also leave ok false, so only the exact text shows that the refusal
    // itself arrived.
    EXPECT_EQ(outcome.message, r.read) << r.what;
  }

  auto outcome = through_the_wire(protocol::OkEnvelopeText(platform::EncodeDataPacket(Packet())));
  ASSERT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(outcome.data.AsDataPacket(), Packet());
  // Without an argument the writer reports success with no packet, which must read back as null
  // data.
  outcome = through_the_wire(protocol::OkEnvelopeText());
  EXPECT_TRUE(outcome.ok) << outcome.message;
  EXPECT_TRUE(outcome.data.IsNull());
}

}  // namespace
