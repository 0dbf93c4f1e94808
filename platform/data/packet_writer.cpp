// Writing packets and values as JSON text or trees. Every writer checks the packet
// first, so nothing is written that the readers would refuse.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/core/utf8.h"
#include "platform/data/packet_codec.h"
#include "platform/data/packet_values.h"

namespace platform {
namespace {

using nlohmann::json;

// Picks only the prefix of the error text; both kinds of packet go through the same field and row
// checks.
enum class PacketKind { Data, Changes };

[[noreturn]] void EncodeFail(PacketKind kind, const std::string& what) {
  throw EPacketError(std::string(kind == PacketKind::Data ? "Cannot write data packet: "
                                                          : "Cannot write change packet: ") +
                     what);
}

// Throws at the first bad field. Positions in the message count from 1, so fields[0] is reported
// as "field 1": a name that is empty or not UTF-8 cannot be quoted. An empty field list passes.
void CheckFields(const std::vector<FieldDef>& fields, PacketKind kind) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    if (f.name.empty() || !IsValidUtf8(f.name)) {
      EncodeFail(kind, "field " + std::to_string(i + 1) + " has an invalid name");
    }
    // A string field needs a size of at least 1 and the other types must have exactly 0: a String
    // of size 0 and an Integer of size 4 both fail. Fields() and FieldsToJson() write the size for
    // strings only, so a stray size elsewhere would be lost.
    if (f.type == FieldType::String ? f.size < 1 : f.size != 0) {
      EncodeFail(kind, "field \"" + f.name + "\" has an invalid size");
    }
  }
}

// Why a value cannot be written for its field, or null.
const char* CheckValue(const FieldDef& f, const Variant& v) {
  // Null passes before the type is looked at, so a field of any type may be null.
  if (v.IsNull()) return nullptr;
  switch (f.type) {
    case FieldType::String: {
      if (v.type() != Variant::Type::String) return "expected text";
      return StringValueFault(f, v.AsString());
    }
    case FieldType::Float:
      // A whole number is accepted in a float field and is later written by its own kind, so 5
      // goes out as 5, not 5.0.
      if (v.type() == Variant::Type::Integer) return nullptr;
      if (v.type() != Variant::Type::Double) return "expected a number";
      // JSON has no infinities or NaN; writing them as null would lose the value silently.
      if (!std::isfinite(v.AsDouble())) return "not a finite number";
      return nullptr;
    case FieldType::Integer:
      return v.type() == Variant::Type::Integer ? nullptr : "expected a whole number";
    case FieldType::DateTime:
      if (v.type() != Variant::Type::DateTime) return "expected a date-time";
      // Years 1 to 9999, as the ISO text can carry them.
      if (!(v.AsDateTime().Value >= -693593.0 && v.AsDateTime().Value < 2958466.0)) {
        // The test is written as a negated range so that NaN, which fails both comparisons, ends
        // up here too. The upper bound is exclusive: 2958465.75 passes and 2958466.0 does not.
        return "date-time out of range";
      }
      return nullptr;
  }
  return "unknown field type";
}

// The lengths are compared first because the loop below uses one index for both vectors. `where`
// is put in front of the message as it is, so it must bring its own ": ".
void CheckRow(const std::vector<FieldDef>& fields, const Row& row, PacketKind kind,
              const std::string& where) {
  if (row.size() != fields.size()) {
    EncodeFail(kind, where + std::to_string(row.size()) + " values for " +
                         std::to_string(fields.size()) + " fields");
  }
  for (size_t c = 0; c < row.size(); ++c) {
    if (const char* why = CheckValue(fields[c], row[c])) {
      EncodeFail(kind, where + "field \"" + fields[c].name + "\": " + why);
    }
  }
}

// An insert is checked by its new row only, a delete by its old row only, an update by both. The
// side that is skipped may be empty, as RecordStore::Delta leaves it; checking it would fail on
// the number of values.
void CheckChanges(const ChangePacket& p) {
  CheckFields(p.fields, PacketKind::Changes);
  for (size_t i = 0; i < p.changes.size(); ++i) {
    const Change& c = p.changes[i];
    const std::string where = "change " + std::to_string(i + 1) + ": ";
    if (c.op != ChangeOp::Delete) CheckRow(p.fields, c.row, PacketKind::Changes, where);
    if (c.op != ChangeOp::Insert) CheckRow(p.fields, c.old, PacketKind::Changes, where);
  }
}

// Direct JSON text writer for checked packets: no intermediate tree.
class TextWriter {
 public:
  // Appends to the caller's string, which must outlive the writer. Callers add brackets and commas
  // to the same string between calls, so the order of those calls is the order of the text.
  explicit TextWriter(std::string& out) : out_(out) {}

  // Copies runs of plain bytes in one go and stops only at bytes that need an escape; `start` is
  // the first byte not yet copied. For a"b the quote at index 1 flushes a, sets `start` to 2 and
  // adds the escape, and the final append brings b.
  void String(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      // Unsigned, because a plain char may be signed: bytes of multi-byte UTF-8 characters would
      // then be negative, fall below 0x20 and be escaped one by one.
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.append(s.data() + start, i - start);
      start = i + 1;
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        default:
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 15];
      }
    }
    out_.append(s.data() + start, s.size() - start);
    out_ += '"';
  }

  // Expects a finite number, which CheckValue has ensured. to_chars gives the shortest text that
  // reads back as the same double, which fits the buffer. 3.0 comes out as 3 and becomes 3.0,
  // while 1e22 comes out as 1e+22 and is left alone.
  void Double(double d) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    out_ += text;
    // Keep a float a float when read back as a plain value.
    if (text.find_first_of(".eE") == std::string_view::npos) out_ += ".0";
  }

  void Integer(int64_t i) {
    // The longest int64_t, the minimum, takes 20 characters with its sign, so to_chars cannot run
    // out of room.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, i);
    out_.append(buf, static_cast<size_t>(res.ptr - buf));
  }

  void Value(const Variant& v) {
    switch (v.type()) {
      case Variant::Type::Null:
        out_ += "null";
        return;
      case Variant::Type::Integer:
        Integer(v.AsInt64());
        return;
      case Variant::Type::Double:
        Double(v.AsDouble());
        return;
      case Variant::Type::String:
        String(v.AsString());
        return;
      case Variant::Type::DateTime:
        String(ToIsoText(v.AsDateTime()));
        return;
      // CheckValue refuses the remaining kinds for every field type, so a checked packet does not
      // get here.
      default:
        throw EPacketError("Cannot write packet: unexpected value kind");
    }
  }

  // Writes a bare member without the enclosing braces; the caller opens the object before it and
  // adds the next member after it.
  void Fields(const std::vector<FieldDef>& fields) {
    out_ += "\"fields\":[";
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out_ += ',';
      out_ += "{\"name\":";
      String(fields[i].name);
      out_ += ",\"type\":\"";
      out_ += FieldTypeName(fields[i].type);
      out_ += '"';
      if (fields[i].type == FieldType::String) {
        out_ += ",\"size\":";
        Integer(fields[i].size);
      }
      out_ += '}';
    }
    out_ += ']';
  }

  // Values carry no names: a reader matches them to the "fields" array by position, which is why
  // CheckRow insists on equal lengths.
  void RowArray(const Row& row) {
    out_ += '[';
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) out_ += ',';
      Value(row[i]);
    }
    out_ += ']';
  }

 private:
  std::string& out_;
};

// The tree counterpart of TextWriter::Value; a kind handled in one must be handled alike in the
// other, or the two forms of a packet would differ.
json ValueToJson(const Variant& v) {
  switch (v.type()) {
    case Variant::Type::Null:
      return nullptr;
    case Variant::Type::Integer:
      return v.AsInt64();
    case Variant::Type::Double:
      return v.AsDouble();
    case Variant::Type::String:
      return v.AsString();
    case Variant::Type::DateTime:
      return ToIsoText(v.AsDateTime());
    default:
      throw EPacketError("Cannot write packet: unexpected value kind");
  }
}

json FieldsToJson(const std::vector<FieldDef>& fields) {
  // Starts as an explicit array, since a default json is null and an empty list would come out as
  // null instead of [].
  json out = json::array();
  for (const FieldDef& f : fields) {
    json def = {{"name", f.name}, {"type", FieldTypeName(f.type)}};
    if (f.type == FieldType::String) def["size"] = f.size;
    out.push_back(std::move(def));
  }
  return out;
}

json RowToJson(const Row& row) {
  json out = json::array();
  for (const Variant& v : row) out.push_back(ValueToJson(v));
  return out;
}

}  // namespace

// The whole packet is checked before any text is built, so the writing below needs no checks of
// its own.
std::string EncodeDataPacket(const DataPacket& packet) {
  CheckFields(packet.fields, PacketKind::Data);
  for (size_t r = 0; r < packet.rows.size(); ++r) {
    CheckRow(packet.fields, packet.rows[r], PacketKind::Data,
             "row " + std::to_string(r + 1) + ": ");
  }
  std::string out;
  // A rough estimate that only saves reallocations: 2 fields and 10 rows reserve 64 + 96 + 240 =
  // 400 bytes, and longer text still grows the string.
  out.reserve(64 + packet.fields.size() * 48 + packet.rows.size() * packet.fields.size() * 12);
  TextWriter w(out);
  out += '{';
  w.Fields(packet.fields);
  out += ",\"rows\":[";
  for (size_t r = 0; r < packet.rows.size(); ++r) {
    if (r) out += ',';
    w.RowArray(packet.rows[r]);
  }
  out += "]}";
  return out;
}
std::string EncodeChangePacket(const ChangePacket& packet) {
  CheckChanges(packet);
  std::string out;
  TextWriter w(out);
  out += '{';
  w.Fields(packet.fields);
  out += ",\"changes\":[";
  // The writer is one more visitor of the delta, like the service's SQL applier.
  struct Writer : DeltaVisitor {
    // A local struct cannot use the function's local variables, so the output and the text writer
    // are handed in by reference.
    std::string& out;
    TextWriter& w;
    bool first = true;
    Writer(std::string& o, TextWriter& tw) : out(o), w(tw) {}
    // Adds the comma before any change but the first and leaves the object open; the calling
    // method must add its rows and the closing brace.
    void Begin(const char* op) {
      if (!first) out += ',';
      first = false;
      out += "{\"op\":\"";
      out += op;
      out += '"';
    }
    void OnInsert(const Row& row) override {
      Begin("insert");
      out += ",\"row\":";
      w.RowArray(row);
      out += '}';
    }
    void OnUpdate(const Row& old, const Row& row) override {
      Begin("update");
      out += ",\"old\":";
      w.RowArray(old);
      out += ",\"row\":";
      w.RowArray(row);
      out += '}';
    }
    void OnDelete(const Row& old) override {
      Begin("delete");
      out += ",\"old\":";
      w.RowArray(old);
      out += '}';
    }
  } writer(out, w);
  // The visitor appends during this call, so it has to stand between the opening and the closing
  // of the array.
  packet.Accept(writer);
  out += "]}";
  return out;
}
nlohmann::json DataPacketToJson(const DataPacket& packet) {
  CheckFields(packet.fields, PacketKind::Data);
  json rows = json::array();
  // Each row is checked just before it is converted; a bad one throws and the partly built tree is
  // dropped.
  for (size_t r = 0; r < packet.rows.size(); ++r) {
    CheckRow(packet.fields, packet.rows[r], PacketKind::Data,
             "row " + std::to_string(r + 1) + ": ");
    rows.push_back(RowToJson(packet.rows[r]));
  }
  return json{{"fields", FieldsToJson(packet.fields)}, {"rows", std::move(rows)}};
}
nlohmann::json ChangePacketToJson(const ChangePacket& packet) {
  CheckChanges(packet);
  struct Writer : DeltaVisitor {
    json changes = json::array();
    void OnInsert(const Row& row) override {
      changes.push_back({{"op", "insert"}, {"row", RowToJson(row)}});
    }
    void OnUpdate(const Row& old, const Row& row) override {
      changes.push_back({{"op", "update"}, {"old", RowToJson(old)}, {"row", RowToJson(row)}});
    }
    void OnDelete(const Row& old) override {
      changes.push_back({{"op", "delete"}, {"old", RowToJson(old)}});
    }
  } writer;
  packet.Accept(writer);
  return json{{"fields", FieldsToJson(packet.fields)}, {"changes", std::move(writer.changes)}};
}
// There is no field definition to check against here, so numbers and text are tested on the spot,
// while nested packets go through their own full checks. Arrays recurse, and one bad element fails
// the whole value.
nlohmann::json VariantToJson(const Variant& value) {
  switch (value.type()) {
    case Variant::Type::Null:
      return nullptr;
    case Variant::Type::Boolean:
      return value.AsBool();
    case Variant::Type::Integer:
      return value.AsInt64();
    case Variant::Type::Double:
      if (!std::isfinite(value.AsDouble())) {
        throw EPacketError("Cannot write value: not a finite number");
      }
      return value.AsDouble();
    case Variant::Type::String:
      // Caught here because the json library accepts such text into a tree and by default throws
      // its own error only when the tree is dumped.
      if (!IsValidUtf8(value.AsString())) {
        throw EPacketError("Cannot write value: text is not valid UTF-8");
      }
      return value.AsString();
    case Variant::Type::DateTime:
      return ToIsoText(value.AsDateTime());
    case Variant::Type::Array: {
      json out = json::array();
      for (const Variant& v : value.AsArray()) out.push_back(VariantToJson(v));
      return out;
    }
    case Variant::Type::Data:
      return DataPacketToJson(value.AsDataPacket());
    case Variant::Type::Changes:
      return ChangePacketToJson(value.AsChangePacket());
  }
  throw EPacketError("Cannot write value: unknown kind");
}

}  // namespace platform
