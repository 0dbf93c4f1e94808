/*
 * Checks that data packets and change packets survive the trip through JSON in both forms the
 * codec offers, text and nlohmann tree, and that bad input raises EPacketError. Two sample
 * builders feed the round-trip and variant tests, while tables of broken texts feed the rejection
 * tests. The text reader and the tree reader are held to the same rules, so the tables run their
 * cases through both. The writer is tested from the other side: it has to refuse packets that the
 * readers would not accept. Each test builds its own packets, so the tests do not depend on each
 * other's order.
 */
#include "platform/data/packet_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "platform/core/utf8.h"

namespace platform {
namespace {

using nlohmann::json;

// Each row stresses a different part of the encoding, and the change packet sample reuses the rows
// by index. Reordering them therefore also changes what SampleChanges covers.
DataPacket SamplePacket() {
  DataPacket p;
  p.fields = {{"CDPROCESSO", FieldType::String, 10},
              {"NMPROCESSO", FieldType::String, 100},
              {"VRPERCTEMPOEST", FieldType::Float, 0},
              {"CDNVPROCESSO", FieldType::Integer, 0},
              {"DTPLAMESEQUIPE", FieldType::DateTime, 0}};
  // Quotes, a backslash, a newline, a tab and the control character 0x01 all need escaping in
  // JSON, so a mistake in writing or undoing escapes shows up in this row.
  p.rows.push_back({Variant("P1"), Variant("Março \"aspas\" \\ \n\t\x01"), Variant(40.5),
                    Variant(int64_t{3}), Variant(EncodeDate(2024, 3, 1))});
  // 0.1 has no exact binary form, so the round trip only compares equal if enough digits are
  // written to recover the same double. The date is whole days plus a fraction for 13:05:07.250,
  // so losing the milliseconds would also break equality.
  p.rows.push_back(
      {Variant("VAZIO"), Variant("Tempo disponível para planejamento"), Variant(0.1),
       Variant(int64_t{-7}),
       Variant(TDateTime(EncodeDate(2024, 3, 15).Value + EncodeTime(13, 5, 7, 250).Value))});
  // Null is allowed in each of the five columns, whatever the column's type.
  p.rows.push_back({Variant(), Variant(), Variant(), Variant(), Variant()});
  // The first text has 7 characters in 21 bytes and fits the size of 10 only because sizes count
  // characters. The integer is 2^62, far beyond 32 bits.
  p.rows.push_back({Variant("日本語テキスト"), Variant(""), Variant(1e300),
                    Variant(int64_t{1} << 62), Variant(EncodeDate(1899, 12, 30))});
  return p;
}

// Makes one insert, one update and one delete. Each entry lists the operation, the old row and the
// new row; the insert leaves the old row empty and the delete leaves the new one empty, because
// the reader refuses a change that carries a row its operation does not use.
ChangePacket SampleChanges() {
  DataPacket d = SamplePacket();
  ChangePacket c;
  c.fields = d.fields;
  c.changes.push_back({ChangeOp::Insert, {}, d.rows[0]});
  c.changes.push_back({ChangeOp::Update, d.rows[1], d.rows[3]});
  c.changes.push_back({ChangeOp::Delete, d.rows[2], {}});
  return c;
}

// The sorted dump of a data packet still has "fields" before "rows", but inside a field it puts
// "size" before "type". The reader therefore cannot judge a size the moment it meets it.
TEST(PacketCodec, RoundTripsThroughTextAndTree) {
  const DataPacket p = SamplePacket();
  EXPECT_EQ(DecodeDataPacket(EncodeDataPacket(p)), p);
  EXPECT_EQ(DataPacketFromJson(DataPacketToJson(p)), p);
  // The tree form dumped by nlohmann (sorted keys) reads back through the text reader.
  EXPECT_EQ(DecodeDataPacket(DataPacketToJson(p).dump()), p);

  const ChangePacket c = SampleChanges();
  EXPECT_EQ(DecodeChangePacket(EncodeChangePacket(c)), c);
  EXPECT_EQ(ChangePacketFromJson(ChangePacketToJson(c)), c);
  // Sorted keys put "changes" before "fields": values are then checked afterwards.
  const std::string sorted = ChangePacketToJson(c).dump();
  // The next check reaches the deferred path only if the changes really come first, so that order
  // is asserted before relying on it.
  ASSERT_LT(sorted.find("\"changes\""), sorted.find("\"fields\""));
  EXPECT_EQ(DecodeChangePacket(sorted), c);
}

// The text is compared character by character, so member order and the absence of spaces are part
// of what is fixed here. Only the string fields get a "size", and a date without a time is still
// written with T00:00:00.
TEST(PacketCodec, WritesTheWireShape) {
  DataPacket p;
  p.fields = {{"MES", FieldType::String, 2},
              {"ANO", FieldType::String, 4},
              {"DATA", FieldType::DateTime, 0},
              {"H", FieldType::Float, 0}};
  p.rows.push_back(
      {Variant("03"), Variant("2024"), Variant(EncodeDate(2024, 3, 15)), Variant(8.0)});
  EXPECT_EQ(EncodeDataPacket(p),
            R"({"fields":[{"name":"MES","type":"string","size":2},)"
            R"({"name":"ANO","type":"string","size":4},{"name":"DATA","type":"datetime"},)"
            R"({"name":"H","type":"float"}],"rows":[["03","2024","2024-03-15T00:00:00",8.0]]})");
  // Parsing drops layout and member order, leaving a check that both writers agree on content. It
  // would not notice 8 in place of 8.0, since nlohmann compares numbers by value across kinds; the
  // text comparison above does.
  EXPECT_EQ(json::parse(EncodeDataPacket(p)), DataPacketToJson(p));

  ChangePacket c;
  c.fields = {{"A", FieldType::Integer, 0}};
  c.changes = {{ChangeOp::Update, {Variant(int64_t{1})}, {Variant(int64_t{2})}}};
  EXPECT_EQ(
      EncodeChangePacket(c),
      R"({"fields":[{"name":"A","type":"integer"}],"changes":[{"op":"update","old":[1],"row":[2]}]})");
}

// The rows stand before the fields, so values can only be converted once the field kinds are
// known. "Março" is 5 characters in 6 bytes and fits size 5. The date uses a space instead of T,
// and a size of 0 on a field that is not a string is accepted.
TEST(PacketCodec, ReadsLenientNumbersIntoTheFieldKind) {
  // An integer in a float field becomes a double; an integral float in an integer
  // field becomes an integer; a text counts characters, not bytes.
  const DataPacket p = DecodeDataPacket(
      R"({"rows":[[8, 3.0, "Março", "2024-03-15 10:20:30.400"]],)"
      R"("fields":[{"name":"F","type":"float"},{"name":"I","type":"integer"},)"
      R"({"name":"S","type":"string","size":5},{"name":"D","type":"datetime","size":0}]})");
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(p.rows[0][0], Variant(8.0));
  EXPECT_EQ(p.rows[0][1], Variant(int64_t{3}));
  EXPECT_EQ(p.rows[0][2], Variant("Março"));
  int h, m, s, ms;
  // The fraction .400 has to come back as 400 milliseconds. Comparing the four parts as one vector
  // shows them together if the test fails.
  DecodeTime(p.rows[0][3].AsDateTime(), h, m, s, ms);
  EXPECT_EQ((std::vector<int>{h, m, s, ms}), (std::vector<int>{10, 20, 30, 400}));
}

// One row of a rejection table, shared by the data packet and change packet tests. The name labels
// failures and also lets a test single out a case.
struct BadCase {
  const char* name;
  std::string text;
  const char* fault;  // part of the message
};

// Kept without the outer braces so that a case can put it before or after the rows. Before them,
// values can be checked as they are read; after them, the check has to wait, which the cases
// ending in "_deferred" exercise.
const std::string kF3 =
    R"("fields":[{"name":"S","type":"string","size":4},{"name":"F","type":"float"},)"
    R"({"name":"D","type":"datetime"}])";

// With kF3 a row needs three values and S holds at most 4 characters. "abcde" is thus too long,
// and so is "Março" with its 5 characters. Messages count rows from 1, so the short second row of
// "short_row" is reported as row 2.
std::vector<BadCase> BadDataPackets() {
  // Several values sit just past a boundary. 18446744073709551615 is 2^64-1, above the largest
  // signed 64-bit integer, and a size of 4000000000 exceeds a signed 32-bit one. "A" and "a" count
  // as duplicates because field names are compared without regard to case. In "invalid_utf8" the
  // byte C3 opens a two-byte character, but 28 cannot continue it.
  return {
      {"empty", "", "invalid JSON"},
      {"truncated", "{\"fields\":[", "invalid JSON"},
      {"trailing", "{" + kF3 + ",\"rows\":[]} x", "invalid JSON"},
      {"not_object", "[]", "expected an object"},
      {"scalar", "42", "expected an object"},
      {"missing_rows", "{" + kF3 + "}", "missing \"rows\""},
      {"missing_fields", R"({"rows":[]})", "missing \"fields\""},
      {"unknown_member", "{" + kF3 + R"(,"rows":[],"extra":1})", "unknown member \"extra\""},
      {"twice", "{" + kF3 + "," + kF3 + R"(,"rows":[]})", "given twice"},
      {"fields_not_array", R"({"fields":{},"rows":[]})", "\"fields\" must be an array"},
      {"row_not_array", "{" + kF3 + R"(,"rows":[1]})", "row 1: a row must be an array"},
      {"short_row", "{" + kF3 + R"(,"rows":[["a",1,null],["a",1]]})",
       "row 2: 2 values for 3 fields"},
      {"long_row", "{" + kF3 + R"(,"rows":[["a",1,null,4]]})", "more values than the 3 fields"},
      {"short_row_deferred", R"({"rows":[["a"]],)" + kF3 + "}", "row 1: 1 values for 3 fields"},
      {"unknown_type", R"({"fields":[{"name":"X","type":"blob"}],"rows":[]})",
       "unknown field type \"blob\""},
      {"missing_type", R"({"fields":[{"name":"X"}],"rows":[]})", "missing \"type\""},
      {"empty_name", R"({"fields":[{"name":"","type":"float"}],"rows":[]})", "empty name"},
      {"duplicate_name",
       R"({"fields":[{"name":"A","type":"float"},{"name":"a","type":"float"}],"rows":[]})",
       "duplicate field name"},
      {"string_without_size", R"({"fields":[{"name":"X","type":"string"}],"rows":[]})",
       "needs a \"size\""},
      {"zero_size", R"({"fields":[{"name":"X","type":"string","size":0}],"rows":[]})",
       "size of at least 1"},
      {"absurd_size", R"({"fields":[{"name":"X","type":"string","size":4000000000}],"rows":[]})",
       "out of range"},
      {"negative_size", R"({"fields":[{"name":"X","type":"string","size":-1}],"rows":[]})",
       "out of range"},
      {"fractional_size", R"({"fields":[{"name":"X","type":"string","size":2.5}],"rows":[]})",
       "\"size\" must be a whole number"},
      {"size_on_float", R"({"fields":[{"name":"X","type":"float","size":8}],"rows":[]})",
       "only string fields have a size"},
      {"text_in_float", "{" + kF3 + R"(,"rows":[["a","1",null]]})",
       "field \"F\": expected a number"},
      {"number_in_string", "{" + kF3 + R"(,"rows":[[12,1,null]]})", "field \"S\": expected text"},
      {"bool_value", "{" + kF3 + R"(,"rows":[["a",true,null]]})", "Boolean"},
      {"array_value", "{" + kF3 + R"(,"rows":[["a",[1],null]]})", "a value must be null"},
      {"object_value", "{" + kF3 + R"(,"rows":[["a",{},null]]})", "a value must be null"},
      {"too_long", "{" + kF3 + R"(,"rows":[["abcde",1,null]]})", "longer than the field's size"},
      {"too_long_deferred", R"({"rows":[["Março",1,null]],)" + kF3 + "}",
       "longer than the field's size"},
      {"bad_date", "{" + kF3 + R"(,"rows":[["a",1,"2024-13-01"]]})", "invalid date-time"},
      {"date_as_number", "{" + kF3 + R"(,"rows":[["a",1,45000]]})", "expected a date-time text"},
      {"invalid_utf8", "{" + kF3 + ",\"rows\":[[\"\xC3\x28\",1,null]]}", "invalid JSON"},
      {"overflow_float", "{" + kF3 + R"(,"rows":[["a",1e400,null]]})", ""},
      {"fraction_in_integer", R"({"fields":[{"name":"I","type":"integer"}],"rows":[[1.5]]})",
       "expected a whole number"},
      {"huge_integer",
       R"({"fields":[{"name":"I","type":"integer"}],"rows":[[18446744073709551615]]})",
       "out of range"},
  };
}

// Each text has to fail in the text reader with the expected message, and again in the tree reader
// when it parses as JSON.
TEST(PacketCodec, RejectsMalformedDataPackets) {
  for (const BadCase& c : BadDataPackets()) {
    SCOPED_TRACE(c.name);
    // A plain try block is used because the message has to be inspected as well as the type. An
    // exception of another type is not caught here and fails the test.
    try {
      DecodeDataPacket(c.text);
      // This records a failure without leaving the test, so the tree check and the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const EPacketError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
      // Searching backwards from position 0 can match only at the very start, so this tests for a
      // prefix.
      EXPECT_EQ(std::string(e.what()).rfind("Malformed data packet: ", 0), 0u) << e.what();
      // Messages travel in JSON answers and logs.
      EXPECT_TRUE(IsValidUtf8(e.what())) << e.what();
    }
    // The tree reader applies the same rules to whatever parses as JSON (a tree keeps
    // only the last of two equal member names, so that fault cannot reach it).
    json tree = json::parse(c.text, nullptr, false);
    // With exceptions switched off, json::parse returns a discarded value for unreadable text.
    // Cases such as "truncated" therefore end here, having no tree to check.
    if (!tree.is_discarded() && std::string(c.name) != "twice") {
      EXPECT_THROW(DataPacketFromJson(tree), EPacketError);
    }
  }
}

TEST(PacketCodec, TreeReaderRejectsTextThatIsNotUtf8) {
  // A tree built in code bypasses the JSON lexer's UTF-8 check.
  json tree = {{"fields", {{{"name", "S"}, {"type", "string"}, {"size", 4}}}},
               {"rows", {{std::string("\xFF\xFE")}}}};
  // The inner handler inspects the message and then throws again, because EXPECT_THROW must still
  // see the exception leave the block.
  EXPECT_THROW(
      {
        try {
          DataPacketFromJson(tree);
        } catch (const EPacketError& e) {
          EXPECT_NE(std::string(e.what()).find("not valid UTF-8"), std::string::npos);
          throw;
        }
      },
      EPacketError);
}

// Each refused packet exceeds one limit by exactly one: 3 rows against 2, 3 fields against 2, and
// a size of 11 against 10. The last has no rows, so the declared size alone is enough for refusal.
TEST(PacketCodec, EnforcesLimits) {
  PacketLimits limits;
  limits.max_rows = 2;
  limits.max_fields = 2;
  limits.max_string_size = 10;
  const std::string two = R"({"fields":[{"name":"A","type":"integer"}],"rows":[[1],[2]]})";
  // Two rows under a limit of two are accepted, so the limit is inclusive.
  EXPECT_EQ(DecodeDataPacket(two, limits).rows.size(), 2u);
  EXPECT_THROW(DecodeDataPacket(
                   R"({"fields":[{"name":"A","type":"integer"}],"rows":[[1],[2],[3]]})", limits),
               EPacketError);
  EXPECT_THROW(
      DecodeDataPacket(R"({"fields":[{"name":"A","type":"integer"},{"name":"B","type":"integer"},)"
                       R"({"name":"C","type":"integer"}],"rows":[]})",
                       limits),
      EPacketError);
  EXPECT_THROW(
      DecodeDataPacket(R"({"fields":[{"name":"A","type":"string","size":11}],"rows":[]})", limits),
      EPacketError);
}

// The main rule here is which rows go with which operation: an insert takes only "row", a delete
// only "old", and an update needs both.
TEST(PacketCodec, RejectsMalformedChangePackets) {
  const std::string f = R"("fields":[{"name":"A","type":"integer"}])";
  // The single field means each carried row needs exactly one value, so "old":[] gives 0 values
  // for 1 field and "old":[1,2] gives 2. With the changes placed first, the same faults must still
  // be found once the fields arrive.
  const std::vector<BadCase> cases = {
      {"missing_changes", "{" + f + "}", "missing \"changes\""},
      {"rows_member", "{" + f + R"(,"rows":[]})", "unknown member \"rows\""},
      {"unknown_op", "{" + f + R"(,"changes":[{"op":"upsert","row":[1]}]})", "unknown operation"},
      {"missing_op", "{" + f + R"(,"changes":[{"row":[1]}]})", "missing \"op\""},
      {"insert_with_old", "{" + f + R"(,"changes":[{"op":"insert","old":[1],"row":[1]}]})",
       "an insert carries \"row\" only"},
      {"update_without_old", "{" + f + R"(,"changes":[{"op":"update","row":[1]}]})",
       "an update carries"},
      {"delete_with_row", "{" + f + R"(,"changes":[{"op":"delete","row":[1]}]})",
       "a delete carries \"old\" only"},
      {"ragged", "{" + f + R"(,"changes":[{"op":"delete","old":[]}]})", "0 values for 1 fields"},
      {"ragged_deferred", R"({"changes":[{"op":"delete","old":[1,2]}],)" + f + "}",
       "change 1: \"old\": 2 values for 1 fields"},
      {"wrong_type_deferred", R"({"changes":[{"op":"insert","row":["x"]}],)" + f + "}",
       "expected a whole number"},
      {"op_not_text", "{" + f + R"(,"changes":[{"op":1}]})", "\"op\" must be a text"},
      {"row_not_array", "{" + f + R"(,"changes":[{"op":"insert","row":1}]})",
       "\"row\" must be an array"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeChangePacket(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const EPacketError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
    // All these texts are well-formed JSON, so parsing needs no guard and the error has to come
    // from the packet rules.
    EXPECT_THROW(ChangePacketFromJson(json::parse(c.text)), EPacketError);
  }
}

// Refusing at write time keeps the fault with the sender instead of letting it surface in whoever
// reads the packet.
TEST(PacketCodec, WriterRefusesPacketsItCouldNotReadBack) {
  struct Case {
    const char* name;
    FieldDef field;
    Variant value;
  };
  // JSON has no number for NaN or infinity. "abc" has 3 characters for a size of 2, and a lone C3
  // byte is an unfinished character. In "unsized_string" the value is null, so the field
  // definition itself is what gets refused.
  const std::vector<Case> cases = {
      {"nan", {"F", FieldType::Float, 0}, Variant(std::nan(""))},
      {"infinity", {"F", FieldType::Float, 0}, Variant(std::numeric_limits<double>::infinity())},
      {"text_in_float", {"F", FieldType::Float, 0}, Variant("1")},
      {"too_long", {"S", FieldType::String, 2}, Variant("abc")},
      {"bad_utf8", {"S", FieldType::String, 9}, Variant(std::string("\xC3"))},
      {"double_in_integer", {"I", FieldType::Integer, 0}, Variant(1.5)},
      {"text_in_date", {"D", FieldType::DateTime, 0}, Variant("2024-01-01")},
      {"unsized_string", {"S", FieldType::String, 0}, Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataPacket p{{c.field}, {{c.value}}};
    EXPECT_THROW(EncodeDataPacket(p), EPacketError);
    EXPECT_THROW(DataPacketToJson(p), EPacketError);
    // The same value travels as the new row of an insert, so change packets must apply the same
    // value checks as data packets.
    ChangePacket cp{{c.field}, {{ChangeOp::Insert, {}, {c.value}}}};
    EXPECT_THROW(EncodeChangePacket(cp), EPacketError);
  }
  DataPacket ragged{{{"A", FieldType::Integer, 0}}, {{Variant(int64_t{1}), Variant(int64_t{2})}}};
  EXPECT_THROW(EncodeDataPacket(ragged), EPacketError);
}

// Packets nested in a list come back as packets although no tag marks them: "fields" with "rows"
// gives a data packet, "fields" with "changes" a change packet.
TEST(PacketCodec, VariantsMapToJsonValues) {
  const Variant nested(std::vector<Variant>{Variant(), Variant(true), Variant(int64_t{-3}),
                                            Variant(2.5), Variant("texto"),
                                            Variant(std::vector<Variant>{Variant(int64_t{1})}),
                                            Variant(SamplePacket()), Variant(SampleChanges())});
  const json j = VariantToJson(nested);
  EXPECT_EQ(j[4], "texto");
  const Variant back = VariantFromJson(j);
  EXPECT_EQ(back.AsArray().size(), 8u);
  EXPECT_EQ(back.AsArray()[6].AsDataPacket(), SamplePacket());
  EXPECT_EQ(back.AsArray()[7].AsChangePacket(), SampleChanges());
  EXPECT_EQ(back.AsArray()[3], Variant(2.5));
  // Date-times travel as text and come back as text.
  EXPECT_EQ(VariantFromJson(VariantToJson(Variant(EncodeDate(2024, 3, 1)))),
            Variant("2024-03-01T00:00:00"));

  // Without the members setting, an object that is no packet has no Variant form and is refused.
  EXPECT_THROW(VariantFromJson(json::object({{"a", 1}})), EPacketError);
  EXPECT_THROW(VariantToJson(Variant(std::nan(""))), EPacketError);
  // One empty array wrapped 200 times gives 201 levels, which is past the depth the reader
  // follows.
  json deep = json::array();
  for (int i = 0; i < 200; ++i) deep = json::array({deep});
  EXPECT_THROW(VariantFromJson(deep), EPacketError);
}

// Call results read objects that are no packet as their members, ordered by name,
// packets inside them as packets; the caller's own error replaces EPacketError for a
// value no Variant holds, while a malformed packet stays a packet error.
TEST(PacketCodec, PlainObjectsReadAsMembersWhenAsked) {
  ValueReading members;
  members.objects_as_members = true;
  const json envelope = {{"status", "ok"}, {"data", DataPacketToJson(SamplePacket())}};
  const Variant v = VariantFromJson(envelope, {}, members);
  const auto& items = v.AsArray();
  // Each member becomes a two-element list of name and value. "data" comes first although "status"
  // was written first, because nlohmann's object keeps its names sorted.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].AsArray()[0], Variant("data"));
  EXPECT_EQ(items[0].AsArray()[1].AsDataPacket(), SamplePacket());
  EXPECT_EQ(items[1].AsArray(), (std::vector<Variant>{Variant("status"), Variant("ok")}));
  // An empty object reads as an empty list, so the result no longer shows which of the two it was.
  EXPECT_EQ(VariantFromJson(json::object(), {}, members), Variant(std::vector<Variant>{}));

  // This type is unrelated to the platform's exceptions, so catching it proves that the caller's
  // own throw came through unchanged.
  struct Refused {
    ValueFault fault;
  };
  ValueReading own = members;
  own.refuse = [](ValueFault fault) { throw Refused{fault}; };
  json deep = json::object();
  for (int i = 0; i < 200; ++i) deep = json::object({{"a", deep}});
  try {
    VariantFromJson(deep, {}, own);
    ADD_FAILURE() << "no error";
  } catch (const Refused& r) {
    EXPECT_EQ(r.fault, ValueFault::TooDeep);
  }
  // Plain objects are now refused again, and the fault is reported through the callback even when
  // the object sits inside a list.
  own.objects_as_members = false;
  try {
    VariantFromJson(json::array({json::object({{"a", 1}})}), {}, own);
    ADD_FAILURE() << "no error";
  } catch (const Refused& r) {
    EXPECT_EQ(r.fault, ValueFault::PlainObject);
  }
  // The packet has no fields but a row with one value. The callback is set, yet the error must
  // still be EPacketError.
  EXPECT_THROW(VariantFromJson(json::parse(R"({"fields":[],"rows":[[1]]})"), {}, own),
               EPacketError);
}

}  // namespace
}  // namespace platform
