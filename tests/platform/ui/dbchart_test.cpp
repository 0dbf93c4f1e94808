// TDBChart's model: the bars it would draw follow the source's rows in view order, the
// current row, and every change of data, state and source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/dbchart.h"
#include "tests/platform/ui/ui_fixture.h"

namespace platform::test {
namespace {

class ChartTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    cds = new TClientDataSet(form);
    source = new TDataSource(form);
    source->SetDataSet(cds);
    chart = Make<TDBChart>("cht");
    chart->SetCategoryField("NMPROCESSO");
    chart->SetValueFields({"ESTIMADO", "REALIZADO"});
  }
  void Load() {
    DataPacket p;
    p.fields = {{"NMPROCESSO", FieldType::String, 100},
                {"ESTIMADO", FieldType::Float, 0},
                {"REALIZADO", FieldType::Float, 0}};
    p.rows = {{Variant("Corte"), Variant(10.0), Variant(12.0)},
              {Variant("Solda"), Variant(8.0), Variant()},
              {Variant("Pintura"), Variant(4.0), Variant(1.5)}};
    cds->SetData(Variant(p));
  }

  TClientDataSet* cds = nullptr;
  TDataSource* source = nullptr;
  TDBChart* chart = nullptr;
};

TEST_F(ChartTest, FollowsTheRowsTheCurrentRowAndTheSource) {
  chart->SetDataSource(source);
  EXPECT_TRUE(chart->Data().categories.empty());  // closed
  Load();
  ChartData expected{
      {"Corte", "Solda", "Pintura"}, {"ESTIMADO", "REALIZADO"}, {{10, 8, 4}, {12, 0, 1.5}}, 0};
  EXPECT_EQ(chart->Data(), expected);
  cds->Next();
  EXPECT_EQ(chart->Data().current, 1);
  // The view's order and rows: a filter leaves Solda out.
  cds->SetFilter("REALIZADO > 1");
  cds->SetFiltered(true);
  EXPECT_EQ(chart->Data().categories, (std::vector<std::string>{"Corte", "Pintura"}));
  cds->SetFiltered(false);
  cds->EmptyDataSet();
  EXPECT_TRUE(chart->Data().categories.empty());
  EXPECT_EQ(chart->Data().current, -1);
  Load();
  source->SetDataSet(nullptr);
  EXPECT_TRUE(chart->Data().categories.empty());
}

TEST_F(ChartTest, AMissingFieldShowsNoChart) {
  chart->SetValueFields({"ESTIMADO", "NOPE"});
  chart->SetDataSource(source);
  Load();
  EXPECT_EQ(chart->Data(), ChartData{});
  chart->SetValueFields({"ESTIMADO"});
  EXPECT_EQ(chart->Data().values, (std::vector<std::vector<double>>{{10, 8, 4}}));
}

}  // namespace
}  // namespace platform::test
