// Reading packets and values from JSON text or trees. One validating builder takes the
// parse events of either, so text and tree readers share one set of rules.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/core/exceptions.h"
#include "platform/core/text_case.h"
#include "platform/core/utf8.h"
#include "platform/data/packet_codec.h"
#include "platform/data/packet_values.h"

namespace platform {
namespace {

using nlohmann::json;

// The kind decides the error prefix, which root member names are known besides "fields", and which
// body member FinishRoot demands.
enum class PacketKind { Data, Changes };

const char* Prefix(PacketKind kind) {
  return kind == PacketKind::Data ? "Malformed data packet: " : "Malformed change packet: ";
}

// A short, printable excerpt of outside text for an error message.
std::string Excerpt(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 40)) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u >= 0x7F) ? '?' : c;
  }
  if (text.size() > 40) out += "...";
  return out;
}

// Brings one raw row value to the kind its field holds, or returns why it cannot.
// Raw values are what JSON gives: null, Boolean, Integer, Double, String.
const char* Normalize(const FieldDef& field, Variant& v) {
  // Null is settled before the field type is looked at, so a null passes for a field of any type.
  // A returned reason is a bare phrase; the caller puts the position in front of it. v may be
  // replaced by the converted value, so a caller stores v only after a null return.
  switch (v.type()) {
    case Variant::Type::Null:
      return nullptr;
    case Variant::Type::Boolean:
      return "a Boolean is no value of any field type";
    default:
      break;
  }
  switch (field.type) {
    case FieldType::String: {
      if (v.type() != Variant::Type::String) return "expected text";
      return StringValueFault(field, v.AsString());
    }
    case FieldType::Float: {
      // JSON writes 3.0 and 3 as different kinds of number, so a whole number is widened here to
      // keep the column uniformly Double. Integers beyond 2^53 may be rounded on the way.
      if (v.type() == Variant::Type::Integer) {
        v = Variant(static_cast<double>(v.AsInt64()));
        return nullptr;
      }
      if (v.type() != Variant::Type::Double) return "expected a number";
      // JSON text cannot spell NaN or infinity, but a tree built in memory can hold them.
      if (!std::isfinite(v.AsDouble())) return "number out of range";
      return nullptr;
    }
    case FieldType::Integer: {
      if (v.type() == Variant::Type::Integer) return nullptr;
      if (v.type() != Variant::Type::Double) return "expected a whole number";
      const double d = v.AsDouble();
      // A double with no fraction counts as whole: 3.0 becomes 3, while 3.5 is refused. The finite
      // test must stand beside the trunc test, since trunc of infinity equals infinity.
      if (!std::isfinite(d) || std::trunc(d) != d) return "expected a whole number";
      // Casting a double outside the int64 range is undefined, so the bound lies a little inside
      // 2^63, which is about 9.223e18. An unsigned number above the int64 maximum reaches this
      // point as a double of at least that size and is refused here.
      if (d < -9.2e18 || d > 9.2e18) return "number out of range";
      v = Variant(static_cast<int64_t>(d));
      return nullptr;
    }
    case FieldType::DateTime: {
      if (v.type() != Variant::Type::String) return "expected a date-time text";
      // The conversion error is turned into a reason, so that the caller can report it with the
      // row and field it belongs to.
      try {
        v = Variant(FromIsoText(v.AsString()));
      } catch (const EConvertError&) {
        return "invalid date-time text";
      }
      return nullptr;
    }
  }
  return "unknown field type";
}

// Builds a data or change packet from parse events, validating as it goes. Fed either
// by nlohmann's SAX parser (text) or by a walk over an existing tree, so both readers
// share one set of rules. Every fault throws EPacketError.
class PacketBuilder {
 public:
  PacketBuilder(PacketKind kind, const PacketLimits& limits) : kind_(kind), limits_(limits) {}

  // --- nlohmann SAX interface ---
  bool null() {
    Value(Variant());
    return true;
  }
  bool boolean(bool b) {
    Value(Variant(b));
    return true;
  }
  bool number_integer(json::number_integer_t i) {
    Value(Variant(static_cast<int64_t>(i)));
    return true;
  }
  // The parser delivers whole numbers without a minus sign here and negative ones to
  // number_integer, so an ordinary 5 takes this path and ends up as the same int64 kind.
  bool number_unsigned(json::number_unsigned_t u) {
    // Beyond int64 only a float field can take it; Normalize reports it otherwise.
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      Value(Variant(static_cast<double>(u)));
    } else {
      Value(Variant(static_cast<int64_t>(u)));
    }
    return true;
  }
  bool number_float(json::number_float_t d, const std::string&) {
    Value(Variant(static_cast<double>(d)));
    return true;
  }
  bool string(std::string& s) {
    // This takes the text out of the caller's string, so a caller that still needs it must pass a
    // copy, as Walk does.
    Value(Variant(std::move(s)));
    return true;
  }
  bool binary(json::binary_t&) { Fail("unexpected binary value"); }
  bool start_object(size_t) {
    switch (state_) {
      case State::Start:
        state_ = State::Root;
        return true;
      case State::Fields:
        // fields_ holds the finished definitions, so the limit is tested as the next one opens:
        // with a limit of 2, the third object is refused before its members are read.
        if (fields_.size() >= limits_.max_fields) {
          Fail("more than " + std::to_string(limits_.max_fields) + " fields");
        }
        // The scratch definition was moved from when the previous field finished. It and its mask
        // must start afresh, or members of one field would count as given for the next.
        field_ = FieldDef{};
        field_seen_ = 0;
        state_ = State::FieldObj;
        return true;
      case State::Changes:
        // Changes share the row limit. As with fields, the test comes before the new entry begins.
        if (changes_.size() >= limits_.max_rows) {
          Fail("more than " + std::to_string(limits_.max_rows) + " changes");
        }
        change_ = Change{};
        change_seen_ = 0;
        state_ = State::ChangeObj;
        return true;
      default:
        Unexpected("an object");
    }
  }
  // Each known name maps to one bit, which is used twice: in the "seen" mask to catch repeats and
  // later to find missing members, and as the current key that tells the value handlers what they
  // are reading. For a field, "name" and then "size" make the mask 1 | 4 = 5; a second "name"
  // finds 5 & 1 set and fails.
  bool key(std::string& k) {
    switch (state_) {
      case State::Root: {
        int bit = 0;
        if (k == "fields") {
          bit = kFields;
        } else if (kind_ == PacketKind::Data && k == "rows") {
          bit = kRows;
        } else if (kind_ == PacketKind::Changes && k == "changes") {
          bit = kChanges;
        } else {
          Fail("unknown member \"" + Excerpt(k) + "\"");
        }
        // The name can be quoted in full here, because it has just matched one of the fixed names.
        if (root_seen_ & bit) Fail("member \"" + k + "\" given twice");
        root_seen_ |= bit;
        root_key_ = bit;
        state_ = State::RootValue;
        return true;
      }
      case State::FieldObj: {
        int bit = 0;
        if (k == "name") {
          bit = kName;
        } else if (k == "type") {
          bit = kType;
        } else if (k == "size") {
          bit = kSize;
        } else {
          Fail(FieldWhere() + "unknown member \"" + Excerpt(k) + "\"");
        }
        if (field_seen_ & bit) Fail(FieldWhere() + "member \"" + k + "\" given twice");
        field_seen_ |= bit;
        field_key_ = bit;
        state_ = State::FieldValue;
        return true;
      }
      case State::ChangeObj: {
        int bit = 0;
        if (k == "op") {
          bit = kOp;
        } else if (k == "row") {
          bit = kRow;
        } else if (k == "old") {
          bit = kOld;
        } else {
          Fail(ChangeWhere() + "unknown member \"" + Excerpt(k) + "\"");
        }
        if (change_seen_ & bit) Fail(ChangeWhere() + "member \"" + k + "\" given twice");
        change_seen_ |= bit;
        change_key_ = bit;
        state_ = State::ChangeValue;
        return true;
      }
      default:
        Unexpected("a member");
    }
  }
  bool end_object() {
    switch (state_) {
      case State::FieldObj:
        // The Finish methods check the object as a whole and move the state on themselves, so the
        // state is not set here.
        FinishField();
        return true;
      case State::ChangeObj:
        FinishChange();
        return true;
      case State::Root:
        FinishRoot();
        return true;
      default:
        Unexpected("the end of an object");
    }
  }
  bool start_array(size_t) {
    switch (state_) {
      case State::RootValue:
        if (root_key_ == kFields) {
          state_ = State::Fields;
          return true;
        }
        // Writers that sort member names put "changes" before "fields": such values are
        // checked once the field definitions are known.
        if (!fields_known_) body_before_fields_ = true;
        state_ = root_key_ == kRows ? State::Rows : State::Changes;
        return true;
      case State::Rows:
        if (rows_.size() >= limits_.max_rows) {
          Fail("more than " + std::to_string(limits_.max_rows) + " rows");
        }
        // row_ points into rows_, whose growth may move its elements. That is sound because rows_
        // grows only here, and row_ is set again straight afterwards.
        rows_.emplace_back();
        if (fields_known_) rows_.back().reserve(fields_.size());
        row_ = &rows_.back();
        state_ = State::Row;
        return true;
      case State::ChangeValue:
        // An array is right for "row" and "old" but not for "op", which must arrive as a scalar
        // through ChangeMember.
        if (change_key_ == kOp) Fail(ChangeWhere() + "\"op\" must be a text");
        // The values are collected inside change_ itself, so the array has to close before
        // FinishChange moves change_ away; the state order guarantees that.
        row_ = change_key_ == kRow ? &change_.row : &change_.old;
        if (fields_known_) row_->reserve(fields_.size());
        state_ = State::ChangeRow;
        return true;
      default:
        Unexpected("an array");
    }
  }
  bool end_array() {
    switch (state_) {
      case State::Fields:
        // The definitions count as known once their array closes, even if it is empty. In that
        // case each row must be empty too.
        fields_known_ = true;
        state_ = State::Root;
        return true;
      case State::Rows:
      case State::Changes:
        state_ = State::Root;
        return true;
      case State::Row:
        // This catches rows that are too short; a surplus value is already refused in RowValue.
        // When the definitions are still to come, NormalizeDeferred does the length check.
        if (fields_known_) CheckRowLength(*row_, RowWhere(rows_.size() - 1));
        state_ = State::Rows;
        return true;
      case State::ChangeRow:
        if (fields_known_) CheckRowLength(*row_, ChangeWhere() + "\"" + ChangeKeyName() + "\": ");
        state_ = State::ChangeObj;
        return true;
      default:
        Unexpected("the end of an array");
    }
  }
  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& e) {
    // nlohmann's text reads "[json.exception.parse_error.101] parse error at line 1, ...".
    // Its text quotes the bytes last read, which may be anything: keep the message
    // printable ASCII so that it can travel in JSON and logs.
    std::string what = e.what();
    // The bracketed prefix is cut off up to and including "] ". If the marker is absent, the whole
    // text is kept.
    const auto bracket = what.find("] ");
    if (bracket != std::string::npos) what = what.substr(bracket + 2);
    for (char& c : what) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7F) c = '?';
    }
    Fail("invalid JSON at byte " + std::to_string(position) + ": " + what);
  }

  // The content is moved out, so this is good for one call per builder. CheckDone comes first, so
  // that a half-read packet is never handed over.
  DataPacket TakeData() {
    CheckDone();
    return DataPacket{std::move(fields_), std::move(rows_)};
  }
  ChangePacket TakeChanges() {
    CheckDone();
    return ChangePacket{std::move(fields_), std::move(changes_)};
  }

 private:
  // The state names what is open and therefore what may come next. Reading one field goes Start,
  // Root, RootValue, Fields, FieldObj, FieldValue, back to FieldObj for each further member, then
  // Fields and Root. The two Row states take scalars alone, which is what bounds the nesting.
  // Nothing is accepted after Done.
  enum class State {
    Start,
    Root,
    RootValue,
    Fields,
    FieldObj,
    FieldValue,
    Rows,
    Row,
    Changes,
    ChangeObj,
    ChangeValue,
    ChangeRow,
    Done
  };
  // The values are powers of two so that they can be combined in a mask. The three sets reuse the
  // same numbers, so a bit has meaning only together with the mask and key of its own level.
  static constexpr int kFields = 1, kRows = 2, kChanges = 4;
  static constexpr int kName = 1, kType = 2, kSize = 4;
  static constexpr int kOp = 1, kRow = 2, kOld = 4;

  [[noreturn]] void Fail(const std::string& what) const {
    throw EPacketError(Prefix(kind_) + what);
  }

  // The state still stands where the wrong event arrived, so it tells what was expected there.
  // Callers must not change state_ before calling this.
  [[noreturn]] void Unexpected(const char* what) const {
    switch (state_) {
      case State::Start:
        Fail(std::string("expected an object, found ") + what);
      case State::Root:
        Fail(std::string("expected a member name, found ") + what);
      case State::RootValue:
        Fail(RootKeyName() + " must be an array");
      case State::Fields:
        Fail(std::string("a field definition must be an object, found ") + what);
      case State::FieldValue:
        Fail(FieldWhere() + "wrong kind of value for \"" + FieldKeyName() + "\"");
      case State::Rows:
        // No row is open in this state, so rows_.size() is the index of the one that should have
        // begun: after two finished rows the message says "row 3". Inside an open row the index is
        // one less, as in ValueWhere.
        Fail(RowWhere(rows_.size()) + "a row must be an array, found " + what);
      case State::Row:
      case State::ChangeRow:
        Fail(ValueWhere() + std::string("a value must be null, a number or a text, found ") + what);
      case State::Changes:
        Fail(std::string("a change must be an object, found ") + what);
      case State::ChangeValue:
        Fail(ChangeWhere() + "wrong kind of value for \"" + ChangeKeyName() + "\"");
      case State::Done:
        Fail(std::string("unexpected ") + what + " after the packet");
      default:
        Fail(std::string("unexpected ") + what);
    }
  }

  std::string RootKeyName() const {
    return root_key_ == kFields ? "\"fields\"" : root_key_ == kRows ? "\"rows\"" : "\"changes\"";
  }
  std::string FieldKeyName() const {
    return field_key_ == kName ? "name" : field_key_ == kType ? "type" : "size";
  }
  std::string ChangeKeyName() const {
    return change_key_ == kOp ? "op" : change_key_ == kRow ? "row" : "old";
  }
  // The field under way is not yet in fields_, so adding 1 gives its position counted from one.
  // ChangeWhere works the same way, and both would be off by one after the push.
  std::string FieldWhere() const { return "field " + std::to_string(fields_.size() + 1) + ": "; }
  std::string ChangeWhere() const { return "change " + std::to_string(changes_.size() + 1) + ": "; }
  static std::string RowWhere(size_t index) { return "row " + std::to_string(index + 1) + ": "; }
  // Call this only while a row is open, since it reads through row_. It must also run before the
  // value is appended, because the present size of the row is taken as the column: with two values
  // stored, the fault belongs to the third. A column past the last field has no name and is given
  // by number.
  std::string ValueWhere() const {
    const std::string where = state_ == State::Row
                                  ? RowWhere(rows_.size() - 1)
                                  : ChangeWhere() + "\"" + ChangeKeyName() + "\": ";
    const size_t col = row_->size();
    if (fields_known_ && col < fields_.size()) {
      return where + "field \"" + fields_[col].name + "\": ";
    }
    return where + "value " + std::to_string(col + 1) + ": ";
  }

  // A scalar at the current position.
  void Value(Variant v) {
    switch (state_) {
      case State::Row:
      case State::ChangeRow:
        RowValue(std::move(v));
        return;
      case State::FieldValue:
        FieldMember(v);
        return;
      case State::ChangeValue:
        ChangeMember(v);
        return;
      case State::Start:
        Fail("expected an object");
      default:
        Unexpected(v.IsNull() ? "null" : "a plain value");
    }
  }

  void RowValue(Variant v) {
    // With the definitions known, a value is converted at once and the fault is reported at its
    // place. The column check must come first, as it keeps the index into fields_ in range.
    if (fields_known_) {
      const size_t col = row_->size();
      if (col >= fields_.size()) {
        Fail(ValueWhere() + "more values than the " + std::to_string(fields_.size()) + " fields");
      }
      if (const char* why = Normalize(fields_[col], v)) Fail(ValueWhere() + why);
    } else if (v.type() == Variant::Type::Boolean) {
      Fail(ValueWhere() + "a Boolean is no value of any field type");
    }
    row_->push_back(std::move(v));
  }

  void FieldMember(const Variant& v) {
    state_ = State::FieldObj;
    switch (field_key_) {
      case kName: {
        if (v.type() != Variant::Type::String) Fail(FieldWhere() + "\"name\" must be a text");
        const std::string& name = v.AsString();
        if (name.empty()) Fail(FieldWhere() + "empty name");
        // The length is counted in bytes, not characters.
        if (name.size() > 128 || !IsValidUtf8(name)) Fail(FieldWhere() + "invalid name");
        field_.name = name;
        return;
      }
      case kType: {
        if (v.type() != Variant::Type::String) Fail(FieldWhere() + "\"type\" must be a text");
        auto t = FieldTypeFromName(v.AsString());
        if (!t) Fail(FieldWhere() + "unknown field type \"" + Excerpt(v.AsString()) + "\"");
        field_.type = *t;
        return;
      }
      default: {
        // The number must be written as an integer: 20 is accepted, but 20.0 arrives as a Double
        // and is refused, unlike in the rows, where Normalize converts it.
        if (v.type() != Variant::Type::Integer)
          Fail(FieldWhere() + "\"size\" must be a whole number");
        const int64_t size = v.AsInt64();
        // Zero passes here even for a string field, because "type" may follow "size". FinishField
        // judges the two together.
        if (size < 0 || size > limits_.max_string_size) {
          Fail(FieldWhere() + "size " + std::to_string(size) + " out of range (at most " +
               std::to_string(limits_.max_string_size) + ")");
        }
        field_.size = static_cast<int>(size);
        return;
      }
    }
  }

  void ChangeMember(const Variant& v) {
    state_ = State::ChangeObj;
    // A scalar for "row" or "old" is refused, null included. A change without an old row has to
    // leave the member out.
    if (change_key_ != kOp) Fail(ChangeWhere() + "\"" + ChangeKeyName() + "\" must be an array");
    if (v.type() != Variant::Type::String) Fail(ChangeWhere() + "\"op\" must be a text");
    const std::string& op = v.AsString();
    if (op == "insert") {
      change_.op = ChangeOp::Insert;
    } else if (op == "update") {
      change_.op = ChangeOp::Update;
    } else if (op == "delete") {
      change_.op = ChangeOp::Delete;
    } else {
      Fail(ChangeWhere() + "unknown operation \"" + Excerpt(op) + "\"");
    }
  }

  void FinishField() {
    // Members may come in any order, so rules that involve more than one of them wait until the
    // object closes.
    if (!(field_seen_ & kName)) Fail(FieldWhere() + "missing \"name\"");
    if (!(field_seen_ & kType)) Fail(FieldWhere() + "missing \"type\"");
    if (field_.type == FieldType::String) {
      if (!(field_seen_ & kSize)) Fail(FieldWhere() + "a string field needs a \"size\"");
      if (field_.size < 1) Fail(FieldWhere() + "a string field needs a size of at least 1");
    } else if (field_.size != 0) {
      Fail(FieldWhere() + "only string fields have a size");
    }
    // Names that differ only in case count as the same, so "Code" and "CODE" cannot both be
    // defined.
    for (const FieldDef& f : fields_) {
      if (SameTextIgnoringCase(f.name, field_.name)) {
        Fail(FieldWhere() + "duplicate field name \"" + field_.name + "\"");
      }
    }
    fields_.push_back(std::move(field_));
    state_ = State::Fields;
  }

  void FinishChange() {
    // This must precede the switch, which would otherwise judge the change by a default operation
    // that the packet never gave.
    if (!(change_seen_ & kOp)) Fail(ChangeWhere() + "missing \"op\"");
    // Presence is read from the mask and not from the rows themselves, since an empty array and an
    // absent member both leave an empty row.
    const bool has_row = change_seen_ & kRow;
    const bool has_old = change_seen_ & kOld;
    switch (change_.op) {
      case ChangeOp::Insert:
        if (!has_row || has_old) Fail(ChangeWhere() + "an insert carries \"row\" only");
        break;
      case ChangeOp::Update:
        if (!has_row || !has_old) Fail(ChangeWhere() + "an update carries \"old\" and \"row\"");
        break;
      case ChangeOp::Delete:
        if (has_row || !has_old) Fail(ChangeWhere() + "a delete carries \"old\" only");
        break;
    }
    changes_.push_back(std::move(change_));
    state_ = State::Changes;
  }

  void CheckRowLength(const Row& row, const std::string& where) const {
    if (row.size() != fields_.size()) {
      Fail(where + std::to_string(row.size()) + " values for " + std::to_string(fields_.size()) +
           " fields");
    }
  }

  // Values that came before the field definitions are checked once those are known.
  void NormalizeDeferred(Row& row, const std::string& where) const {
    // The length check comes first because the loop uses the column of the row as an index into
    // fields_.
    CheckRowLength(row, where);
    for (size_t c = 0; c < row.size(); ++c) {
      if (const char* why = Normalize(fields_[c], row[c])) {
        Fail(where + "field \"" + fields_[c].name + "\": " + why);
      }
    }
  }

  void FinishRoot() {
    if (!(root_seen_ & kFields)) Fail("missing \"fields\"");
    // The body member is required even when there is nothing in it: a data packet without rows
    // still carries an empty "rows" array.
    const int body = kind_ == PacketKind::Data ? kRows : kChanges;
    if (!(root_seen_ & body))
      Fail(kind_ == PacketKind::Data ? "missing \"rows\"" : "missing \"changes\"");
    // Each root member may occur once, so the body came either wholly before the definitions or
    // wholly after them. The pass therefore covers all rows or none, and no value is normalized
    // twice.
    if (body_before_fields_) {
      for (size_t r = 0; r < rows_.size(); ++r) NormalizeDeferred(rows_[r], RowWhere(r));
      for (size_t i = 0; i < changes_.size(); ++i) {
        // ChangeWhere counts finished changes and would name the one after the last, so the
        // position is built from the index here.
        const std::string where = "change " + std::to_string(i + 1) + ": ";
        // A delete has no new row and an insert has no old one. Those rows are empty and would
        // fail the length check, so they are skipped.
        if (changes_[i].op != ChangeOp::Delete)
          NormalizeDeferred(changes_[i].row, where + "\"row\": ");
        if (changes_[i].op != ChangeOp::Insert)
          NormalizeDeferred(changes_[i].old, where + "\"old\": ");
      }
    }
    state_ = State::Done;
  }

  void CheckDone() const {
    // The state becomes Done only in FinishRoot, so passing here means that the required members
    // were present and any deferred values were checked.
    if (state_ != State::Done) Fail("incomplete packet");
  }

  PacketKind kind_;
  PacketLimits limits_;
  State state_ = State::Start;
  int root_seen_ = 0, root_key_ = 0;
  int field_seen_ = 0, field_key_ = 0;
  int change_seen_ = 0, change_key_ = 0;
  // Set when the "fields" array closes. Until then fields_ may be incomplete and must not be used
  // to check rows.
  bool fields_known_ = false;
  bool body_before_fields_ = false;
  std::vector<FieldDef> fields_;
  // field_ and change_ are scratch entries for the object being read. They join their vectors only
  // after their Finish method has accepted them.
  FieldDef field_;
  std::vector<Row> rows_;
  std::vector<Change> changes_;
  Change change_;
  // The row that scalars are appended to, either the last of rows_ or a part of change_. It is
  // meaningful only in the states Row and ChangeRow.
  Row* row_ = nullptr;
};

// Replays a tree as parse events, so that tree readers share the text reader's rules.
// The builder refuses anything nested deeper than a packet allows long before the
// recursion could matter.
void Walk(const json& j, PacketBuilder& b) {
  switch (j.type()) {
    case json::value_t::null:
      b.null();
      return;
    case json::value_t::boolean:
      b.boolean(j.get<bool>());
      return;
    case json::value_t::number_integer:
      b.number_integer(j.get<json::number_integer_t>());
      return;
    case json::value_t::number_unsigned:
      b.number_unsigned(j.get<json::number_unsigned_t>());
      return;
    case json::value_t::number_float:
      b.number_float(j.get<double>(), std::string());
      return;
    case json::value_t::string: {
      // The builder moves the text out of its argument, and the tree is const, so it is given a
      // copy.
      std::string s = j.get_ref<const std::string&>();
      b.string(s);
      return;
    }
    case json::value_t::object: {
      b.start_object(j.size());
      // The default json type keeps members sorted by name. A data packet therefore replays
      // "fields" before "rows", while a change packet replays "changes" first and goes through the
      // deferred checks.
      for (const auto& [k, v] : j.items()) {
        std::string key = k;
        b.key(key);
        Walk(v, b);
      }
      b.end_object();
      return;
    }
    case json::value_t::array:
      b.start_array(j.size());
      for (const json& v : j) Walk(v, b);
      b.end_array();
      return;
    case json::value_t::binary: {
      // The builder refuses binary values without looking at them, so an empty one will do.
      json::binary_t bin;
      b.binary(bin);
      return;
    }
    case json::value_t::discarded:
      break;
  }
  throw EPacketError("Malformed packet: discarded value");
}

template <class Packet>
Packet ParseText(std::string_view text, PacketKind kind, const PacketLimits& limits) {
  PacketBuilder builder(kind, limits);
  // The returned bool can be ignored, since parse_error throws as the other faults do. The parser
  // is strict by default, so text left over after the packet is a fault as well.
  json::sax_parse(text.data(), text.data() + text.size(), &builder);
  // The two Take methods return different types, so the choice has to be made at compile time for
  // each instantiation to compile.
  if constexpr (std::is_same_v<Packet, DataPacket>) {
    return builder.TakeData();
  } else {
    return builder.TakeChanges();
  }
}

// This counts open containers, and both the tree reader and MemberValueReader use it. 64 arrays
// inside one another are accepted and a 65th is refused; a scalar inside the 64th is still fine.
constexpr int kMaxVariantDepth = 64;

[[noreturn]] void Refuse(const ValueReading& reading, ValueFault fault) {
  // The caller's handler goes first and may throw an exception of its own. If it returns, one of
  // the throws below follows, so this function does not return in either case.
  if (reading.refuse) reading.refuse(fault);
  switch (fault) {
    case ValueFault::TooDeep:
      throw EPacketError("Malformed value: nested too deeply");
    case ValueFault::PlainObject:
      throw EPacketError("Malformed value: an object that is neither a data nor a change packet");
    case ValueFault::Unsupported:
      break;
  }
  throw EPacketError("Malformed value: unsupported JSON value");
}

Variant FromJsonAt(const json& j, const PacketLimits& limits, const ValueReading& reading,
                   int depth) {
  // An empty result means that the value is no scalar. After the next line only arrays and objects
  // are left, and the depth is tested before either is entered.
  if (std::optional<Variant> scalar = ScalarFromJson(j)) return std::move(*scalar);
  if (!j.is_array() && !j.is_object()) Refuse(reading, ValueFault::Unsupported);
  if (depth >= kMaxVariantDepth) Refuse(reading, ValueFault::TooDeep);
  std::vector<Variant> items;
  items.reserve(j.size());
  if (j.is_array()) {
    for (const json& e : j) items.push_back(FromJsonAt(e, limits, reading, depth + 1));
    return Variant(std::move(items));
  }
  // The member names alone decide that an object is a packet. From then on the packet rules apply
  // in full: an object with "fields", "rows" and an extra "note" is an error and does not fall
  // back to a plain object.
  if (j.contains("fields") && j.contains("rows")) return Variant(DataPacketFromJson(j, limits));
  if (j.contains("fields") && j.contains("changes"))
    return Variant(ChangePacketFromJson(j, limits));
  if (!reading.objects_as_members) Refuse(reading, ValueFault::PlainObject);
  // An object becomes a list of name and value pairs in the order of the tree: {"b":2,"a":1} gives
  // [["a",1],["b",2]]. An empty object gives an empty list, just like an empty array. The pair
  // lists add nothing to the depth.
  for (const auto& [name, value] : j.items()) {
    items.push_back(Variant(std::vector<Variant>{Variant(std::string(name)),
                                                 FromJsonAt(value, limits, reading, depth + 1)}));
  }
  return Variant(std::move(items));
}

}  // namespace

// ---------------------------------------------------------------------------

class MemberValueReader::Impl {
 public:
  // Callers try InPacket first. If a packet is still on top of the stack here, its builder has
  // refused the value, so the whole reading fails.
  bool Scalar(Variant v) {
    if (failed_) return false;
    if (!stack_.empty() && stack_.back().kind == Frame::kPacket) return Fail();
    return Place(std::move(v));
  }

  // Forwards an event to the packet being read, when one is; false when there is none.
  template <class Event>
  bool InPacket(Event&& event, int nesting_change) {
    // False can mean that no packet is open or that the builder threw. Callers tell the two apart
    // by looking at the top frame, or by having checked it beforehand.
    if (stack_.empty() || stack_.back().kind != Frame::kPacket) return false;
    Frame& f = stack_.back();
    try {
      event(*f.packet);
    } catch (const std::exception&) {
      // The tree reader decides what this packet's fault is, in its own order.
      return false;
    }
    // The count changes only after the builder has accepted the event, so it always matches the
    // containers open in the builder.
    f.nesting += nesting_change;
    return true;
  }

  bool StartContainer(bool object) {
    if (failed_ || done_) return Fail();
    if (!stack_.empty() && stack_.back().kind == Frame::kPacket) {
      // The builder does not use the size argument, so 0 serves for both kinds of container.
      return InPacket([object](PacketBuilder& b) { object ? b.start_object(0) : b.start_array(0); },
                      1) ||
             Fail();
    }
    // Inside an object a container can only be the value of a key that has just been read.
    if (!stack_.empty() && stack_.back().kind == Frame::kObject && !stack_.back().keyed) {
      return Fail();
    }
    // The tree reader refuses a container at this depth before asking what it is.
    if (stack_.size() >= static_cast<size_t>(kMaxVariantDepth)) return Fail();
    stack_.emplace_back().kind = object ? Frame::kObject : Frame::kArray;
    return true;
  }

  bool Key(std::string& k) {
    if (failed_ || stack_.empty()) return Fail();
    Frame& f = stack_.back();
    if (f.kind == Frame::kPacket) {
      return InPacket([&k](PacketBuilder& b) { b.key(k); }, 0) || Fail();
    }
    if (f.kind != Frame::kObject || f.keyed) return Fail();
    // The object was opened as a plain one, before its first key could show what it is. The frame
    // is now turned into a packet and the builder is given the opening it missed, followed by the
    // key. nesting starts at 1 for that object, which is why this call passes a change of 0.
    if (f.members.empty() && k == "fields") {
      // A packet whose definitions come first, as every writer of ours puts them.
      f.kind = Frame::kPacket;
      f.packet = std::make_unique<PacketBuilder>(PacketKind::Data, PacketLimits{});
      f.nesting = 1;
      return InPacket(
                 [&k](PacketBuilder& b) {
                   b.start_object(0);
                   b.key(k);
                 },
                 0) ||
             Fail();
    }
    // Members that make the tree reader look for a packet.
    if (k == "fields" || k == "rows" || k == "changes") return Fail();
    f.key = std::move(k);
    f.keyed = true;
    return true;
  }

  bool EndContainer(bool object) {
    if (failed_ || stack_.empty()) return Fail();
    Frame& f = stack_.back();
    if (f.kind == Frame::kPacket) {
      if (!InPacket([object](PacketBuilder& b) { object ? b.end_object() : b.end_array(); }, -1)) {
        return Fail();
      }
      // The packet ends when its own object closes. For {"fields":[],"rows":[[1]]} the count runs
      // 1, 2, 1, 2, 3, 2, 1, 0, and only the last step goes on to take the packet.
      if (f.nesting > 0) return true;
      DataPacket packet;
      try {
        packet = f.packet->TakeData();
      } catch (const std::exception&) {
        return Fail();
      }
      // The packet has already been moved into a local, since popping destroys the frame and its
      // builder. The pop must come before Place, which puts the value into whatever frame is then
      // on top.
      stack_.pop_back();
      return Place(Variant(std::move(packet)));
    }
    // The closing event must match the kind of the open container, and an object may not close
    // while a key still waits for its value.
    if ((f.kind == Frame::kObject) != object || f.keyed) return Fail();
    std::vector<Variant> items;
    if (object) {
      // The tree holds members ordered by name, each name once.
      std::sort(f.members.begin(), f.members.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      // Sorting has brought equal names together, so comparing neighbours finds each duplicate.
      // Since duplicates fail, their order after an unstable sort does not matter.
      for (size_t i = 1; i < f.members.size(); ++i) {
        if (f.members[i].first == f.members[i - 1].first) return Fail();
      }
      items.reserve(f.members.size());
      for (size_t i = 0; i < f.members.size(); ++i) {
        items.push_back(Variant(std::vector<Variant>{Variant(std::move(f.members[i].first)),
                                                     std::move(f.members[i].second)}));
      }
    } else {
      items = std::move(f.items);
    }
    stack_.pop_back();
    return Place(Variant(std::move(items)));
  }

  bool Complete() const { return done_ && !failed_; }

  std::optional<Variant> Take() {
    if (!Complete()) return std::nullopt;
    // Clearing done_ lets the reader take another value and makes a second Take return nothing.
    // failed_ is left alone: after a failure the reader never completes again.
    done_ = false;
    return std::move(result_);
  }

  // Returns false so that a caller can record the failure and leave in one statement.
  bool Fail() {
    failed_ = true;
    return false;
  }

  bool failed() const { return failed_; }

 private:
  // One open container. kind tells which of the members below are in use, and it changes from
  // kObject to kPacket when the first key is "fields".
  struct Frame {
    enum Kind { kArray, kObject, kPacket } kind = kArray;
    std::vector<Variant> items;                            // array
    std::vector<std::pair<std::string, Variant>> members;  // object
    std::string key;                                       // object: the member under way
    bool keyed = false;                                    // object: a key awaits its value
    std::unique_ptr<PacketBuilder> packet;                 // packet
    int nesting = 0;                                       // packet: containers open in it
  };

  bool Place(Variant v) {
    // A finished value that has not been taken yet must not be overwritten, so a second top-level
    // value is a failure.
    if (done_) return Fail();
    if (stack_.empty()) {
      result_ = std::move(v);
      done_ = true;
      return true;
    }
    Frame& f = stack_.back();
    if (f.kind == Frame::kArray) {
      f.items.push_back(std::move(v));
      return true;
    }
    if (!f.keyed) return Fail();
    f.members.emplace_back(std::move(f.key), std::move(v));
    // A moved-from string has an unspecified content, so it is cleared to leave the frame in a
    // known state for the next key.
    f.key.clear();
    f.keyed = false;
    return true;
  }

  std::vector<Frame> stack_;
  Variant result_;
  bool done_ = false;
  bool failed_ = false;
};

MemberValueReader::MemberValueReader() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because destroying the unique_ptr requires it.
MemberValueReader::~MemberValueReader() = default;

bool MemberValueReader::Null() {
  // The same pattern serves the other scalars: an open packet gets the event first, and otherwise
  // the value goes to the current container. If the builder refused it, Scalar finds the packet
  // still on top and records the failure.
  return impl_->InPacket([](PacketBuilder& b) { b.null(); }, 0) || impl_->Scalar(Variant());
}
bool MemberValueReader::Boolean(bool v) {
  return impl_->InPacket([v](PacketBuilder& b) { b.boolean(v); }, 0) || impl_->Scalar(Variant(v));
}
bool MemberValueReader::Integer(int64_t i) {
  return impl_->InPacket([i](PacketBuilder& b) { b.number_integer(i); }, 0) ||
         impl_->Scalar(Variant(i));
}
bool MemberValueReader::Unsigned(uint64_t u) {
  if (impl_->InPacket([u](PacketBuilder& b) { b.number_unsigned(u); }, 0)) return true;
  // As ScalarFromJson reads it: beyond the 64-bit range as a double.
  if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return impl_->Scalar(Variant(static_cast<double>(u)));
  }
  return impl_->Scalar(Variant(static_cast<int64_t>(u)));
}
bool MemberValueReader::Float(double d) {
  return impl_->InPacket([d](PacketBuilder& b) { b.number_float(d, std::string()); }, 0) ||
         impl_->Scalar(Variant(d));
}
bool MemberValueReader::String(std::string& s) {
  // The builder may have emptied s before it refused the value. That does not matter, because
  // Scalar then fails without storing it.
  if (impl_->InPacket([&s](PacketBuilder& b) { b.string(s); }, 0)) return true;
  return impl_->Scalar(Variant(std::move(s)));
}
bool MemberValueReader::StartObject() { return impl_->StartContainer(true); }
bool MemberValueReader::Key(std::string& k) { return impl_->Key(k); }
bool MemberValueReader::EndObject() { return impl_->EndContainer(true); }
bool MemberValueReader::StartArray() { return impl_->StartContainer(false); }
bool MemberValueReader::EndArray() { return impl_->EndContainer(false); }
bool MemberValueReader::Complete() const { return impl_->Complete(); }
std::optional<Variant> MemberValueReader::Take() { return impl_->Take(); }

DataPacket DecodeDataPacket(std::string_view text, const PacketLimits& limits) {
  return ParseText<DataPacket>(text, PacketKind::Data, limits);
}
ChangePacket DecodeChangePacket(std::string_view text, const PacketLimits& limits) {
  return ParseText<ChangePacket>(text, PacketKind::Changes, limits);
}
DataPacket DataPacketFromJson(const nlohmann::json& j, const PacketLimits& limits) {
  PacketBuilder builder(PacketKind::Data, limits);
  // A tree of another kind is turned away with one plain message, before any event reaches the
  // builder.
  if (!j.is_object()) throw EPacketError("Malformed data packet: expected an object");
  Walk(j, builder);
  return builder.TakeData();
}
ChangePacket ChangePacketFromJson(const nlohmann::json& j, const PacketLimits& limits) {
  PacketBuilder builder(PacketKind::Changes, limits);
  if (!j.is_object()) throw EPacketError("Malformed change packet: expected an object");
  Walk(j, builder);
  return builder.TakeChanges();
}
std::optional<Variant> ScalarFromJson(const nlohmann::json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return Variant();
    case json::value_t::boolean:
      return Variant(j.get<bool>());
    case json::value_t::number_integer:
      return Variant(j.get<int64_t>());
    // The parser stores whole numbers without a minus sign as unsigned, so most ordinary integers
    // come this way. 9223372036854775807 stays an integer, while 9223372036854775808 becomes a
    // double and may lose precision when it is larger still.
    case json::value_t::number_unsigned: {
      const auto u = j.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return Variant(static_cast<double>(u));
      }
      return Variant(static_cast<int64_t>(u));
    }
    case json::value_t::number_float:
      return Variant(j.get<double>());
    case json::value_t::string: {
      const auto& s = j.get_ref<const std::string&>();
      // A tree need not come from the parser, which checks its input; one built in memory can hold
      // any bytes in its strings.
      if (!IsValidUtf8(s)) throw EPacketError("Malformed value: text is not valid UTF-8");
      return Variant(s);
    }
    default:
      // Arrays, objects, binary and discarded values all give an empty result; FromJsonAt sorts
      // them out.
      return std::nullopt;
  }
}

Variant VariantFromJson(const nlohmann::json& json_value, const PacketLimits& limits,
                        const ValueReading& reading) {
  // Depth starts at 0 for the outermost value and grows by one for each container entered, outside
  // of packets.
  return FromJsonAt(json_value, limits, reading, 0);
}

}  // namespace platform
