// The screen's design tables against the screen as it is meant to be: every expected
// value below is written out here on its own, so a slip in the tables shows up.
#include "screen/design.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace screen::design {
namespace {

using platform::FieldType;

struct ExpectedField {
  std::string name;
  std::string column;
  FieldType type;
  int size;
  std::string label;  // the display label as the user sees it
  bool visible;
};

const FieldSpec* FindField(std::string_view name) {
  for (const FieldSpec& f : Fields()) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

TEST(ScreenDesignFields, EveryFieldHasItsColumnTypeSizeLabelAndVisibility) {
  const std::map<std::string, std::vector<ExpectedField>> expected = {
      {"cdsData",
       {{"cdsDataMES", "MES", FieldType::String, 2, "MES", true},
        {"cdsDataANO", "ANO", FieldType::String, 4, "ANO", true},
        {"cdsDataDATA", "DATA", FieldType::DateTime, 0, "DATA", true}}},
      {"cdsDiasUteis", {{"cdsDiasUteisDTDATA", "DTDATA", FieldType::DateTime, 0, "DTDATA", true}}},
      {"cdsTempPlanOper",
       {{"cdsTempPlanOperCDOPERADOR", "CDOPERADOR", FieldType::String, 12, "Código", false},
        {"cdsTempPlanOperNMOPERADOR", "NMOPERADOR", FieldType::String, 40, "Operador", true},
        {"cdsTempPlanOperHORAS", "HORAS", FieldType::Float, 0, "Horas", false}}},
      {"cdsPlanOper",
       {{"cdsPlanOperCDARVPROCESS", "CDARVPROCESS", FieldType::String, 20, "Código", false},
        {"cdsPlanOperCDOPERADOR", "CDOPERADOR", FieldType::String, 12, "CDOPERADOR", false},
        {"cdsPlanOperCDPROCESSO", "CDPROCESSO", FieldType::String, 10, "Código", false},
        {"cdsPlanOperNMPROCESSO", "NMPROCESSO", FieldType::String, 100, "Processo", true},
        {"cdsPlanOperVRPERCTEMPOEST", "VRPERCTEMPOEST", FieldType::Float, 0, "Estimado (%)", true},
        {"cdsPlanOperCDEQUIPETRAB", "CDEQUIPETRAB", FieldType::String, 10, "CDEQUIPETRAB", false},
        {"cdsPlanOperDTPLAMESEQUIPE", "DTPLAMESEQUIPE", FieldType::DateTime, 0, "DTPLAMESEQUIPE",
         false}}},
      {"cdsAuxPlanOper",
       {{"cdsAuxPlanOperCDARVPROCESS", "CDARVPROCESS", FieldType::String, 20, "Código", false},
        {"cdsAuxPlanOperCDOPERADOR", "CDOPERADOR", FieldType::String, 12, "CDOPERADOR", false},
        {"cdsAuxPlanOperCDPROCESSO", "CDPROCESSO", FieldType::String, 10, "Código", false},
        {"cdsAuxPlanOperNMPROCESSO", "NMPROCESSO", FieldType::String, 100, "Processo", true},
        {"cdsAuxPlanOperVRPERCTEMPOEST", "VRPERCTEMPOEST", FieldType::Float, 0, "Estimado (%)",
         true},
        {"cdsAuxPlanOperCDEQUIPETRAB", "CDEQUIPETRAB", FieldType::String, 10, "CDEQUIPETRAB",
         false},
        {"cdsAuxPlanOperDTPLAMESEQUIPE", "DTPLAMESEQUIPE", FieldType::DateTime, 0, "DTPLAMESEQUIPE",
         false}}},
      {"cdsPlanEquip",
       {{"cdsPlanEquipCDPROCESSO", "CDPROCESSO", FieldType::String, 10, "CDPROCESSO", false},
        {"cdsPlanEquipNMPROCESSO", "NMPROCESSO", FieldType::String, 100, "Processo", true},
        {"cdsPlanEquipESTIMADO", "ESTIMADO", FieldType::Float, 0, "Estimado", false},
        {"cdsPlanEquipREALIZADO", "REALIZADO", FieldType::Float, 0, "Realizado", false}}},
      {"qryEquipeTrab",
       {{"qryEquipeTrabCDEQUIPETRAB", "CDEQUIPETRAB", FieldType::String, 10, "Código", true},
        {"qryEquipeTrabNMEQUIPETRAB", "NMEQUIPETRAB", FieldType::String, 50, "Equipe", true}}},
      {"qryVd_EquipeTrab",
       {{"qryVd_EquipeTrabCDEQUIPETRAB", "CDEQUIPETRAB", FieldType::String, 10, "CDEQUIPETRAB",
         true},
        {"qryVd_EquipeTrabNMEQUIPETRAB", "NMEQUIPETRAB", FieldType::String, 50, "Equipe", true}}},
      {"qryProcesso",
       {{"qryProcessoCDARVPROCESS", "CDARVPROCESS", FieldType::String, 20, "Código", true},
        {"qryProcessoNMPROCESSO", "NMPROCESSO", FieldType::String, 100, "Processo", true},
        {"qryProcessoCDPROCESSO", "CDPROCESSO", FieldType::String, 10, "Código", false}}},
      {"qryVd_Processo",
       {{"qryVd_ProcessoCDPROCESSO", "CDPROCESSO", FieldType::String, 10, "CDPROCESSO", true},
        {"qryVd_ProcessoNMPROCESSO", "NMPROCESSO", FieldType::String, 100, "NMPROCESSO", true},
        {"qryVd_ProcessoCDARVPROCESS", "CDARVPROCESS", FieldType::String, 20, "CDARVPROCESS",
         true}}},
  };

  size_t total = 0;
  for (const auto& [dataset, fields] : expected) {
    std::vector<std::string> order;
    for (const FieldSpec& f : Fields()) {
      if (f.dataset == dataset) order.emplace_back(f.name);
    }
    ASSERT_EQ(order.size(), fields.size()) << dataset;
    for (size_t i = 0; i < fields.size(); ++i) {
      const ExpectedField& e = fields[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(order[i], e.name) << "field order of " << dataset;
      const FieldSpec* f = FindField(e.name);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->column, e.column);
      EXPECT_EQ(f->type, e.type);
      EXPECT_EQ(f->size, e.size);
      EXPECT_EQ(f->label.empty() ? f->column : f->label, e.label);
      EXPECT_EQ(f->visible, e.visible);
    }
    total += fields.size();
  }
  // No dataset carries a field that is not listed above (cdsVd_PlanOper has none).
  EXPECT_EQ(Fields().size(), total);
}

TEST(ScreenDesignFields, ClientDataSetsAreTheSevenOfTheScreen) {
  const std::set<std::string_view> expected = {"cdsData",       "cdsDiasUteis",   "cdsTempPlanOper",
                                               "cdsPlanOper",   "cdsAuxPlanOper", "cdsPlanEquip",
                                               "cdsVd_PlanOper"};
  const std::set<std::string_view> actual(ClientDataSets().begin(), ClientDataSets().end());
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(ClientDataSets().size(), 7u);
}

TEST(ScreenDesignGrids, ColumnsAndTitlesPerGrid) {
  struct Col {
    std::string field;
    std::string title;
    int width;
  };
  const std::map<std::string, std::vector<Col>> expected = {
      {"dbgTempPlanOper", {{"NMOPERADOR", "", 298}, {"HORAS", "", 75}}},
      {"dbgPlanOper", {{"CDARVPROCESS", "Processo", 345}, {"VRPERCTEMPOEST", "", 0}}},
      {"dbgPadrao", {{"NMPROCESSO", "", 0}, {"ESTIMADO", "", 86}, {"REALIZADO", "", 86}}},
  };
  for (const auto& [grid, cols] : expected) {
    std::vector<const ColumnSpec*> actual;
    for (const ColumnSpec& c : Columns()) {
      if (c.grid == grid) actual.push_back(&c);
    }
    ASSERT_EQ(actual.size(), cols.size()) << grid;
    for (size_t i = 0; i < cols.size(); ++i) {
      SCOPED_TRACE(grid + "." + cols[i].field);
      EXPECT_EQ(actual[i]->field, cols[i].field);
      EXPECT_EQ(actual[i]->title, cols[i].title);
      EXPECT_EQ(actual[i]->width, cols[i].width);
    }
  }
  const std::map<std::string_view, std::string_view> sources = {
      {"dbgTempPlanOper", "dtsTempPlanOper"},
      {"dbgPlanOper", "dtsPlanOper"},
      {"dbgPadrao", "dtsPlanEquip"}};
  ASSERT_EQ(Grids().size(), sources.size());
  for (const GridSpec& g : Grids()) {
    EXPECT_EQ(g.data_source, sources.at(g.name)) << g.name;
  }
}

TEST(ScreenDesignMessages, TheTwentyFourEntriesInOrder) {
  const std::vector<std::string> expected = {
      "Excl|Confirma exclusão?",
      "01|Janeiro",
      "02|Fevereiro",
      "03|Março",
      "04|Abril",
      "05|Maio",
      "06|Junho",
      "07|Julho",
      "08|Agosto",
      "09|Setembro",
      "10|Outubro",
      "11|Novembro",
      "12|Dezembro",
      "EQUIP_INF|Equipe de trabalho deve ser informada",
      "EQUIP_N_CAD|Equipe de trabalho não cadastrado",
      "PROCESSO|Processo",
      "N_PROC_CAD|Não há processos cadastrados",
      "PROC_INF|Processo deve ser informado",
      "PROC_N_CAD|Processo não cadastrado",
      "PROC_CAD|Processo já planejado para o operador neste mês",
      "TEMPO_DISP|Tempo disponível para planejamento",
      "PERC_TEMPO_MEN|A soma do percentual do Tempo Estimado deve ser menor ou igual a cem",
      "PERC_INF|Tempo Estimado deve ser informado",
      "PERC_TEMPO_ZERO|Tempo Estimado deve ser maior que zero",
  };
  ASSERT_EQ(Messages().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Messages()[i], expected[i]) << i;
}

TEST(ScreenDesignMessages, MonthNamesOfTheSelectorMatchTheMessageTable) {
  // Part of the period logic converts between the two; they must agree text for text.
  ASSERT_EQ(MonthCombo().items.size(), 12u);
  for (size_t m = 0; m < 12; ++m) {
    const std::string_view entry = Messages()[m + 1];
    EXPECT_EQ(entry.substr(entry.find('|') + 1), MonthCombo().items[m]) << m + 1;
  }
}

const QuerySpec& Query(std::string_view name) {
  for (const QuerySpec& q : Queries()) {
    if (q.name == name) return q;
  }
  throw std::runtime_error("no query " + std::string(name));
}

TEST(ScreenDesignQueries, SqlLineByLine) {
  const std::map<std::string, std::vector<std::string>> expected = {
      {"qryEquipeTrab",
       {"SELECT CDEQUIPETRAB, NMEQUIPETRAB", "  FROM EQUIPETRAB", " ORDER BY CDEQUIPETRAB "}},
      {"qryVd_EquipeTrab",
       {"SELECT CDEQUIPETRAB, NMEQUIPETRAB", "  FROM EQUIPETRAB",
        " WHERE CDEQUIPETRAB = :P_CDEQUIPETRAB"}},
      {"qryProcesso",
       {"SELECT CDPROCESSO, CDARVPROCESS, NMPROCESSO", "  FROM PROCESSO",
        " WHERE CDNVPROCESSO = (SELECT MAX(CDNVPROCESSO) FROM PROCESSO)", " ORDER BY CDARVPROCESS",
        " ", " ", " "}},
      {"qryVd_Processo",
       {"SELECT CDARVPROCESS, CDPROCESSO, NMPROCESSO", "  FROM PROCESSO",
        " WHERE CDARVPROCESS = :P_CDARVPROCESS",
        "   AND CDNVPROCESSO = (SELECT MAX(CDNVPROCESSO) FROM PROCESSO)", " ", " ", " ", " ", " "}},
  };
  ASSERT_EQ(Queries().size(), expected.size());
  for (const auto& [name, lines] : expected) {
    const QuerySpec& q = Query(name);
    ASSERT_EQ(q.sql.size(), lines.size()) << name;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(q.sql[i], lines[i]) << name << " " << i;
  }
  EXPECT_EQ(SqlText(Query("qryEquipeTrab")),
            "SELECT CDEQUIPETRAB, NMEQUIPETRAB\n  FROM EQUIPETRAB\n ORDER BY CDEQUIPETRAB \n");
}

TEST(ScreenDesignQueries, ParametersAndDataSources) {
  const QuerySpec& team = Query("qryVd_EquipeTrab");
  ASSERT_EQ(team.params.size(), 1u);
  EXPECT_EQ(team.params[0].name, "P_CDEQUIPETRAB");
  EXPECT_EQ(team.params[0].type, ParamType::String);
  const QuerySpec& process = Query("qryVd_Processo");
  ASSERT_EQ(process.params.size(), 1u);
  EXPECT_EQ(process.params[0].name, "P_CDARVPROCESS");
  EXPECT_EQ(process.params[0].type, ParamType::Unknown);
  EXPECT_TRUE(Query("qryEquipeTrab").params.empty());
  EXPECT_TRUE(Query("qryProcesso").params.empty());
  EXPECT_EQ(Query("qryEquipeTrab").data_source, "dtsEquipeTrab");
  EXPECT_EQ(Query("qryProcesso").data_source, "dtsProcesso");

  const QuerySettings& s = QueryDefaults();
  EXPECT_EQ(s.ado_connection, "dtmDBGeral.adcGeral");
  EXPECT_EQ(s.database, "dtmDBGeral.dtbGeral");
  EXPECT_EQ(s.transaction, "dtmDBGeral.ibtGeral");
  EXPECT_FALSE(s.active);
  EXPECT_EQ(s.lock_type, "ltReadOnly");
}

TEST(ScreenDesignWiring, EveryHandlerAppearsOnceOnItsComponentAndEvent) {
  const std::set<std::string> by_base = {"FormCreate", "dtsPadraoStateChange", "sbtExcluirClick",
                                         "sbtVerificarClick"};
  std::set<std::string> seen_handlers;
  std::set<std::pair<std::string, std::string>> seen_events;
  for (const WiringSpec& w : Wiring()) {
    SCOPED_TRACE(std::string(w.handler));
    EXPECT_TRUE(seen_handlers.emplace(w.handler).second) << "handler bound twice";
    EXPECT_TRUE(seen_events.emplace(w.component, w.event).second) << "event bound twice";
    EXPECT_EQ(w.by_base, by_base.count(std::string(w.handler)) == 1);
    // Handlers are named after their component (the screen's own are Form...).
    const std::string prefix = w.component.empty() ? "Form" : std::string(w.component);
    EXPECT_EQ(std::string(w.handler).rfind(prefix, 0), 0u);
  }
  EXPECT_EQ(Wiring().size(), 44u);
}

TEST(ScreenDesignControls, FilterPanelLimitsAndTabOrder) {
  std::map<std::string_view, const ControlSpec*> by_name;
  for (const ControlSpec& c : Controls()) by_name[c.name] = &c;
  EXPECT_EQ(by_name.at("edtCdEquip")->max_length, 10);
  EXPECT_EQ(by_name.at("edtCdEquip")->tab_order, 0);
  EXPECT_EQ(by_name.at("edtNmEquip")->tab_order, 2);
  EXPECT_FALSE(by_name.at("edtNmEquip")->enabled);
  EXPECT_EQ(by_name.at("cbbMes")->tab_order, 3);
  EXPECT_EQ(by_name.at("speAno")->tab_order, 4);
  EXPECT_EQ(YearSpin().min_value, 2008);
  EXPECT_EQ(YearSpin().max_value, 2030);
  EXPECT_EQ(YearSpin().value, 2008);
  EXPECT_EQ(YearSpin().increment, 1);
  // Parents come before their children, so the builder can create them in order.
  std::set<std::string_view> created = {"frmPlanejEquip", "tshPlanOper"};
  for (const ControlSpec& c : Controls()) {
    if (!c.inherited) {
      EXPECT_TRUE(created.count(c.parent)) << c.name;
    }
    created.insert(c.name);
  }
}

}  // namespace
}  // namespace screen::design
