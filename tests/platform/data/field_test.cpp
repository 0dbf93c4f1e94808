/*
 * Checks how fields behave between a dataset and its rows: binding persistent fields by name,
 * making fields from the packet, calculated values, conversions, refused writes and display text.
 * Fields are defined and added while the dataset is closed; opening it matches them to columns and
 * freezes their definition. Reads then follow the current row or the edit buffer, and writes need
 * an edit in progress. Number and date texts depend on the format settings in force, which tests
 * install for a scope with ScopedFormat.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fixtures.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"

namespace platform {
namespace {

using namespace testing_data;

// A form-like owner holding a dataset and its persistent fields.
struct PlanForm {
  // Must stay the first member: the initializers below run in declaration order, and each passes
  // the owner or the dataset on.
  TComponent owner{nullptr};
  TClientDataSet* cds = new TClientDataSet(&owner);
  TStringField* arv = Add<TStringField>("CDARVPROCESS", "Código");
  TStringField* proc = Add<TStringField>("cdprocesso", "Código");  // names match case-insensitively
  TFloatField* perc = Add<TFloatField>("VRPERCTEMPOEST", "Estimado (%)");
  TDateTimeField* month = Add<TDateTimeField>("DTPLAMESEQUIPE", "");

  template <class F>
  F* Add(const char* name, const char* label) {
    auto* f = new F(&owner);
    f->SetFieldName(name);
    // An empty label is not set at all, which leaves the field to show its own name.
    if (*label) f->SetDisplayLabel(label);
    cds->AddField(f);
    return f;
  }
};

TEST(Field, PersistentFieldsBindByNameAndKeepTheirDefinition) {
  PlanForm form;
  // Narrower than any change made here needs; it is set before opening because a size cannot
  // change while the dataset is open.
  form.proc->SetSize(10);
  form.arv->SetVisible(false);
  form.arv->SetEditMask("99.99.99;0;_");
  form.arv->SetTag(1);
  form.cds->SetData(Variant(PlanPacket()));
  EXPECT_EQ(form.cds->FieldCount(), 4);  // only the persistent fields, though the packet has 7
  EXPECT_EQ(form.cds->FieldByName("CDPROCESSO"), form.proc);
  EXPECT_EQ(form.cds->FindField("NMPROCESSO"), nullptr);
  EXPECT_EQ(form.arv->Size(), 20);  // the string field's default size
  EXPECT_EQ(form.perc->Size(), 0);
  EXPECT_EQ(form.arv->DisplayLabel(), "Código");
  EXPECT_EQ(form.month->DisplayLabel(), "DTPLAMESEQUIPE");  // no label: the name
  EXPECT_FALSE(form.arv->Visible());
  EXPECT_TRUE(form.perc->Visible());
  EXPECT_EQ(form.arv->Tag(), 1);
  // Indexes count from zero in the order the fields were added: arv, proc, perc, month.
  EXPECT_EQ(form.perc->Index(), 2);
  EXPECT_EQ(form.proc->AsString(), "VAZIO");
  try {
    form.cds->FieldByName("NOPE");
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Field 'NOPE' not found"), std::string::npos);
  }
  // The packet's other columns stay in the data.
  EXPECT_EQ(form.cds->Data().AsDataPacket(), PlanPacket());
}

TEST(Field, OpeningFailsWhenAPersistentFieldFindsNoColumn) {
  PlanForm form;
  auto* extra = form.Add<TStringField>("HORAS", "");
  try {
    form.cds->SetData(Variant(PlanPacket()));
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("'HORAS'"), std::string::npos);
  }
  // A failed open must leave the dataset closed, since the rename that follows is accepted only in
  // that state.
  EXPECT_EQ(form.cds->State(), dsInactive);
  // Pointing the same field at a column the packet has is enough for the next open to succeed.
  extra->SetFieldName("NMPROCESSO");
  form.cds->SetData(Variant(PlanPacket()));
  EXPECT_EQ(extra->AsString(), "Tempo disponível para planejamento");

  TClientDataSet other(nullptr);
  TIntegerField wrong(nullptr);
  // NMPROCESSO holds text, so the name is found and the integer class is what fails.
  wrong.SetFieldName("NMPROCESSO");
  other.AddField(&wrong);
  EXPECT_THROW(other.SetData(Variant(PlanPacket())), EDatabaseError);  // type mismatch
  EXPECT_EQ(other.State(), dsInactive);
}

TEST(Field, ACalculatedFieldIsComputedOnEachReadAndNeverStored) {
  PlanForm form;
  auto* twice = form.Add<TFloatField>("DOBRO", "");
  twice->SetCalculated(true);
  // Reads perc through the dataset, so the result follows whichever row perc is reading: 40 gives
  // 80 on the first row, 30 gives 60 on the second.
  twice->OnCalcValue.Bind([&](TField&, Variant& value) {
    value = Variant(form.perc->AsFloat() * 2);  // the row being read
  });
  EXPECT_TRUE(twice->IsNull());              // closed
  form.cds->SetData(Variant(PlanPacket()));  // no DOBRO column, yet it opens
  EXPECT_DOUBLE_EQ(twice->AsFloat(), 80);
  form.cds->Next();
  EXPECT_DOUBLE_EQ(twice->AsFloat(), 60);
  {
    // Inside these braces reads come from row 3, counted from one, though the cursor is on row 2:
    // 20.4 doubled is 40.8.
    TDataSet::DisplayRow row(*form.cds, 3);
    EXPECT_DOUBLE_EQ(twice->AsFloat(), 40.8);
  }
  form.cds->Edit();
  form.perc->SetAsFloat(10);
  EXPECT_DOUBLE_EQ(twice->AsFloat(), 20);  // follows the edit buffer
  // Refused although the dataset is in edit state, because the value has nowhere to be stored.
  EXPECT_THROW(twice->SetAsFloat(1), EDatabaseError);
  form.cds->Post();
  EXPECT_EQ(form.cds->Data().AsDataPacket().fields.size(), PlanPacket().fields.size());
  EXPECT_THROW(twice->SetCalculated(false), EDatabaseError);  // open
  form.cds->EmptyDataSet();
  EXPECT_TRUE(twice->IsNull());  // no row to read

  // Without a handler it reads null; an empty dataset on the persistent fields leaves
  // it out of the definitions.
  TClientDataSet other(nullptr);
  TFloatField alone(nullptr);
  alone.SetFieldName("X");
  TFloatField calc(nullptr);
  calc.SetFieldName("Y");
  calc.SetCalculated(true);
  other.AddField(&alone);
  other.AddField(&calc);
  // With no packet loaded, the columns come from the persistent fields. X becomes one and the
  // calculated Y does not, so the data ends with a single definition.
  other.CreateDataSet();
  other.Append();
  alone.SetAsFloat(1);
  other.Post();
  EXPECT_TRUE(calc.IsNull());
  EXPECT_EQ(other.Data().AsDataPacket().fields.size(), 1u);
  other.Close();
}

TEST(Field, DatasetWithoutPersistentFieldsMakesThemFromThePacket) {
  TClientDataSet cds(nullptr);
  cds.SetData(Variant(PlanPacket()));
  ASSERT_EQ(cds.FieldCount(), 7);
  // Generated fields follow the packet's column order and take their size from it.
  EXPECT_EQ(cds.Field(3)->FieldName(), "NMPROCESSO");
  EXPECT_EQ(cds.Field(3)->Size(), 100);
  EXPECT_EQ(cds.Field(4)->DataType(), FieldType::Float);
  EXPECT_EQ(dynamic_cast<TDateTimeField*>(cds.Field(6)) != nullptr, true);
  cds.Close();
  // Fields made at opening go with the closing, so pointers to them must not be kept past Close.
  EXPECT_EQ(cds.FieldCount(), 0);
  EXPECT_THROW(cds.Field(0), EDatabaseError);
}

TEST(Field, FloatReadsAsWholeNumberHalfToEven) {
  const struct {
    double value;
    // Halves go to the even neighbour: 12.5 gives 12 but 13.5 gives 14. Other fractions go to the
    // nearest whole number, as 40.6 to 41.
    int expected;
  } cases[] = {{12.5, 12}, {13.5, 14}, {0.5, 0}, {-0.5, 0}, {40.6, 41}, {40.4, 40}, {9.5, 10}};
  TClientDataSet cds(nullptr);
  cds.SetData(Variant(DataPacket{{{"V", FieldType::Float, 0}}, {}}));
  TField* v = cds.FieldByName("V");
  for (const auto& c : cases) {
    cds.Append();
    v->SetAsFloat(c.value);
    EXPECT_EQ(v->AsInteger(), c.expected) << c.value;
    cds.Post();
    // The same read again after Post, now from the stored row instead of the edit buffer.
    EXPECT_EQ(v->AsInteger(), c.expected) << c.value;
  }
  cds.Append();
  v->SetAsFloat(1e12);
  // The largest 32-bit value is 2147483647; a larger one raises an error instead of wrapping.
  EXPECT_THROW(v->AsInteger(), EConvertError);  // does not fit 32 bits
}

TEST(Field, NullReadsZeroAndEmptyText) {
  ScopedFormat br(TFormatSettings::BrazilianPortuguese());
  DataPacket p{{{"S", FieldType::String, 4},
                {"F", FieldType::Float, 0},
                {"I", FieldType::Integer, 0},
                {"D", FieldType::DateTime, 0}},
               {{Variant(), Variant(), Variant(), Variant()}}};
  TClientDataSet cds(nullptr);
  cds.SetData(Variant(p));
  for (int i = 0; i < 4; ++i) {
    TField* f = cds.Field(i);
    SCOPED_TRACE(f->FieldName());
    EXPECT_TRUE(f->IsNull());
    EXPECT_EQ(f->AsString(), "");
    EXPECT_EQ(f->DisplayText(), "");
    // The whole-number read is checked on the text, float and integer fields only.
    if (f->DataType() != FieldType::DateTime) {
      EXPECT_EQ(f->AsInteger(), 0);
    }
    EXPECT_EQ(f->AsFloat(), 0.0);
  }
  EXPECT_EQ(cds.FieldByName("D")->AsDateTime(), TDateTime(0.0));
  // A closed dataset reads null too.
  cds.Close();
  // This field was never added to a dataset, and it reads as null in the same way.
  TStringField loose(nullptr);
  EXPECT_EQ(loose.AsString(), "");
  EXPECT_TRUE(loose.IsNull());
}

TEST(Field, TextConversionsFollowTheLocale) {
  // One write and read back: text goes in through SetAsString under fs, and shown is what AsString
  // gives after the post. The two differ where reading normalises, as " 42 " becoming 42 or a
  // midnight time being dropped.
  struct Case {
    const char* name;
    TFormatSettings fs;
    FieldType type;
    const char* text;   // written with SetAsString
    const char* shown;  // AsString afterwards
  };
  const Case cases[] = {
      {"br_float", TFormatSettings::BrazilianPortuguese(), FieldType::Float, "40,5", "40,5"},
      {"us_float", TFormatSettings::UsEnglish(), FieldType::Float, "40.5", "40.5"},
      {"br_date", TFormatSettings::BrazilianPortuguese(), FieldType::DateTime, "01/03/2008",
       "01/03/2008"},
      {"br_datetime", TFormatSettings::BrazilianPortuguese(), FieldType::DateTime,
       "15/03/2024 10:30:00", "15/03/2024 10:30:00"},
      {"us_date", TFormatSettings::UsEnglish(), FieldType::DateTime, "03/01/2008", "03/01/2008"},
      {"br_midnight", TFormatSettings::BrazilianPortuguese(), FieldType::DateTime,
       "15/03/2024 00:00:00", "15/03/2024"},
      {"integer", TFormatSettings::BrazilianPortuguese(), FieldType::Integer, " 42 ", "42"},
      {"string", TFormatSettings::BrazilianPortuguese(), FieldType::String, "03", "03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to live through the whole pass, since both the parsing on write and the formatting on
    // read use it.
    ScopedFormat fmt(c.fs);
    TClientDataSet cds(nullptr);
    // Only the string column carries a size; the other kinds are declared with 0. The packet has
    // no rows, hence the Append below.
    cds.SetData(Variant(DataPacket{{{"X", c.type, c.type == FieldType::String ? 4 : 0}}, {}}));
    cds.Append();
    TField* x = cds.FieldByName("X");
    x->SetAsString(c.text);
    cds.Post();
    EXPECT_EQ(x->AsString(), c.shown);
  }
  ScopedFormat br(TFormatSettings::BrazilianPortuguese());
  TClientDataSet cds(nullptr);
  cds.SetData(Variant(DataPacket{{{"MES", FieldType::String, 2}, {"D", FieldType::DateTime, 0}},
                                 {{Variant("03"), Variant(Day(2008, 3, 1))}}}));
  // The stored text "03" converts to a number on reading, losing its leading zero.
  EXPECT_EQ(cds.FieldByName("MES")->AsInteger(), 3);
  EXPECT_EQ(cds.FieldByName("D")->AsDateTime(), Day(2008, 3, 1));
  EXPECT_EQ(cds.FieldByName("D")->AsFloat(), Day(2008, 3, 1).Value);
}

TEST(Field, RefusedWritesLeaveTheValueAlone) {
  ScopedFormat br(TFormatSettings::BrazilianPortuguese());
  TClientDataSet cds(nullptr);
  cds.SetData(Variant(DataPacket{
      {{"S", FieldType::String, 5}, {"F", FieldType::Float, 0}, {"D", FieldType::DateTime, 0}},
      {{Variant("abc"), Variant(1.0), Variant(Day(2024, 3, 1))}}}));
  TField* s = cds.FieldByName("S");
  TField* f = cds.FieldByName("F");
  TField* d = cds.FieldByName("D");
  EXPECT_THROW(s->SetAsString("x"), EDatabaseError);  // browse state
  cds.Edit();
  s->SetAsString("Março");  // 5 characters, 6 bytes: fits
  EXPECT_EQ(s->AsString(), "Março");
  // Six characters for a size of five. The refusal comes at the write, not at Post.
  EXPECT_THROW(s->SetAsString("Março!"), EDatabaseError);
  // The byte C3 opens a two-byte UTF-8 sequence and a parenthesis cannot continue it, so the text
  // is malformed whatever its length.
  EXPECT_THROW(s->SetAsString("\xC3("), EDatabaseError);
  EXPECT_EQ(s->AsString(), "Março");
  EXPECT_THROW(f->SetAsString("1.5"), EConvertError);  // not the pt-BR decimal separator
  // NaN has no usable place in a float column and is refused, leaving the 1.0 loaded from the
  // packet.
  EXPECT_THROW(f->SetAsFloat(std::nan("")), EConvertError);
  EXPECT_EQ(f->AsFloat(), 1.0);
  // The text has the right shape but February has no 31st day.
  EXPECT_THROW(d->SetAsString("31/02/2024"), EConvertError);
  EXPECT_EQ(d->AsDateTime(), Day(2024, 3, 1));
  s->SetReadOnly(true);
  // Still in edit state, so the read-only flag alone causes this refusal.
  EXPECT_THROW(s->SetAsString("x"), EDatabaseError);
  s->SetReadOnly(false);
  s->SetAsString("");  // empty text stores null
  EXPECT_TRUE(s->IsNull());
  f->SetAsString("");
  EXPECT_TRUE(f->IsNull());
  // Drops the edit buffer with the accepted writes in it, so the loaded text returns.
  cds.Cancel();
  EXPECT_EQ(s->AsString(), "abc");
}

TEST(Field, DisplayTextComesFromTheHandlerOrTheMask) {
  TClientDataSet cds(nullptr);
  TStringField code(nullptr);
  code.SetFieldName("CODE");
  TFloatField hours(nullptr);
  hours.SetFieldName("HORAS");
  cds.AddField(&code);
  cds.AddField(&hours);
  cds.SetData(Variant(DataPacket{{{"CODE", FieldType::String, 20}, {"HORAS", FieldType::Float, 0}},
                                 {{Variant("010203"), Variant(7.5)}, {Variant(), Variant()}}}));
  std::vector<bool> flags;
  // The handler replaces the text altogether. Its flag tells display from editing: DisplayText
  // passes true and Text passes false, as the recorded flags show. The 7.5 hours read as the whole
  // number 8, rounding to even.
  hours.OnGetText.Bind([&](TField& fld, std::string& text, bool display) {
    flags.push_back(display);
    text = std::to_string(fld.AsInteger()) + ":00:00";
  });
  EXPECT_EQ(hours.DisplayText(), "8:00:00");
  EXPECT_EQ(hours.Text(), "8:00:00");
  EXPECT_EQ(flags, (std::vector<bool>{true, false}));

  EXPECT_EQ(code.DisplayText(), "010203");  // no formatter installed yet
  code.SetEditMask("99.99.99;0;_");
  // The formatter is shared beyond this test, so the previous one is kept and put back at the end.
  // Checks in between use EXPECT, which lets a failing test still reach the restore.
  const EditMaskFormatter saved = GetEditMaskFormatter();
  SetEditMaskFormatter([](std::string_view mask, std::string_view value) {
    return std::string(mask.substr(0, 2)) + "|" + std::string(value);
  });
  EXPECT_EQ(code.DisplayText(), "99|010203");
  EXPECT_EQ(code.Text(), "010203");  // editing starts from the stored text
  cds.Next();
  EXPECT_EQ(code.DisplayText(), "");  // nothing to format
  SetEditMaskFormatter(saved);
}

TEST(Field, DefinitionIsFixedWhileTheDatasetIsOpen) {
  TClientDataSet cds(nullptr);
  TStringField a(nullptr);
  a.SetFieldName("A");
  cds.AddField(&a);
  TStringField twin(nullptr);
  twin.SetFieldName("a");
  // Names are compared without regard to case, so "a" collides with "A".
  EXPECT_THROW(cds.AddField(&twin), EDatabaseError);  // duplicate name
  cds.CreateDataSet();
  EXPECT_TRUE(cds.IsEmpty());
  // The open dataset has already matched columns by this name and size, so both stay fixed until
  // it closes.
  EXPECT_THROW(a.SetFieldName("B"), EDatabaseError);
  EXPECT_THROW(a.SetSize(3), EDatabaseError);
  TStringField late(nullptr);
  late.SetFieldName("L");
  EXPECT_THROW(cds.AddField(&late), EDatabaseError);
  // A string field needs room for at least one character; this is checked even on a field with no
  // dataset.
  EXPECT_THROW(TStringField(nullptr).SetSize(0), EDatabaseError);
}

TEST(Field, DestroyingEitherSideFirstIsSafe) {
  {
    auto cds = std::make_unique<TClientDataSet>(nullptr);
    auto f = std::make_unique<TStringField>(nullptr);
    f->SetFieldName("A");
    cds->AddField(f.get());
    cds->CreateDataSet();
    // The field goes first while the dataset is open. It must take itself out of the dataset's
    // list, or the dataset would keep a dangling pointer.
    f.reset();  // the dataset forgets it
    EXPECT_EQ(cds->FieldCount(), 0);
  }
  {
    auto f = std::make_unique<TStringField>(nullptr);
    f->SetFieldName("A");
    auto cds = std::make_unique<TClientDataSet>(nullptr);
    cds->AddField(f.get());
    cds->CreateDataSet();
    // The other order: the dataset clears the field's link to it, after which the field reads as a
    // loose one does.
    cds.reset();  // the field is left without a dataset
    EXPECT_EQ(f->DataSet(), nullptr);
    EXPECT_EQ(f->AsString(), "");
  }
}

}  // namespace
}  // namespace platform
