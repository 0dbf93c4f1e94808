// Fields: typed views of one column of a dataset's active row.
//
// A persistent field is created in code, owned by its owner (usually the form), given
// its definition (FieldName, Size, DisplayLabel, Visible, ...) and attached to an
// inactive dataset with SetDataSet or TDataSet::AddField. When the dataset opens, the
// field binds to the packet column of the same name (case-insensitive). A dataset
// without persistent fields creates its own fields from the packet at open and frees
// them at close.
//
// Values. Reading gives the value of the dataset's active row: the edit buffer while
// editing or inserting, otherwise the current row; while a TDataSet::DisplayRow guard
// is alive, the displayed row instead. Null when the dataset is closed or has no
// current row. Null reads as 0, 0.0, an empty text or TDateTime(0). Writing is
// allowed only while the dataset edits or inserts and the field is not ReadOnly;
// otherwise EDatabaseError. Writing an empty text stores null. A value that cannot be
// converted to the field's type throws EConvertError and leaves the buffer unchanged.
//
// Events:
//   OnGetText(field, text, display) — fires on every DisplayText (display = true) and
//     Text (display = false) read when bound; `text` starts empty and the handler's
//     text is the result. Unbound, the field's own text is used.
//   OnChange(field) — fires after a value was written into the edit buffer, by
//     program or by a control, after the data links heard of it.
//   OnCalcValue(field, value) — a calculated field's value: fires on every read of an
//     open dataset with a row to read, `value` starting null; the handler computes it
//     from the row's other fields, which read the same row (a displayed row included).
//
// Calculated fields. A persistent field made Calculated binds to no packet column: the
// packet need not hold one, the value is OnCalcValue's (null without a handler), it is
// never stored in the rows, the change log or Data, and writing it throws
// EDatabaseError as for a read-only field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/packet.h"
#include "platform/core/variant.h"

namespace platform {

class TDataSet;

// Formats a stored text through an edit mask for display. The windowing layer owns the
// mask notation and installs its formatter at start; until one is installed, display
// text ignores edit masks.
using EditMaskFormatter = std::string (*)(std::string_view mask, std::string_view value);
void SetEditMaskFormatter(EditMaskFormatter formatter);
EditMaskFormatter GetEditMaskFormatter();

class TField : public TComponent {
 public:
  ~TField() override;

  // --- definition (change only while the dataset is inactive, except the display
  // properties DisplayLabel, Visible, ReadOnly, EditMask, DisplayWidth) ---

  const std::string& FieldName() const { return field_name_; }
  // Throws EDatabaseError while the dataset is open.
  void SetFieldName(std::string name);

  FieldType DataType() const { return data_type_; }

  // Maximum length in characters for string fields (default 20); 0 for the others.
  int Size() const { return size_; }
  // Throws EDatabaseError when the dataset is open, or for a string size below 1.
  void SetSize(int size);

  // The title shown for the field; FieldName until one is set.
  const std::string& DisplayLabel() const;
  void SetDisplayLabel(std::string label) { display_label_ = std::move(label); }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

  // A read-only field refuses writes with EDatabaseError; controls do not edit it.
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);

  // See "Calculated fields" above. Throws EDatabaseError while the dataset is open.
  bool Calculated() const { return calculated_; }
  void SetCalculated(bool calculated);

  // Input mask for controls editing the field; for a string field the display text
  // is also formatted through it (see SetEditMaskFormatter).
  const std::string& EditMask() const { return edit_mask_; }
  void SetEditMask(std::string mask);

  // Width in characters a control gives the field: Size for strings, 10 otherwise.
  int DisplayWidth() const;

  // The dataset the field belongs to, or null. SetDataSet moves the field from its
  // current dataset to `dataset` (null detaches). Throws EDatabaseError when either
  // dataset is open or `dataset` already has a field of that name.
  TDataSet* DataSet() const { return dataset_; }
  void SetDataSet(TDataSet* dataset);

  // Position in the dataset's field list, or -1.
  int Index() const;

  // --- value of the active row ---

  // Whether the active row holds no value in this field (also on a closed dataset).
  bool IsNull() const;
  // The stored value: null, or the kind of the field type (String, Double, Integer,
  // DateTime).
  Variant Value() const;
  // Converts `value` as the typed setters do (text through SetAsString, numbers and
  // date-times to the field's type); null clears.
  void SetValue(const Variant& value);
  // Stores null. Like every setter, throws EDatabaseError unless the dataset edits or
  // inserts (or for a read-only field).
  void Clear();

  // The value as text ("" for null) and its reading back under the field's type.
  virtual std::string AsString() const = 0;
  virtual void SetAsString(std::string_view text) = 0;
  // Whole-number reading: a float rounds half to even. Throws EConvertError when the
  // value does not fit in 32 bits or cannot be read as a number.
  virtual int AsInteger() const = 0;
  virtual void SetAsInteger(int64_t value) = 0;
  virtual double AsFloat() const = 0;
  virtual void SetAsFloat(double value) = 0;
  virtual TDateTime AsDateTime() const = 0;
  virtual void SetAsDateTime(TDateTime value) = 0;

  // The text a display shows (OnGetText with display = true, else DisplayString()).
  std::string DisplayText() const;
  // The text an editor starts from (OnGetText with display = false, else AsString()).
  std::string Text() const;

  // Asks the controls showing this field to take the focus (through the data links
  // of the dataset's data sources). Does nothing when no control shows it.
  void FocusControl();

  Event<TField&, std::string& /*text*/, bool /*display*/> OnGetText;
  Event<TField&> OnChange;
  Event<TField&, Variant& /*value*/> OnCalcValue;

 protected:
  TField(TComponent* owner, FieldType type, int size);

  // The field's own display text when OnGetText is not bound.
  virtual std::string DisplayString() const { return AsString(); }

  // Stores an already converted value (null, or the field type's kind) into the
  // dataset's edit buffer. Checks state and ReadOnly first.
  void Store(Variant value);
  // Raw stored value of the active row, or null.
  const Variant& Raw() const;

 private:
  friend class TDataSet;

  std::string field_name_;
  FieldType data_type_;
  int size_;
  std::string display_label_;
  bool visible_ = true;
  bool read_only_ = false;
  bool calculated_ = false;
  mutable Variant calculated_value_;  // the last OnCalcValue result, which Raw refers to
  std::string edit_mask_;
  TDataSet* dataset_ = nullptr;
  int column_ = -1;  // column of the dataset's rows while it is open
};

// Text of at most Size characters.
class TStringField : public TField {
 public:
  explicit TStringField(TComponent* owner);

  std::string AsString() const override;
  // Throws EDatabaseError when the text is longer than Size characters or not valid
  // UTF-8 (nothing is cut off silently).
  void SetAsString(std::string_view text) override;
  // Reads the text as a whole number ("03" → 3); empty or null reads 0.
  int AsInteger() const override;
  void SetAsInteger(int64_t value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;

 protected:
  // The text formatted through EditMask when a formatter is installed.
  std::string DisplayString() const override;
};

// Double-precision number. Non-finite values are refused (EConvertError).
class TFloatField : public TField {
 public:
  explicit TFloatField(TComponent* owner);

  // FloatToStr under the default format settings; empty for null.
  std::string AsString() const override;
  // StrToFloat under the default format settings.
  void SetAsString(std::string_view text) override;
  int AsInteger() const override;
  void SetAsInteger(int64_t value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
};

// 64-bit integer.
class TIntegerField : public TField {
 public:
  explicit TIntegerField(TComponent* owner);

  std::string AsString() const override;
  void SetAsString(std::string_view text) override;
  int AsInteger() const override;
  void SetAsInteger(int64_t value) override;
  double AsFloat() const override;
  // Rounds half to even.
  void SetAsFloat(double value) override;
  // Throws EConvertError: an integer is no date.
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
};

// Date and time of day (TDateTime).
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* owner);

  // DateTimeToStr under the default format settings (no time at midnight).
  std::string AsString() const override;
  // StrToDateTime under the default format settings ("01/03/2008" → 1 March 2008
  // with "dd/mm/yyyy").
  void SetAsString(std::string_view text) override;
  // Throws EConvertError: a date-time is no whole number.
  int AsInteger() const override;
  void SetAsInteger(int64_t value) override;
  // Days since 30 December 1899.
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
};

}  // namespace platform
