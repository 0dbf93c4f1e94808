// Locate: the first row, in the current order and filter, whose fields hold the
// wanted values, each value read once by its column's type; text compared whole or
// as a prefix, with or without case.
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/text_case.h"
#include "platform/data/dataset.h"
#include "platform/data/dataset_store.h"

namespace platform {

namespace {

// Date-times compare to the millisecond, as they are shown and stored.
int64_t Millis(double days) { return std::llround(days * 86400000.0); }

}  // namespace

// Works in three stages: resolve the names, turn the wanted values into typed keys, then scan the
// rows. Names and values that cannot be used throw before CheckBrowseMode is reached, so a bad
// call does not disturb a pending edit. When no row matches, SetRecNo is not called.
bool TDataSet::Locate(std::string_view field_names, const Variant& values, unsigned options) {
  CheckActive();
  CheckNotDisplaying();
  std::vector<TField*> fields;
  size_t start = 0;
  // The <= lets the last name through and ends the loop after it: for "A;B", start takes 0 and 2,
  // then 4 exceeds the length 3. An empty name, as after a trailing semicolon, is looked up like
  // the others.
  while (start <= field_names.size()) {
    size_t end = field_names.find(';', start);
    if (end == std::string_view::npos) end = field_names.size();
    std::string_view name = field_names.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    fields.push_back(FieldByName(name));
    start = end + 1;
  }
  std::vector<Variant> wanted;
  if (fields.size() == 1) {
    // A single field takes either a bare value or an array of one; an array of another length is
    // kept whole as the wanted value.
    if (values.type() == Variant::Type::Array && values.AsArray().size() == 1) {
      wanted = values.AsArray();
    } else {
      wanted.push_back(values);
    }
  } else {
    if (values.type() != Variant::Type::Array || values.AsArray().size() != fields.size()) {
      throw EDatabaseError(Who() + "Locate needs one value per field");
    }
    wanted = values.AsArray();
  }

  // Each wanted value read by its field's type, once.
  struct Key {
    int column;
    FieldType type;
    bool null;
    std::string text;
    double number;
    int64_t millis;
  };
  std::vector<Key> keys;
  for (size_t k = 0; k < fields.size(); ++k) {
    TField* f = fields[k];
    if (f->column_ < 0) throw EDatabaseError(Who() + "Field '" + f->FieldName() + "' not bound");
    Key key{f->column_, f->DataType(), wanted[k].IsNull(), {}, 0, 0};
    const Variant& w = wanted[k];
    if (!key.null) {
      // The store's column type decides the conversion, since the scan below reads row values by
      // that type.
      const FieldType column_type = store_->defs[static_cast<size_t>(f->column_)].type;
      key.type = column_type;
      // A number sought in a text column is first written as text, so 3 finds "3" but not "03".
      switch (column_type) {
        case FieldType::String:
          switch (w.type()) {
            case Variant::Type::String:
              key.text = w.AsString();
              break;
            case Variant::Type::Integer:
              key.text = std::to_string(w.AsInt64());
              break;
            case Variant::Type::Double:
              key.text = FloatToStr(w.AsDouble());
              break;
            case Variant::Type::DateTime:
              key.text = DateTimeToStr(w.AsDateTime());
              break;
            default:
              throw EConvertError("Locate: value cannot be read as text");
          }
          break;
        case FieldType::Float:
        case FieldType::Integer:
          key.number = w.type() == Variant::Type::String ? StrToFloat(w.AsString()) : w.AsDouble();
          break;
        case FieldType::DateTime:
          // A value that is neither text nor a date-time is taken as a count of days: 1.5 becomes
          // 129600000 milliseconds.
          key.millis = Millis(w.type() == Variant::Type::String ? StrToDateTime(w.AsString()).Value
                              : w.type() == Variant::Type::DateTime ? w.AsDateTime().Value
                                                                    : w.AsDouble());
          break;
      }
    }
    keys.push_back(std::move(key));
  }

  const bool fold = options & loCaseInsensitive;
  if (fold) {
    // Keys are folded once here; the scan folds only the stored texts.
    for (Key& key : keys) key.text = FoldCase(key.text);
  }
  CheckBrowseMode();
  // Tested again after CheckBrowseMode, because the scan needs a store that is still open.
  if (!Active()) return false;
  const bool partial = options & loPartialKey;
  auto matches = [&](const Row& row) {
    for (const Key& key : keys) {
      const Variant& v = row[static_cast<size_t>(key.column)];
      // A wanted null matches only null, whereas a wanted empty text matches both null and empty
      // text.
      if (key.null) {
        if (!v.IsNull()) return false;
        continue;
      }
      switch (key.type) {
        case FieldType::String: {
          static const std::string kEmpty;
          const std::string& stored = v.IsNull() ? kEmpty : v.AsString();
          std::string folded;
          std::string_view have = stored;
          // The folded text goes into a named string because have is only a view and needs it
          // alive until the comparison.
          if (fold) have = folded = FoldCase(stored);
          // Partial matching affects text columns only: "Sil" finds "Silva". The length test
          // refuses stored texts shorter than the key, and an empty key matches every text.
          if (partial) {
            if (have.size() < key.text.size()) return false;
            have = have.substr(0, key.text.size());
          }
          if (have != key.text) return false;
          break;
        }
        case FieldType::Float:
        case FieldType::Integer:
          // Numbers must be exactly equal as doubles, with no tolerance.
          if (v.IsNull() || v.AsDouble() != key.number) return false;
          break;
        case FieldType::DateTime:
          if (v.IsNull() || Millis(v.AsDateTime().Value) != key.millis) return false;
          break;
      }
    }
    return true;
  };
  const Store& s = *store_;
  int found = -1;
  for (int pos = 0, n = s.Count(); pos < n; ++pos) {
    if (matches(s.At(pos))) {
      found = pos;
      break;
    }
  }
  if (found < 0) return false;
  // Scan positions count from 0 and record numbers from 1, so a match at position 4 becomes record
  // 5. Moving once, after the scan, means that rows passed over never become current.
  SetRecNo(found + 1);
  return true;
}

}  // namespace platform
