/*
 * Turns the raw Variant in a dataset's row into text, numbers and dates, and turns typed input
 * back into a Variant of the field's own type. Reads go through Raw, which takes the value from
 * the dataset's active row or computes it by event. Writes go through a typed setter that checks
 * and converts, then through Store, which puts the value in the edit buffer and tells the dataset.
 * A field does not own its dataset; the two hold plain pointers to each other, so attaching,
 * detaching and destroying must keep both sides in step.
 */
#include "platform/data/field.h"

#include <cmath>
#include <limits>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/data/dataset.h"
#include "platform/data/link_events.h"

namespace platform {
namespace {

// One hook shared by all string fields. While it is null, edit masks have no effect on display
// text.
EditMaskFormatter g_mask_formatter = nullptr;

// Narrows without wrapping: 3000000000 throws EConvertError naming the field instead of coming
// back as a negative number.
int ToInt32(int64_t v, const std::string& field) {
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw EConvertError("Value of field '" + field + "' does not fit in an integer");
  }
  return static_cast<int>(v);
}

// The upper bound is exclusive, so 2958465.75 passes and 2958466.0 throws. The test is written as
// a negated range because NaN fails both comparisons and is then rejected too.
TDateTime CheckedDate(double days, const std::string& field) {
  if (!(days >= -693593.0 && days < 2958466.0)) {
    throw EConvertError("Value of field '" + field + "' is not a valid date-time");
  }
  return TDateTime(days);
}

// Text of spaces and tabs only clears a number or date field.
bool IsBlank(std::string_view text) {
  // Empty text counts as blank as well, since nothing is found in it.
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

void SetEditMaskFormatter(EditMaskFormatter formatter) { g_mask_formatter = formatter; }
EditMaskFormatter GetEditMaskFormatter() { return g_mask_formatter; }

// --- TField ---

TField::TField(TComponent* owner, FieldType type, int size)
    : TComponent(owner), data_type_(type), size_(size) {}

// The dataset's field list holds a plain pointer to this field, which would dangle if it were not
// removed here.
TField::~TField() {
  if (dataset_) dataset_->RemoveField(this);
}

void TField::SetFieldName(std::string name) {
  // Persistent fields are matched to packet columns when the dataset is loaded, so the name must
  // not change while it is open.
  if (dataset_ && dataset_->Active()) {
    throw EDatabaseError("Cannot rename field '" + field_name_ + "' of an open dataset");
  }
  field_name_ = std::move(name);
}

void TField::SetSize(int size) {
  if (dataset_ && dataset_->Active()) {
    throw EDatabaseError("Cannot resize field '" + field_name_ + "' of an open dataset");
  }
  if (data_type_ == FieldType::String && size < 1) {
    throw EDatabaseError("Field '" + field_name_ + "': size must be at least 1");
  }
  // Sizes of other types are ignored silently, but only after the open-dataset check, which throws
  // for every type.
  if (data_type_ != FieldType::String) return;
  size_ = size;
}

const std::string& TField::DisplayLabel() const {
  return display_label_.empty() ? field_name_ : display_label_;
}

// Allowed on an open dataset, because Store tests the flag at each write. Clear is refused as
// well.
void TField::SetReadOnly(bool read_only) { read_only_ = read_only; }

void TField::SetEditMask(std::string mask) { edit_mask_ = std::move(mask); }

int TField::DisplayWidth() const { return data_type_ == FieldType::String ? size_ : 10; }

// Both the old and the new dataset must be closed. All checks come before the first change, so a
// refused call leaves the field attached where it was.
void TField::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  if ((dataset_ && dataset_->Active()) || (dataset && dataset->Active())) {
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  }
  if (dataset && !field_name_.empty() && dataset->FindField(field_name_)) {
    throw EDatabaseError("Duplicate field name '" + field_name_ + "'");
  }
  if (dataset_) dataset_->RemoveField(this);
  dataset_ = dataset;
  // A column number from the old dataset means nothing in the new one. Until a column is bound,
  // Raw answers null and Store refuses writes.
  column_ = -1;
  if (dataset_) dataset_->fields_.push_back(this);
}

int TField::Index() const {
  if (!dataset_) return -1;
  for (int i = 0; i < dataset_->FieldCount(); ++i) {
    if (dataset_->Field(i) == this) return i;
  }
  return -1;
}

void TField::SetCalculated(bool calculated) {
  if (dataset_ && dataset_->Active()) {
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  }
  calculated_ = calculated;
}

// Returns a reference, not a copy. For a calculated field it points at one member that the next
// read resets and recomputes, so copy the value if it must survive another read.
const Variant& TField::Raw() const {
  static const Variant kNull;
  if (calculated_) {
    calculated_value_ = Variant();
    // With no current row there is nothing to calculate from, so the handler is not called and the
    // value stays null.
    if (dataset_ && !dataset_->IsEmpty()) {
      OnCalcValue(const_cast<TField&>(*this), calculated_value_);
    }
    return calculated_value_;
  }
  if (!dataset_ || column_ < 0) return kNull;
  return dataset_->ActiveValue(column_);
}

bool TField::IsNull() const { return Raw().IsNull(); }

Variant TField::Value() const { return Raw(); }

// Every setter ends here, so the write rules are kept in one place. The value goes into the buffer
// before FieldWritten, so whoever reacts to the write reads the new value.
void TField::Store(Variant value) {
  if (calculated_) throw EDatabaseError("Field '" + field_name_ + "' cannot be modified");
  if (!dataset_ || column_ < 0 || (dataset_->State() != dsEdit && dataset_->State() != dsInsert)) {
    throw EDatabaseError((dataset_ ? dataset_->Who() : std::string()) +
                         "Dataset not in edit or insert mode");
  }
  if (read_only_) throw EDatabaseError("Field '" + field_name_ + "' cannot be modified");
  dataset_->BufferValue(column_) = std::move(value);
  dataset_->FieldWritten(*this);
}

// Dispatches on the Variant's type, and the field's own setter then decides whether it fits. A
// Boolean true arrives as the integer 1: a string field stores "1", while a date-time field
// throws.
void TField::SetValue(const Variant& value) {
  switch (value.type()) {
    case Variant::Type::Null:
      Clear();
      return;
    case Variant::Type::String:
      SetAsString(value.AsString());
      return;
    case Variant::Type::Integer:
      SetAsInteger(value.AsInt64());
      return;
    case Variant::Type::Double:
      SetAsFloat(value.AsDouble());
      return;
    case Variant::Type::DateTime:
      SetAsDateTime(value.AsDateTime());
      return;
    case Variant::Type::Boolean:
      SetAsInteger(value.AsBool() ? 1 : 0);
      return;
    default:
      throw EConvertError("Field '" + field_name_ + "' cannot hold " + value.DebugText());
  }
}

void TField::Clear() { Store(Variant()); }

std::string TField::DisplayText() const {
  if (OnGetText) {
    std::string text;
    // The last argument tells the handler whether the text is for display (true) or for Text
    // (false). A handler that assigns nothing yields empty text.
    OnGetText(const_cast<TField&>(*this), text, true);
    return text;
  }
  return DisplayString();
}

std::string TField::Text() const {
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField&>(*this), text, false);
    return text;
  }
  return AsString();
}

void TField::FocusControl() {
  if (dataset_) dataset_->NotifySources(kLinkFocusControl, this);
}

// --- TStringField ---

TStringField::TStringField(TComponent* owner) : TField(owner, FieldType::String, 20) {}

std::string TStringField::AsString() const {
  const Variant& v = Raw();
  return v.IsNull() ? std::string() : v.AsString();
}

// Empty text is stored as null, so a string field never holds an empty string written this way.
void TStringField::SetAsString(std::string_view text) {
  if (text.empty()) {
    Clear();
    return;
  }
  const auto chars = CheckedUtf8Length(text);
  if (!chars) throw EDatabaseError("Field '" + FieldName() + "': text is not valid UTF-8");
  // The limit counts characters, not bytes: "ação" takes 6 bytes in UTF-8 but fits a field of size
  // 4.
  if (*chars > static_cast<size_t>(Size())) {
    throw EDatabaseError("Field '" + FieldName() + "': value too long (" + std::to_string(*chars) +
                         " characters, at most " + std::to_string(Size()) + ")");
  }
  Store(Variant(std::string(text)));
}

int TStringField::AsInteger() const {
  const std::string text = AsString();
  if (text.empty()) return 0;
  return ToInt32(StrToInt64(text), FieldName());
}

// The digits are subject to the size limit: 12345 is refused by a field of size 4. The default
// size of 20 just holds the longest 64-bit value, -9223372036854775808.
void TStringField::SetAsInteger(int64_t value) { SetAsString(std::to_string(value)); }

double TStringField::AsFloat() const {
  const std::string text = AsString();
  return text.empty() ? 0.0 : StrToFloat(text);
}

void TStringField::SetAsFloat(double value) { SetAsString(FloatToStr(value)); }

TDateTime TStringField::AsDateTime() const {
  const std::string text = AsString();
  return text.empty() ? TDateTime(0.0) : StrToDateTime(text);
}

void TStringField::SetAsDateTime(TDateTime value) { SetAsString(DateTimeToStr(value)); }

std::string TStringField::DisplayString() const {
  std::string text = AsString();
  // A null reads as empty text and so displays as nothing, without the mask being applied.
  if (text.empty() || EditMask().empty() || !g_mask_formatter) return text;
  return g_mask_formatter(EditMask(), text);
}

// --- TFloatField ---

TFloatField::TFloatField(TComponent* owner) : TField(owner, FieldType::Float, 0) {}

std::string TFloatField::AsString() const {
  const Variant& v = Raw();
  return v.IsNull() ? std::string() : FloatToStr(v.AsDouble());
}

void TFloatField::SetAsString(std::string_view text) {
  if (IsBlank(text)) {
    Clear();
    return;
  }
  SetAsFloat(StrToFloat(text));
}

int TFloatField::AsInteger() const {
  const Variant& v = Raw();
  return v.IsNull() ? 0 : ToInt32(Round(v.AsDouble()), FieldName());
}

void TFloatField::SetAsInteger(int64_t value) { SetAsFloat(static_cast<double>(value)); }

// Null reads as 0.0, so callers that must tell it from a stored zero need IsNull.
double TFloatField::AsFloat() const {
  const Variant& v = Raw();
  return v.IsNull() ? 0.0 : v.AsDouble();
}

// Text, integer and date-time writes all pass through here, which keeps infinities and NaN out of
// the buffer.
void TFloatField::SetAsFloat(double value) {
  if (!std::isfinite(value)) {
    throw EConvertError("Field '" + FieldName() + "': not a finite number");
  }
  Store(Variant(value));
}

TDateTime TFloatField::AsDateTime() const { return TDateTime(AsFloat()); }

void TFloatField::SetAsDateTime(TDateTime value) { SetAsFloat(value.Value); }

// --- TIntegerField ---

TIntegerField::TIntegerField(TComponent* owner) : TField(owner, FieldType::Integer, 0) {}

std::string TIntegerField::AsString() const {
  const Variant& v = Raw();
  return v.IsNull() ? std::string() : std::to_string(v.AsInt64());
}

void TIntegerField::SetAsString(std::string_view text) {
  if (IsBlank(text)) {
    Clear();
    return;
  }
  SetAsInteger(StrToInt64(text));
}

int TIntegerField::AsInteger() const {
  const Variant& v = Raw();
  return v.IsNull() ? 0 : ToInt32(v.AsInt64(), FieldName());
}

// Stores the full 64 bits. With 3000000000, AsString and AsFloat work, and only AsInteger throws
// because it returns an int.
void TIntegerField::SetAsInteger(int64_t value) { Store(Variant(value)); }

double TIntegerField::AsFloat() const {
  const Variant& v = Raw();
  return v.IsNull() ? 0.0 : static_cast<double>(v.AsInt64());
}

void TIntegerField::SetAsFloat(double value) { SetAsInteger(Round(value)); }

TDateTime TIntegerField::AsDateTime() const {
  throw EConvertError("Field '" + FieldName() + "' cannot be read as a date-time");
}

void TIntegerField::SetAsDateTime(TDateTime) {
  throw EConvertError("Field '" + FieldName() + "' cannot hold a date-time");
}

// --- TDateTimeField ---

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner, FieldType::DateTime, 0) {}

std::string TDateTimeField::AsString() const {
  const Variant& v = Raw();
  return v.IsNull() ? std::string() : DateTimeToStr(v.AsDateTime());
}

void TDateTimeField::SetAsString(std::string_view text) {
  if (IsBlank(text)) {
    Clear();
    return;
  }
  SetAsDateTime(StrToDateTime(text));
}

int TDateTimeField::AsInteger() const {
  throw EConvertError("Field '" + FieldName() + "' cannot be read as an integer");
}

// Integers are refused, yet SetAsFloat accepts a day number, so 45000.5 can be written as a float.
void TDateTimeField::SetAsInteger(int64_t) {
  throw EConvertError("Field '" + FieldName() + "' cannot hold an integer");
}

double TDateTimeField::AsFloat() const {
  const Variant& v = Raw();
  return v.IsNull() ? 0.0 : v.AsDateTime().Value;
}

void TDateTimeField::SetAsFloat(double value) { SetAsDateTime(TDateTime(value)); }

TDateTime TDateTimeField::AsDateTime() const {
  const Variant& v = Raw();
  return v.IsNull() ? TDateTime(0.0) : v.AsDateTime();
}

// The range check sits here because text and float writes also end in this setter.
void TDateTimeField::SetAsDateTime(TDateTime value) {
  Store(Variant(CheckedDate(value.Value, FieldName())));
}

}  // namespace platform
