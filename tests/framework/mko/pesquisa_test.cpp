/*
 * Checks the search list that lets a user pick a row of a dataset, both called directly and
 * started from the search button. The list is built from the fields' display texts, the queued
 * dialog answer stands for the user's choice, and the dataset cursor carries the result: callers
 * read the chosen record from the fields afterwards. Cancelling must leave the cursor where it
 * was. The button adds an event before the list, which can stop it, and one after it, which runs
 * only when a row was chosen.
 */
#include "framework/mko/pesquisa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/mko/btnpesquisa.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/edit.h"
#include "tests/framework/mko/ui_fixture.h"

namespace {

using platform::DialogRecord;

// The process lookup in small: tree code with a display text, name, hidden code.
class SearchTest : public mkotest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    cds_ = new platform::TClientDataSet(form_);
    arv_ = AddField("CDARVPROCESS", "Código", true);
    arv_->OnGetText.Bind([](platform::TField& f, std::string& text, bool display) {
      const std::string s = f.AsString();
      // Only the display text of a six-character code is dotted: 010101 is cut at 2 and 4 into
      // 01.01.01. Other lengths and the non-display text pass unchanged, so the list shows dots
      // while AsString keeps the raw code.
      text =
          display && s.size() == 6 ? s.substr(0, 2) + "." + s.substr(2, 2) + "." + s.substr(4) : s;
    });
    nm_ = AddField("NMPROCESSO", "Processo", true);
    cd_ = AddField("CDPROCESSO", "Código", false);
    Load({{"010101", "Montagem", "P1"}, {"010102", "Pintura", "P2"}, {"020101", "Solda", "P3"}});
    dts_ = new platform::TDataSource(form_);
    dts_->SetDataSet(cds_);
  }

  // The label becomes the column heading in the list, and visible decides whether the field is
  // listed without the all-fields flag. The name has to match a column of the packet built in
  // Load.
  platform::TStringField* AddField(const char* name, const char* label, bool visible) {
    auto* f = new platform::TStringField(form_);
    f->SetFieldName(name);
    f->SetDisplayLabel(label);
    f->SetVisible(visible);
    f->SetDataSet(cds_);
    return f;
  }

  // Every row needs three values in the order code, name, hidden code, as they are read by index.
  // An empty list still leaves the dataset open, only without rows.
  void Load(const std::vector<std::vector<std::string>>& rows) {
    platform::DataPacket p;
    p.fields = {{"CDARVPROCESS", platform::FieldType::String, 20},
                {"NMPROCESSO", platform::FieldType::String, 20},
                {"CDPROCESSO", platform::FieldType::String, 20}};
    for (const auto& r : rows) {
      p.rows.push_back({platform::Variant(r[0]), platform::Variant(r[1]), platform::Variant(r[2])});
    }
    cds_->SetData(platform::Variant(std::move(p)));
  }

  platform::TClientDataSet* cds_ = nullptr;
  platform::TStringField* arv_ = nullptr;
  platform::TStringField* nm_ = nullptr;
  platform::TStringField* cd_ = nullptr;
  platform::TDataSource* dts_ = nullptr;
};

TEST_F(SearchTest, ListsVisibleFieldsByDisplayTextAndStandsOnTheChosenRow) {
  // Answers count from 0 and RecNo from 1, so answer 1 picks the second row: RecNo 2, hidden code
  // P2.
  Dialogs().QueueSearch(1);
  EXPECT_TRUE(
      framework::Pesquisar_Plus(dts_, "Processo|Não há processos cadastrados", false, true));
  const platform::SearchListRequest* shown = Dialogs().LastSearch();
  ASSERT_NE(shown, nullptr);
  // The text argument is split at the bar into the title and the message for an empty list.
  EXPECT_EQ(shown->title, "Processo");
  EXPECT_EQ(shown->empty_message, "Não há processos cadastrados");
  EXPECT_EQ(shown->columns, (std::vector<std::string>{"Código", "Processo"}));
  ASSERT_EQ(shown->rows.size(), 3u);
  EXPECT_EQ(shown->rows[0], (std::vector<std::string>{"01.01.01", "Montagem"}));
  EXPECT_EQ(shown->rows[2], (std::vector<std::string>{"02.01.01", "Solda"}));
  EXPECT_EQ(cds_->RecNo(), 2);
  EXPECT_EQ(cd_->AsString(), "P2");
}

TEST_F(SearchTest, AllFieldsFlagListsHiddenOnesToo) {
  // An empty answer stands for cancelling; the request is still recorded, so its columns can be
  // inspected.
  Dialogs().QueueSearch(std::nullopt);
  framework::Pesquisar_Plus(dts_, "Processo|vazio", true, true);
  EXPECT_EQ(Dialogs().LastSearch()->columns.size(), 3u);
}

TEST_F(SearchTest, CancelAnswersFalseAndLeavesTheRowAsItWas) {
  // Starting on row 3 makes a moved cursor visible, because reading the rows for the list passes
  // over the others.
  cds_->Last();
  Dialogs().QueueSearch(std::nullopt);
  EXPECT_FALSE(
      framework::Pesquisar_Plus(dts_, "Processo|Não há processos cadastrados", false, true));
  EXPECT_EQ(cds_->RecNo(), 3);
  EXPECT_EQ(Count(DialogRecord::Kind::Search), 1u);
}

// The last argument decides whether an empty list is announced; the result is false either way and
// no list opens.
TEST_F(SearchTest, NoRowsTellsTheUserOnlyWhenAsked) {
  Load({});
  EXPECT_FALSE(
      framework::Pesquisar_Plus(dts_, "Processo|Não há processos cadastrados", false, true));
  EXPECT_EQ(Dialogs().TakeMessage(), "Não há processos cadastrados");
  EXPECT_EQ(Count(DialogRecord::Kind::Search), 0u);

  EXPECT_FALSE(
      framework::Pesquisar_Plus(dts_, "Processo|Não há processos cadastrados", false, false));
  EXPECT_FALSE(Dialogs().HasMessage());

  // A closed dataset counts as empty. The text has no bar this time, so a default message is used.
  cds_->Close();
  EXPECT_FALSE(framework::Pesquisar_Plus(dts_, "Processo", false, true));
  EXPECT_EQ(Dialogs().TakeMessage(), "Não há registros cadastrados");
  EXPECT_FALSE(framework::Pesquisar_Plus(nullptr, "Processo|x", false, false));
  // Two messages in all, one from each call that asked for them; the calls passing false added no
  // record.
  EXPECT_TRUE(Dialogs().Records().size() == 2u);
}

TEST_F(SearchTest, ButtonRunsBeforeThenListThenAfterOnlyOnAChoice) {
  auto* edit = Make<platform::TEdit>("edtCdEquip");
  auto* other = Make<platform::TEdit>("edtOutro");
  auto* button = Make<framework::TBtnPesquisa>("btnEquipTrab");
  button->SetAssociate(edit);
  button->SetDataSource(dts_);
  std::vector<std::string> trace;
  button->OnBeforePesq.Bind([&](platform::TObject& sender, bool& go_on) {
    EXPECT_EQ(&sender, button);
    // The flag arrives as true, so a handler that leaves it alone lets the search go on.
    EXPECT_TRUE(go_on);
    trace.push_back("before");
  });
  button->OnAfterPesq.Bind([&](platform::TObject&) {
    // The cursor is already on the chosen row when this runs, so the fields can be copied straight
    // into the edit.
    trace.push_back("after:" + nm_->AsString());
    edit->SetText(cd_->AsString());
  });
  form_->Show();
  // Focus starts away from the associated edit, so the test can tell that a cancelled search
  // leaves it alone and a choice moves it.
  other->SetFocus();

  Dialogs().QueueSearch(std::nullopt);
  button->UserClick();
  EXPECT_EQ(trace, (std::vector<std::string>{"before"}));
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(form_->ActiveControl(), other);

  // Answer 2 is the third row, which gives Solda in the trace and P3 in the edit.
  Dialogs().QueueSearch(2);
  button->UserClick();
  EXPECT_EQ(trace, (std::vector<std::string>{"before", "before", "after:Solda"}));
  EXPECT_EQ(edit->Text(), "P3");
  EXPECT_EQ(form_->ActiveControl(), edit) << "the chosen code is validated on leaving the edit";
}

TEST_F(SearchTest, ButtonBeforeEventCanCancelOrFail) {
  auto* button = Make<framework::TBtnPesquisa>("btnEquipTrab");
  button->SetDataSource(dts_);
  bool after = false;
  button->OnAfterPesq.Bind([&](platform::TObject&) { after = true; });
  form_->Show();

  button->OnBeforePesq.Bind([](platform::TObject&, bool& go_on) { go_on = false; });
  // Neither click should use this answer. If the list opened after all, a row would be chosen and
  // the after event would set the flag.
  Dialogs().QueueSearch(0);
  button->UserClick();
  EXPECT_EQ(Count(DialogRecord::Kind::Search), 0u);

  // Replaces the handler bound above. An exception from it ends the click before the list opens
  // and reaches the error display, not the caller of UserClick.
  button->OnBeforePesq.Bind(
      [](platform::TObject&, bool&) { throw platform::EDatabaseError("banco fora do ar"); });
  button->UserClick();
  EXPECT_EQ(Count(DialogRecord::Kind::Search), 0u);
  EXPECT_EQ(Dialogs().TakeError(), "banco fora do ar");
  EXPECT_FALSE(after);
}

}  // namespace
