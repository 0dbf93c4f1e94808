/*
 * Drives a small bound grid with simulated clicks and keys to pin down how column lookup, cell
 * text and error messages behave while an edit is in progress. The fixture links an in-memory
 * dataset through a data source to the grid, and the tests look at both ends: the text in the cell
 * editor and the value in the field. Typed text reaches the field only when the cell is written,
 * so the two can differ. The error tests raise from inside a dataset or grid event and then
 * inspect the recorded dialogs and the state left behind.
 */
#include "framework/mko/grid_text.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/mko/mens_erro.h"
#include "framework/mko/text_rules.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/edit.h"
#include "platform/ui/keys.h"
#include "tests/framework/mko/ui_fixture.h"

namespace {

using platform::DialogRecord;

// The operator plan grid in small: the tree code column, then the percentage.
class PlanGridTest : public mkotest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    cds_ = new platform::TClientDataSet(form_);
    auto* cod = new platform::TStringField(form_);
    cod->SetFieldName("CDARVPROCESS");
    cod->SetDataSet(cds_);
    perc_ = new platform::TFloatField(form_);
    perc_->SetFieldName("VRPERCTEMPOEST");
    perc_->SetDataSet(cds_);
    platform::DataPacket p;
    p.fields = {{"CDARVPROCESS", platform::FieldType::String, 20},
                {"VRPERCTEMPOEST", platform::FieldType::Float, 0}};
    p.rows = {{platform::Variant("010101"), platform::Variant(30.0)},
              {platform::Variant("010102"), platform::Variant(20.0)}};
    cds_->SetData(platform::Variant(std::move(p)));
    dts_ = new platform::TDataSource(form_);
    dts_->SetDataSet(cds_);
    grid_ = Make<platform::TDBGrid>("dbgPlanOper");
    grid_->Columns().Add().SetFieldName("CDARVPROCESS");
    grid_->Columns().Add().SetFieldName("VRPERCTEMPOEST");
    grid_->SetDataSource(dts_);
    other_ = Make<platform::TEdit>("edtOther");
    form_->Show();
  }

  // Rows count from 1, so GoTo(2, ...) stands on 010102 with 20. A failed ASSERT here only leaves
  // this helper; the calling test carries on.
  void GoTo(int recno, const char* field) {
    grid_->UserClickRow(recno);
    grid_->UserClickColumn(field);
    ASSERT_EQ(form_->ActiveControl(), grid_);
  }

  platform::TClientDataSet* cds_ = nullptr;
  platform::TFloatField* perc_ = nullptr;
  platform::TDataSource* dts_ = nullptr;
  platform::TDBGrid* grid_ = nullptr;
  platform::TEdit* other_ = nullptr;
};

// The match ignores case, and both an unknown name and an empty one answer -1 instead of raising.
TEST_F(PlanGridTest, IndiceColFindsTheColumnOfAField) {
  const struct {
    const char* field;
    int index;
  } cases[] = {
      {"CDARVPROCESS", 0}, {"VRPERCTEMPOEST", 1}, {"cdarvprocess", 0}, {"NMPROCESSO", -1}, {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(framework::IndiceCol(*grid_, c.field), c.index) << c.field;
  grid_->Columns()[0].SetVisible(false);  // still a position in the collection
  EXPECT_EQ(framework::IndiceCol(*grid_, "CDARVPROCESS"), 0);
}

TEST_F(PlanGridTest, GridTextSeesWhatIsBeingTypedBeforeItIsWritten) {
  GoTo(1, "VRPERCTEMPOEST");
  EXPECT_EQ(framework::GridText(*grid_, "VRPERCTEMPOEST", true), "30");
  form_->UserType("45");
  // Typing alone must have opened the editor; otherwise the next two checks would not be comparing
  // editor text with field text.
  ASSERT_TRUE(grid_->EditorMode());
  EXPECT_EQ(framework::GridText(*grid_, "VRPERCTEMPOEST", true), "45");
  EXPECT_EQ(framework::GridText(*grid_, "VRPERCTEMPOEST", false), "30");  // field untouched
  EXPECT_EQ(perc_->AsFloat(), 30.0);
  // the other column shows its field, whatever the editor holds
  EXPECT_EQ(framework::GridText(*grid_, "CDARVPROCESS", true), "010101");
  EXPECT_EQ(framework::GridText(*grid_, "NMPROCESSO", true), "");
  // Escape drops the typed 45. The field never received it, so the text falls back to 30.
  form_->UserKey(platform::VK_ESCAPE);
  EXPECT_EQ(framework::GridText(*grid_, "VRPERCTEMPOEST", true), "30");
}

TEST_F(PlanGridTest, MensErroInBeforePostShowsOneMessageAndCancelsThePost) {
  cds_->BeforePost.Bind([this](platform::TDataSet&) {
    // By the time this runs the typed text is already in the field: 55 is above 40, so the handler
    // raises, while the loaded 30 and 20 would pass.
    if (perc_->AsInteger() > 40) {
      framework::MensErro("A soma do percentual do Tempo Estimado deve ser menor ou igual a cem",
                          true);
    }
  });
  GoTo(2, "VRPERCTEMPOEST");
  form_->UserType("55");
  form_->UserKey(platform::VK_RETURN);  // writes and posts
  EXPECT_EQ(cds_->State(), platform::dsEdit) << "the post went through";
  EXPECT_EQ(cds_->ChangeCount(), 0);
  ASSERT_EQ(Dialogs().Records().size(), 1u);
  EXPECT_EQ(Dialogs().Records()[0].kind, DialogRecord::Kind::Message);
  EXPECT_EQ(Count(DialogRecord::Kind::Error), 0u) << "shown a second time";

  // by program the same: the exception stops the post
  EXPECT_THROW(cds_->Post(), platform::Exception);
  EXPECT_EQ(cds_->State(), platform::dsEdit);
  // The refused 55 is still in the edit buffer, since the row stayed in dsEdit; Cancel brings back
  // the loaded 20.
  cds_->Cancel();
  EXPECT_EQ(perc_->AsFloat(), 20.0);
}

TEST_F(PlanGridTest, MensErroInAColumnExitKeepsTheUserInTheColumn) {
  grid_->OnColExit.Bind([this](platform::TObject&) {
    // During the exit event the selected field is still the column being left. The editor text has
    // to be read (true), because the erased code may not have been written to the field yet.
    if (grid_->SelectedField()->FieldName() == "CDARVPROCESS" &&
        framework::EmptyString(framework::GridText(*grid_, "CDARVPROCESS", true))) {
      framework::MensErro("Processo deve ser informado", true);
    }
  });
  GoTo(1, "CDARVPROCESS");
  grid_->SetEditorMode(true);
  form_->UserKey(platform::VK_BACK);  // erase the tree code
  // Together with the key above this makes seven backspaces for the six characters of 010101, so
  // the editor ends empty whether the first one removes a selection or a single character.
  for (int i = 0; i < 6; ++i) form_->UserKey(platform::VK_BACK);
  form_->UserKey(platform::VK_TAB);
  EXPECT_EQ(grid_->SelectedField()->FieldName(), "CDARVPROCESS");
  EXPECT_EQ(Dialogs().TakeMessage(), "Processo deve ser informado");
  EXPECT_EQ(Count(DialogRecord::Kind::Error), 0u);
}

}  // namespace
