// The built planning screen against its design: every field, grid column, message,
// query and the state right after construction. The expected values are written out
// here on their own, so a slip in the design tables or in the builder shows up.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/mko/adoibquery.h"
#include "framework/mko/btnpesquisa.h"
#include "framework/mko/dtmdbgeral.h"
#include "framework/mko/mko_msg.h"
#include "framework/mko/netconnection.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/edit.h"
#include "platform/ui/label.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"
#include "platform/ui/spinedit.h"
#include "screen/builder.h"
#include "tests/screen/screen_fixture.h"

namespace screentest {
namespace {

using platform::FieldType;
using platform::TComponent;
using platform::TField;

// Finds a component by name and casts it to the kind the test needs. A missing name or another
// kind throws instead of returning null, so the test fails with the component's name in the
// message rather than by dereferencing a null pointer.
template <class T>
T& Get(const TComponent& owner, const std::string& name) {
  TComponent* c = owner.FindComponent(name);
  if (!c) throw std::runtime_error("no component " + name);
  T* t = dynamic_cast<T*>(c);
  if (!t) throw std::runtime_error("component " + name + " of another kind");
  return *t;
}

// One row of the field table. `name` is the component's name on the form and `column` the name
// inside the dataset, so cdsDataMES and MES describe the same field from its two sides.
struct ExpectedField {
  std::string name;
  std::string column;
  FieldType type;
  // Compared for String fields alone; the 0 written for DateTime and Float fields is not checked.
  int size;
  std::string label;  // the display label as the user sees it
  bool visible;
};

using ScreenModel = ScreenHost;

// Goes from the holder's name to its dataset, then through the fields by position. A field that is
// missing, extra, renamed or out of order fails, as does one with a wrong attribute.
TEST_F(ScreenModel, EveryFieldHasItsColumnTypeSizeLabelAndVisibility) {
  // Keyed by the name of the client dataset or query that holds the fields. The order inside each
  // list matters, because entry i is compared with the dataset's field i. An empty list, as for
  // cdsVd_PlanOper, demands a dataset without fields.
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
        {"cdsPlanEquipREALIZADO", "REALIZADO", FieldType::Float, 0, "Realizado", false},
        {"cdsPlanEquipDIFERENCA", "DIFERENCA", FieldType::Float, 0, "Diferença", false},
        {"cdsPlanEquipPERCREALIZ", "PERCREALIZ", FieldType::Float, 0, "Realizado (%)", false}}},
      {"cdsVd_PlanOper", {}},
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
  screen::TfrmPlanejEquip& form = Create();
  for (const auto& [holder, fields] : expected) {
    SCOPED_TRACE(holder);
    // Fetched as a plain TComponent first because the holders are of two kinds: client datasets,
    // which are datasets themselves, and TADOIBQuery wrappers, whose dataset is reached through
    // Query(). The cast below tells them apart.
    TComponent& c = Get<TComponent>(form, holder);
    auto* query = dynamic_cast<framework::TADOIBQuery*>(&c);
    platform::TDataSet& dataset = query ? *query->Query() : Get<platform::TDataSet>(form, holder);
    // Has to stop the test on a mismatch, since the loop indexes the dataset's fields by the
    // length of the expected list.
    ASSERT_EQ(dataset.FieldCount(), static_cast<int>(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
      const ExpectedField& e = fields[i];
      SCOPED_TRACE(e.name);
      // The field is found by its component name on the form and then compared by address with the
      // dataset's field at this position. For cdsDataANO that means the very object returned by
      // Field(1), not just one with equal attributes.
      TField& f = Get<TField>(form, e.name);
      EXPECT_EQ(dataset.Field(static_cast<int>(i)), &f) << "field order";
      EXPECT_EQ(f.FieldName(), e.column);
      EXPECT_EQ(f.DataType(), e.type);
      if (e.type == FieldType::String) {
        EXPECT_EQ(f.Size(), e.size);
      }
      EXPECT_EQ(f.DisplayLabel(), e.label);
      EXPECT_EQ(f.Visible(), e.visible);
      // Fields of the query wrappers must also be of the framework's own string field class. This
      // can be asked without looking at the type because the fields expected under the queries are
      // all of type String.
      if (query) {
        EXPECT_NE(dynamic_cast<framework::TADOIBStringField*>(&f), nullptr);
      }
    }
  }
}

// Checks each grid's data source and its columns in order, then the colour and options of the two
// operator grids.
TEST_F(ScreenModel, GridsShowTheirColumnsUnderTheirTitles) {
  struct Col {
    std::string field;
    std::string title;
    int width;  // 0: the platform's default
  };
  // Maps a grid's name to the name of its data source and its columns from left to right.
  const std::map<std::string, std::pair<std::string, std::vector<Col>>> expected = {
      {"dbgTempPlanOper",
       {"dtsTempPlanOper", {{"NMOPERADOR", "Operador", 298}, {"HORAS", "Horas", 75}}}},
      // The process column shows the tree code under "Processo", although the field's
      // label is "Código" and the field is hidden.
      {"dbgPlanOper",
       {"dtsPlanOper", {{"CDARVPROCESS", "Processo", 345}, {"VRPERCTEMPOEST", "Estimado (%)", 0}}}},
      {"dbgPadrao",
       {"dtsPlanEquip",
        {{"NMPROCESSO", "Processo", 0},
         {"ESTIMADO", "Estimado", 86},
         {"REALIZADO", "Realizado", 86},
         {"DIFERENCA", "Diferença", 90},
         {"PERCREALIZ", "Realizado (%)", 100}}}},
  };
  screen::TfrmPlanejEquip& form = Create();
  // Titles taken from the fields need the fields bound to open datasets.
  for (const char* cds : {"cdsTempPlanOper", "cdsPlanOper", "cdsPlanEquip"}) {
    Get<platform::TClientDataSet>(form, cds).CreateDataSet();
  }
  // Read from a fresh column on a real grid, so that a width of 0 in the table stands for whatever
  // the platform gives a column with no width of its own, and no number has to be repeated here.
  const int default_width = platform::TColumn(*form.dbgPadrao).Width();
  for (const auto& [grid_name, want] : expected) {
    SCOPED_TRACE(grid_name);
    auto& grid = Get<platform::TDBGrid>(form, grid_name);
    ASSERT_NE(grid.DataSource(), nullptr);
    EXPECT_EQ(grid.DataSource()->Name(), want.first);
    // The count must match before the loop indexes the columns, and it also catches a column the
    // table does not list.
    ASSERT_EQ(grid.Columns().Count(), static_cast<int>(want.second.size()));
    for (size_t i = 0; i < want.second.size(); ++i) {
      const Col& col = want.second[i];
      const platform::TColumn& c = grid.Columns()[static_cast<int>(i)];
      SCOPED_TRACE(col.field);
      EXPECT_EQ(c.FieldName(), col.field);
      ASSERT_NE(c.Field(), nullptr) << "the column finds its field, hidden or not";
      EXPECT_EQ(c.TitleCaption(), col.title);
      EXPECT_EQ(c.Width(), col.width ? col.width : default_width);
    }
  }
  // Colour and options are checked for these two grids only; dbgPadrao is left out of this loop.
  for (const char* name : {"dbgTempPlanOper", "dbgPlanOper"}) {
    auto& grid = Get<platform::TDBGrid>(form, name);
    SCOPED_TRACE(name);
    EXPECT_EQ(grid.Color(), platform::clInfoBk);
    // The complete option set, compared for equality below, so an option that is added fails just
    // like one that is dropped. dgMultiSelect is then joined in for dbgTempPlanOper alone.
    const auto wanted = platform::dgEditing | platform::dgTitles | platform::dgColumnResize |
                        platform::dgColLines | platform::dgRowLines | platform::dgTabs |
                        platform::dgAlwaysShowSelection | platform::dgConfirmDelete |
                        platform::dgCancelOnExit;
    // The operator list picks the operators an apply-to-many goes to.
    const unsigned picks = std::string(name) == "dbgTempPlanOper" ? platform::dgMultiSelect : 0u;
    EXPECT_EQ(grid.Options(), wanted | picks) << "no row indicator, nothing else";
  }
}

// Each entry is a key and a text parted by a bar. The whole list is compared, order included, and
// two lookups then show that Msg takes the key and returns only what follows the bar.
TEST_F(ScreenModel, MessageTableHoldsTheTwentyFourEntries) {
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
  screen::TfrmPlanejEquip& form = Create();
  EXPECT_EQ(form.msgPadrao->Messages(), expected);
  // One lookup by a word and one by a two-digit month number: "03" gives "Março", so the leading
  // zero is part of the key.
  EXPECT_EQ(form.msgPadrao->Msg("TEMPO_DISP"), "Tempo disponível para planejamento");
  EXPECT_EQ(form.msgPadrao->Msg("03"), "Março");
}

// Takes each query through its SQL text, parameters, connection objects and data source, with one
// table for each kind of expectation, all keyed by the query's name.
TEST_F(ScreenModel, QueriesHoldTheirSqlLineByLineAndRunOnTheGeneralDatabase) {
  // The lines are compared character by character. Leading spaces, the space at the end of the
  // ORDER BY line of qryEquipeTrab and the lines holding a single space all count, so tidying the
  // SQL in the design means changing this table too.
  const std::map<std::string, std::vector<std::string>> sql = {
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
  // Parameter names as they follow the colon in the SQL above. Every query of the `sql` table
  // needs an entry here, even an empty one, because at() throws for a missing key.
  const std::map<std::string, std::vector<std::string>> params = {
      {"qryEquipeTrab", {}},
      {"qryVd_EquipeTrab", {"P_CDEQUIPETRAB"}},
      {"qryProcesso", {}},
      {"qryVd_Processo", {"P_CDARVPROCESS"}},
  };
  // Only the queries with a data source are listed; for the others the test demands that there is
  // none.
  const std::map<std::string, std::string> sources = {{"qryEquipeTrab", "dtsEquipeTrab"},
                                                      {"qryProcesso", "dtsProcesso"}};
  screen::TfrmPlanejEquip& form = Create();
  for (const auto& [name, lines] : sql) {
    SCOPED_TRACE(name);
    auto& q = Get<framework::TADOIBQuery>(form, name);
    EXPECT_EQ(q.SQL(), lines);
    // Stops on a wrong count, as the loop below reads the parameters by index.
    ASSERT_EQ(q.Params().Count(), static_cast<int>(params.at(name).size()));
    for (size_t i = 0; i < params.at(name).size(); ++i) {
      EXPECT_EQ(q.Params().Items(static_cast<int>(i)).Name(), params.at(name)[i]);
    }
    EXPECT_FALSE(q.Active());
    // This and the next two checks compare addresses: the queries must share the connection,
    // database and transaction objects of dtmDBGeral, not hold equal copies. The data module
    // therefore has to exist while the test runs.
    EXPECT_EQ(q.ADOConnection(), framework::dtmDBGeral->adcGeral);
    EXPECT_EQ(q.DataBase(), framework::dtmDBGeral->dtbGeral);
    EXPECT_EQ(q.Transaction(), framework::dtmDBGeral->ibtGeral);
    EXPECT_EQ(q.Settings().ADOLockType, framework::TADOLockType::ltReadOnly);
    EXPECT_EQ(q.Settings().ADOMaxRecords, 0);
    if (sources.count(name)) {
      ASSERT_NE(q.DataSource(), nullptr);
      EXPECT_EQ(q.DataSource()->Name(), sources.at(name));
      // The data source points at the dataset inside the wrapper, not at the wrapper itself. The
      // same holds for dtsProcesso at the end of the test.
      EXPECT_EQ(q.DataSource()->DataSet(), q.Query());
    } else {
      EXPECT_EQ(q.DataSource(), nullptr);
    }
  }
  EXPECT_EQ(form.btnEquipTrab->Associate(), form.edtCdEquip);
  EXPECT_EQ(form.btnEquipTrab->DataSource(), form.dtsEquipeTrab);
  EXPECT_EQ(form.dtsProcesso->DataSet(), form.qryProcesso->Query());
}

// A snapshot of the form before any user action. The expectations don't build on each other,
// except that the counts are asserted before pages, menu items or months are read by index.
TEST_F(ScreenModel, StateRightAfterConstruction) {
  screen::TfrmPlanejEquip& form = Create();
  // Window.
  EXPECT_EQ(form.Caption(), "Planejamento de Equipe");
  EXPECT_EQ(form.FormStyle(), platform::TFormStyle::fsMDIChild);
  EXPECT_EQ(form.Left(), 45);
  EXPECT_EQ(form.Top(), 146);
  EXPECT_EQ(form.Width(), 897);
  EXPECT_EQ(form.Height(), 551);
  EXPECT_EQ(form.lblCodTela->Caption(), "KDM05800");
  // Datasets empty and inactive; queries closed.
  for (const char* cds : {"cdsData", "cdsDiasUteis", "cdsTempPlanOper", "cdsPlanOper",
                          "cdsAuxPlanOper", "cdsPlanEquip", "cdsVd_PlanOper"}) {
    EXPECT_EQ(Get<platform::TClientDataSet>(form, cds).State(), platform::dsInactive) << cds;
  }
  // Pages: the operator page first and active.
  ASSERT_EQ(form.pgcPadrao->PageCount(), 2);
  EXPECT_EQ(form.pgcPadrao->Pages(0), form.tshPlanOper);
  EXPECT_EQ(form.pgcPadrao->Pages(1), form.tshPadrao);
  EXPECT_EQ(form.pgcPadrao->ActivePage(), form.tshPlanOper);
  EXPECT_EQ(form.tshPlanOper->Caption(), "Planejamento por Operador");
  EXPECT_EQ(form.tshPlanOper->ImageIndex(), 1);
  EXPECT_EQ(form.tshPadrao->Caption(), "Planejamento por Equipe");
  EXPECT_TRUE(form.tshPadrao->TabVisible());
  // Together with the next two lines this follows the parent chain upwards from the operator grid:
  // scroll box, panel, page. A break anywhere in it would put the grid on another page or on none.
  EXPECT_EQ(form.dbgTempPlanOper->Parent(), form.scbPlanejOper);
  EXPECT_EQ(form.scbPlanejOper->Parent(), form.panPlanejOper);
  EXPECT_EQ(form.panPlanejOper->Parent(), form.tshPlanOper);
  // Menu: the three new items first, the view check on the operator plan.
  ASSERT_GE(form.mnuOperacao->Count(), 3);
  EXPECT_EQ(form.mnuOperacao->Items(0), form.mnuPlanOper);
  EXPECT_EQ(form.mnuOperacao->Items(1), form.mnuPlanEquip);
  EXPECT_EQ(form.mnuOperacao->Items(2), form.mnuLinha4);
  EXPECT_EQ(form.mnuPlanOper->Caption(), "&Planejamento por Operador");
  EXPECT_EQ(form.mnuPlanEquip->Caption(), "Planejamento por &Equipe");
  EXPECT_TRUE(form.mnuLinha4->IsSeparator());
  // The checked menu item has to agree with the active page, which is also the operator plan.
  EXPECT_TRUE(form.mnuPlanOper->Checked());
  EXPECT_FALSE(form.mnuPlanEquip->Checked());
  EXPECT_FALSE(form.sbtImprimir->Enabled());
  EXPECT_FALSE(form.mnuListagem->Enabled());
  EXPECT_FALSE(form.mnuConfigImpressora->Enabled());
  // Filter panel.
  EXPECT_EQ(form.edtCdEquip->Text(), "");
  EXPECT_EQ(form.edtCdEquip->MaxLength(), 10);
  EXPECT_EQ(form.edtNmEquip->Text(), "");
  EXPECT_FALSE(form.edtNmEquip->Enabled());
  // No month is chosen although all twelve are listed; -1 is the index for no selection. The list
  // counts from zero, so index 2 is March and a month's number is its index plus one.
  EXPECT_EQ(form.cbbMes->ItemIndex(), -1);
  ASSERT_EQ(form.cbbMes->Items().size(), 12u);
  EXPECT_EQ(form.cbbMes->Items()[2], "Março");
  // The year starts at its lower limit, so value and minimum are the same number, and the text
  // shown has to agree with the value.
  EXPECT_EQ(form.speAno->Value(), 2008);
  EXPECT_EQ(form.speAno->MinValue(), 2008);
  EXPECT_EQ(form.speAno->MaxValue(), 2030);
  EXPECT_EQ(form.speAno->Text(), "2008");
  // The inputs the user fills in share one background colour, while the disabled team name,
  // checked after the loop, has the colour of a button face.
  for (platform::TControl* input :
       std::vector<platform::TControl*>{form.edtCdEquip, form.cbbMes, form.speAno}) {
    EXPECT_EQ(input->Color(), platform::clInfoBk) << input->Name();
  }
  EXPECT_EQ(form.edtNmEquip->Color(), platform::clBtnFace);
  for (platform::TLabel* label : {form.lblEquipe, form.lblMes, form.lblAno}) {
    EXPECT_TRUE(label->Font().Style.Bold) << label->Name();
    EXPECT_EQ(label->Font().Size, 8);
  }
  EXPECT_EQ(form.lblMes->Caption(), "Mês");
  EXPECT_EQ(form.btnEquipTrab->Hint(), "Pesquisar");
  // The heights have to add up: the filter panel starts at 28 and is 57 high, so it ends at 85,
  // exactly where the page control begins. Changing one of these numbers means changing the
  // others.
  EXPECT_EQ(form.panFiltro->Top(), 28);
  EXPECT_EQ(form.panFiltro->Height(), 57);
  EXPECT_EQ(form.pgcPadrao->Top(), 85);
  EXPECT_EQ(form.pgcPadrao->Height(), 402);
  // TabList() covers the whole form, so only the direct children of the filter panel are kept.
  // Their relative order is what counts; controls elsewhere may come between them without failing
  // the test. The disabled edtNmEquip keeps its place in the order.
  std::vector<platform::TWinControl*> tab_order;
  for (platform::TWinControl* c : form.TabList()) {
    if (c->Parent() == form.panFiltro) tab_order.push_back(c);
  }
  EXPECT_EQ(tab_order, (std::vector<platform::TWinControl*>{form.edtCdEquip, form.edtNmEquip,
                                                            form.cbbMes, form.speAno}));
  // Connection open, with host and port from the configuration; the process tree code
  // edited and shown through its picture.
  EXPECT_TRUE(form.netPlanejEquip->Connected());
  EXPECT_EQ(form.netPlanejEquip->ServerName(), "KDM05800.rdmPlanejEquip");
  EXPECT_EQ(form.netPlanejEquip->Host(), "127.0.0.1");
  // The port of the fixture's test server, so the connection can only have got it from the
  // configuration, not from a constant in the design.
  EXPECT_EQ(form.netPlanejEquip->Port(), server_.Port());
  EXPECT_FALSE(form.netPlanejEquip->ThrowException());
  EXPECT_EQ(form.cdsPlanOperCDARVPROCESS->EditMask(), kPicture);
}

// Uses one list of events twice, first to see that they are assigned and then that UnwireDesign
// has cleared them.
TEST_F(ScreenModel, DesignEventsAreBoundAndReleasedBeforeTheComponentsGo) {
  // The lambdas below hold the form by reference and look at the event each time they are called,
  // so the same list gives the current state before and after the unwiring. They must not be
  // called once the form is gone.
  screen::TfrmPlanejEquip& form = Create();
  // One event of every handler signature the design binds.
  const std::vector<std::pair<std::string, std::function<bool()>>> events = {
      {"OnActivate", [&] { return form.OnActivate.Assigned(); }},
      {"edtCdEquip.OnExit", [&] { return form.edtCdEquip->OnExit.Assigned(); }},
      {"edtCdEquip.OnChange", [&] { return form.edtCdEquip->OnChange.Assigned(); }},
      {"cbbMes.OnKeyDown", [&] { return form.cbbMes->OnKeyDown.Assigned(); }},
      {"speAno.OnKeyPress", [&] { return form.speAno->OnKeyPress.Assigned(); }},
      {"btnEquipTrab.OnBeforePesq", [&] { return form.btnEquipTrab->OnBeforePesq.Assigned(); }},
      {"btnEquipTrab.OnAfterPesq", [&] { return form.btnEquipTrab->OnAfterPesq.Assigned(); }},
      {"pgcPadrao.OnChange", [&] { return form.pgcPadrao->OnChange.Assigned(); }},
      {"dbgPlanOper.OnDrawColumnCell",
       [&] { return form.dbgPlanOper->OnDrawColumnCell.Assigned(); }},
      {"dbgPlanOper.OnColExit", [&] { return form.dbgPlanOper->OnColExit.Assigned(); }},
      {"mnuPlanEquip.OnClick", [&] { return form.mnuPlanEquip->OnClick.Assigned(); }},
      {"netPlanejEquip.BeforeConnect",
       [&] { return form.netPlanejEquip->BeforeConnect.Assigned(); }},
      {"cdsPlanOper.BeforePost", [&] { return form.cdsPlanOper->BeforePost.Assigned(); }},
      {"cdsTempPlanOper.AfterScroll", [&] { return form.cdsTempPlanOper->AfterScroll.Assigned(); }},
      {"cdsPlanEquipESTIMADO.OnGetText",
       [&] { return form.cdsPlanEquipESTIMADO->OnGetText.Assigned(); }},
      {"qryProcessoCDARVPROCESS.OnGetText",
       [&] { return form.qryProcessoCDARVPROCESS->OnGetText.Assigned(); }},
  };
  for (const auto& [name, assigned] : events) EXPECT_TRUE(assigned()) << name;
  // Not bound by this design: the delete key filter of the operator list is its own,
  // the plan grid has no key-down handler.
  EXPECT_TRUE(form.dbgTempPlanOper->OnKeyDown.Assigned());
  // The counterpart of the check above: a handler bound to the wrong one of the two grids would
  // show up here.
  EXPECT_FALSE(form.dbgPlanOper->OnKeyDown.Assigned());

  // Called while the form and its components are still alive, since the events are read again
  // right after it.
  screen::UnwireDesign(form);
  for (const auto& [name, assigned] : events) EXPECT_FALSE(assigned()) << name;
  // The standard form's own binding stays with the standard form.
  EXPECT_TRUE(form.dtsPadrao->OnStateChange.Assigned());
}

// Moves the configuration to a second server while the screen is connected to the first. The port
// taken at the first connect must not be kept for later ones.
TEST_F(ScreenModel, EveryConnectTakesTheServerAddressAnew) {
  screen::TfrmPlanejEquip& form = Create();
  nettest::TestServer other(nettest::AnswerAll(R"({"status":"ok","data":null})"));
  // Changes only the configuration; the connection opened by Create() is still the old one until
  // it is closed and opened again below.
  ConfigureHost(other.Port());
  form.netPlanejEquip->SetConnected(false);
  form.netPlanejEquip->SetConnected(true);
  EXPECT_EQ(form.netPlanejEquip->Port(), other.Port());
  // At least one request, not an exact number, so the test doesn't depend on how many calls a
  // connect makes.
  EXPECT_GE(other.Requests(), 1) << "the connection check went to the new address";
}

// A failed connect during creation has to surface as an exception and leave neither the global
// pointer nor a child window behind.
TEST_F(ScreenModel, CreationFailsWithoutTheServiceAndLeavesNoScreen) {
  int closed_port = 0;
  {
    // The server lives only within these braces. It supplies a port that was free a moment ago,
    // and its destruction at the closing brace leaves nothing listening there when the screen
    // tries to connect.
    nettest::TestServer gone(nettest::AnswerAll("null"));
    closed_port = gone.Port();
  }
  ConfigureHost(closed_port);
  EXPECT_THROW(Create(), platform::Exception);
  EXPECT_EQ(screen::frmPlanejEquip, nullptr);
  EXPECT_EQ(main_->MDIChildCount(), 0);
}

// The exception has to name the missing data module, so that whoever reads the message knows what
// must be created before the screen.
TEST_F(ScreenModel, CreationWithoutTheGeneralDataModuleFailsNamingIt) {
  delete framework::dtmDBGeral;
  try {
    Create();
    // Records the failure without leaving the test, so the two checks after the catch block still
    // run. An exception of a type unrelated to platform::Exception is not caught here and fails
    // the test by itself.
    ADD_FAILURE() << "created without dtmDBGeral";
  } catch (const platform::Exception& e) {
    EXPECT_NE(e.Message().find("dtmDBGeral"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(screen::frmPlanejEquip, nullptr);
  EXPECT_EQ(main_->MDIChildCount(), 0);
}

// Covers both sides of the clean-up: the registered screen clears the globals when it goes, and
// any other instance must leave them as they are.
TEST_F(ScreenModel, DestroyingTheScreenClearsTheGlobals) {
  screen::TfrmPlanejEquip& form = Create();
  // Set by hand so that the check for false after the delete proves a reset and not just an
  // untouched initial value.
  screen::boIdCriado = true;
  // The reference `form` is dangling from here on, so the checks below read the globals only.
  delete &form;
  EXPECT_EQ(screen::frmPlanejEquip, nullptr);
  EXPECT_FALSE(screen::boIdCriado);

  // Another instance going away leaves the globals of the registered one alone.
  screen::TfrmPlanejEquip& registered = Create();
  screen::boIdCriado = true;
  // Built with new instead of Create(), so it is a second instance beside the registered one. A
  // destructor that cleared the globals without comparing the pointer with itself would fail the
  // two checks below.
  auto* other = new screen::TfrmPlanejEquip(&app_);
  delete other;
  EXPECT_EQ(screen::frmPlanejEquip, &registered);
  EXPECT_TRUE(screen::boIdCriado);
}

}  // namespace
}  // namespace screentest
