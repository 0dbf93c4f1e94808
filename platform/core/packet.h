// Data and change packets: a whole table (column definitions and rows) and a change
// log, carried by value inside a Variant. Their JSON form is written and read by
// platform/data/packet_codec.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/variant.h"

namespace platform {

enum class FieldType { String, Float, Integer, DateTime };

// The name of a field type as packets carry it and messages show it: "string", "float",
// "integer", "datetime".
std::string_view FieldTypeName(FieldType type) noexcept;

// The field type of that exact name, or nothing.
std::optional<FieldType> FieldTypeFromName(std::string_view name) noexcept;

// One column. `size` is the maximum length in characters for strings, 0 otherwise.
struct FieldDef {
  std::string name;
  FieldType type = FieldType::String;
  int size = 0;

  friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

// The index of the field named `name` in `fields`, the name matched without regard to
// the case of ASCII letters as datasets bind fields (a packet never holds two names
// that differ only in case: the decoder refuses them); nothing when there is none. The
// one way to find a packet's column by name.
std::optional<size_t> FindField(const std::vector<FieldDef>& fields,
                                std::string_view name) noexcept;

// One row: a value per field, in field order. A null Variant is a null value; a
// present value has the Variant kind of its field type (String → String, Float →
// Double, Integer → Integer, DateTime → DateTime).
using Row = std::vector<Variant>;

struct DataPacket {
  std::vector<FieldDef> fields;
  std::vector<Row> rows;

  friend bool operator==(const DataPacket&, const DataPacket&) = default;
};

// Widens each text field of `p` to the longest of its values, in characters, so that a
// text longer than its declared size (SQLite does not hold texts to their VARCHAR
// sizes) is answered whole rather than cut. Never narrows a field.
void WidenTextFields(DataPacket& p);

enum class ChangeOp { Insert, Update, Delete };

// One changed row: an insert carries `row`, a delete carries `old`, an update both.
struct Change {
  ChangeOp op = ChangeOp::Insert;
  Row old;
  Row row;

  friend bool operator==(const Change&, const Change&) = default;
};

// Receives the changes of a change packet, in the order they were made. Shared by the
// JSON writer, the service's SQL applier and the tests.
class DeltaVisitor {
 public:
  virtual ~DeltaVisitor() = default;
  virtual void OnInsert(const Row& row) = 0;
  virtual void OnUpdate(const Row& old, const Row& row) = 0;
  virtual void OnDelete(const Row& old) = 0;
};

struct ChangePacket {
  std::vector<FieldDef> fields;
  std::vector<Change> changes;

  // Calls the visitor once per change, in order. Exceptions from the visitor stop the
  // walk and propagate.
  void Accept(DeltaVisitor& visitor) const {
    for (const Change& c : changes) {
      switch (c.op) {
        case ChangeOp::Insert:
          visitor.OnInsert(c.row);
          break;
        case ChangeOp::Update:
          visitor.OnUpdate(c.old, c.row);
          break;
        case ChangeOp::Delete:
          visitor.OnDelete(c.old);
          break;
      }
    }
  }

  friend bool operator==(const ChangePacket&, const ChangePacket&) = default;
};

}  // namespace platform
