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

// The names of "A; B;C", without the blanks around each.
std::vector<std::string_view> SplitFieldNames(std::string_view field_names) {
  std::vector<std::string_view> names;
  size_t start = 0;
  // The bound is inclusive so that what follows the last ';' counts too: "A;" gives "A" and an
  // empty name, and an empty text gives one empty name.
  while (start <= field_names.size()) {
    size_t end = field_names.find(';', start);
    if (end == std::string_view::npos) end = field_names.size();
    std::string_view name = field_names.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    names.push_back(name);
    start = end + 1;
  }
  return names;
}

// One value per field; a single field's value may come alone or as an array of one.
std::vector<Variant> WantedValues(const Variant& values, size_t fields, const std::string& who) {
  const bool array = values.type() == Variant::Type::Array;
  if (fields == 1) {
    if (array && values.AsArray().size() == 1) return values.AsArray();
    return {values};
  }
  if (!array || values.AsArray().size() != fields) {
    throw EDatabaseError(who + "Locate needs one value per field");
  }
  return values.AsArray();
}

// A wanted value, read by its column's type.
struct Key {
  int column;
  FieldType type;
  bool null;
  // ReadKey fills only the one of text, number and millis that suits the type; a null key fills
  // none, and KeyMatches tests null before it looks at the type.
  std::string text;
  double number;
  int64_t millis;
};

std::string KeyText(const Variant& w) {
  switch (w.type()) {
    case Variant::Type::String:
      return w.AsString();
    case Variant::Type::Integer:
      return std::to_string(w.AsInt64());
    case Variant::Type::Double:
      return FloatToStr(w.AsDouble());
    case Variant::Type::DateTime:
      return DateTimeToStr(w.AsDateTime());
    default:
      throw EConvertError("Locate: value cannot be read as text");
  }
}

// `field_type` serves a null value; any other is read by `column_type`.
Key ReadKey(int column, FieldType field_type, FieldType column_type, const Variant& w, bool fold) {
  Key key{column, field_type, w.IsNull(), {}, 0, 0};
  if (key.null) return key;
  key.type = column_type;
  switch (column_type) {
    case FieldType::String:
      key.text = KeyText(w);
      // The wanted text is folded once for the whole scan; TextMatches folds each stored text
      // under the same flag, so both sides compare alike.
      if (fold) key.text = FoldCase(key.text);
      break;
    case FieldType::Float:
    case FieldType::Integer:
      // Whole numbers compare as doubles too, so the text "03" becomes 3.0 and finds a row holding
      // 3.
      key.number = w.type() == Variant::Type::String ? StrToFloat(w.AsString()) : w.AsDouble();
      break;
    case FieldType::DateTime:
      // A plain number counts as days: 0.5 becomes 43,200,000 ms.
      key.millis = Millis(w.type() == Variant::Type::String     ? StrToDateTime(w.AsString()).Value
                          : w.type() == Variant::Type::DateTime ? w.AsDateTime().Value
                                                                : w.AsDouble());
      break;
  }
  return key;
}

bool TextMatches(const std::string& text, const Variant& v, bool fold, bool partial) {
  static const std::string kEmpty;
  // A stored null reads as empty text, so a wanted empty text finds null rows too, whereas a
  // wanted null does not find rows holding an empty text.
  const std::string& stored = v.IsNull() ? kEmpty : v.AsString();
  std::string folded;
  std::string_view have = stored;
  // The view points into folded, which is therefore declared outside this branch to stay alive
  // until the comparison.
  if (fold) have = folded = FoldCase(stored);
  if (partial) {
    if (have.size() < text.size()) return false;
    // The cut is by bytes: for a wanted "ab", a stored "abc" is compared as "ab". An empty wanted
    // text matches whatever is stored, null included.
    have = have.substr(0, text.size());
  }
  return have == text;
}

bool KeyMatches(const Key& key, const Variant& v, bool fold, bool partial) {
  if (key.null) return v.IsNull();
  switch (key.type) {
    case FieldType::String:
      return TextMatches(key.text, v, fold, partial);
    case FieldType::Float:
    case FieldType::Integer:
      return !v.IsNull() && v.AsDouble() == key.number;
    case FieldType::DateTime:
      return !v.IsNull() && Millis(v.AsDateTime().Value) == key.millis;
  }
  return true;
}

bool RowMatches(const Row& row, const std::vector<Key>& keys, bool fold, bool partial) {
  for (const Key& key : keys) {
    if (!KeyMatches(key, row[static_cast<size_t>(key.column)], fold, partial)) return false;
  }
  return true;
}

}  // namespace

// Every name is resolved and every value converted before CheckBrowseMode and the scan, so an
// unreadable value throws before the current row moves. The scan starts at the first row, wherever
// the current one is, and the first match wins.
bool TDataSet::Locate(std::string_view field_names, const Variant& values, unsigned options) {
  CheckActive();
  CheckNotDisplaying();
  std::vector<TField*> fields;
  for (std::string_view name : SplitFieldNames(field_names)) fields.push_back(FieldByName(name));
  const std::vector<Variant> wanted = WantedValues(values, fields.size(), Who());
  const bool fold = options & loCaseInsensitive;
  std::vector<Key> keys;
  for (size_t k = 0; k < fields.size(); ++k) {
    const TField* f = fields[k];
    // A field without a packet column, such as a calculated one, has -1 here, which must not reach
    // the cast and the index into defs.
    if (f->column_ < 0) throw EDatabaseError(Who() + "Field '" + f->FieldName() + "' not bound");
    const FieldType column_type = store_->defs[static_cast<size_t>(f->column_)].type;
    keys.push_back(ReadKey(f->column_, f->DataType(), column_type, wanted[k], fold));
  }
  CheckBrowseMode();
  // The scan dereferences store_, so the dataset must still be open once CheckBrowseMode has
  // returned.
  if (!Active()) return false;
  const bool partial = options & loPartialKey;
  const Store& s = *store_;
  for (int pos = 0, n = s.Count(); pos < n; ++pos) {
    if (RowMatches(s.At(pos), keys, fold, partial)) {
      // Positions count from 0 and record numbers from 1: a match at pos 0 becomes record 1.
      SetRecNo(pos + 1);
      return true;
    }
  }
  return false;
}

}  // namespace platform
