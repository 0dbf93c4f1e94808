// A second screen built from tables with the framework's form builder alone: a small
// shift register on the standard grid form, with its own panel, edit, dataset, field and
// data source, the inherited grid, a message table and one event; then the toolbar,
// menu and data-aware rows the standard form itself is written in. Then the builder's
// refusals of tables that name what the form does not have.
#include "framework/frm/form_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/headless.h"

namespace {

using namespace framework::form;
using platform::TObject;

// The builder fills these through the member pointers in the tables; a member no row names stays
// null. They sit in a struct of their own so that the tables can point at them before the form
// class is defined.
struct ShiftComponents {
  platform::TPanel* panCabecalho = nullptr;
  platform::TEdit* edtCodigo = nullptr;
  platform::TClientDataSet* cdsTurno = nullptr;
  platform::TStringField* cdsTurnoCDTURNO = nullptr;
  platform::TDataSource* dtsTurno = nullptr;
  // Only in the toolbar-and-menu design.
  platform::TSpeedButton* sbtFechar = nullptr;
  framework::TButtonFlat* sbtAjuda = nullptr;
  platform::TDBNavigator* dbnTurno = nullptr;
  platform::TDBText* dbtTurno = nullptr;
  platform::TDataSource* dtsLivre = nullptr;
  framework::TMessages* msgTurno = nullptr;
  framework::TMenuItem* mnuTurno = nullptr;
  framework::TMenuItem* mnuTurnoNovo = nullptr;
  framework::TMenuItem* mnuTurnoFim = nullptr;
  framework::TMenuItem* mnuOperTurno = nullptr;
};
using C = ShiftComponents;

// Declared ahead because the design holds wiring rows for this class, while the class itself takes
// a design in its constructor.
class TfrmTurno;
using Wiring = std::vector<WiringSpec<TfrmTurno>>;

// The register's design; a test changes its copy before building.
struct ShiftDesign {
  // Holds the parts that no test changes: the window and views of the static arrays below. The
  // remaining tables are put in by Tables().
  FormTables<C> tables{
      .window = {.name = "frmTurno",
                 .caption = "Turnos",
                 .screen_code = "KDM01000",
                 .left = 10,
                 .top = 20,
                 .width = 600,
                 .height = 400},
      .grids = grids,
      .columns = columns,
      .messages = messages,
  };
  // Tests reach these rows by position: index 0 is the panel, index 1 the edit that stands on it.
  std::vector<ControlSpec<C>> controls{
      {.name = "panCabecalho",
       .member = &C::panCabecalho,
       .kind = ControlKind::Panel,
       .parent = "frmTurno",
       .height = 40,
       .align = Align::Top,
       .bevel = false},
      {.name = "edtCodigo",
       .member = &C::edtCodigo,
       .kind = ControlKind::Edit,
       .parent = "panCabecalho",
       .left = 8,
       .top = 8,
       .width = 60,
       .height = 21,
       .tab_order = 0,
       .max_length = 3,
       .colour = Colour::Input},
  };
  std::vector<DataSetSpec<C>> datasets{{.name = "cdsTurno", .member = &C::cdsTurno}};
  std::vector<FieldSpec<C>> fields{{.dataset = "cdsTurno",
                                    .name = "cdsTurnoCDTURNO",
                                    .member = &C::cdsTurnoCDTURNO,
                                    .column = "CDTURNO",
                                    .size = 3,
                                    .label = "Código"}};
  std::vector<DataSourceSpec<C>> sources{
      {.name = "dtsTurno", .member = &C::dtsTurno, .dataset = "cdsTurno"}};
  std::vector<ComponentSpec<C>> components;
  std::vector<MenuItemSpec<C>> menu_items;
  // Static, so the views kept in `tables` stay valid in each copy of a design and after the design
  // is gone.
  static constexpr std::array grids{
      GridSpec{.name = "dbgPadrao", .inherited = true, .data_source = "dtsTurno"}};
  static constexpr std::array columns{
      ColumnSpec{.grid = "dbgPadrao", .field = "CDTURNO", .title = "Turno", .width = 50}};
  // The part before the bar is the key that Msg() looks up, the part after it the text it returns.
  static constexpr std::array<std::string_view, 1> messages{"TURNO_INF|Turno deve ser informado"};
  Wiring wiring;

  // Defined below TfrmTurno, since the wiring takes the address of one of its methods and needs
  // the complete class.
  ShiftDesign();
  // Puts the tables together at the moment of building. Had the vectors been entered in `tables`
  // when the design was made, a row pushed by a test afterwards would be missing.
  FormTables<C> Tables() const {
    FormTables<C> t = tables;
    t.controls = controls;
    t.datasets = datasets;
    t.fields = fields;
    t.data_sources = sources;
    t.components = components;
    t.menu_items = menu_items;
    return t;
  }
};

// A form that is its own component holder: BuildForm writes the members inherited from
// ShiftComponents and binds events to the methods declared here.
class TfrmTurno : public framework::TfrmPadraoGrid, public ShiftComponents {
 public:
  // The standard form is complete before the body runs, so the tables can refer to its grid and
  // menus. The wiring is copied because tests pass designs that die right after the build, while
  // the destructor still needs the rows. When BuildForm throws, this class's destructor does not
  // run; the bases and wiring_ are still destroyed.
  TfrmTurno(platform::TComponent* owner, const ShiftDesign& design)
      : TfrmPadraoGrid(owner), wiring_(design.wiring) {
    BuildForm(*this, design.Tables(), std::span<const WiringSpec<TfrmTurno>>(wiring_));
  }
  // Clears the bindings while the methods and wiring_ still exist; the base class takes down the
  // rest of the form afterwards.
  ~TfrmTurno() override { UnwireForm(*this, std::span<const WiringSpec<TfrmTurno>>(wiring_)); }

  void edtCodigoChange(TObject&) { ++changes; }
  // Serves the refusals test: it takes a TDataSet&, which does not fit an event that passes a
  // TObject&.
  void cdsTurnoAfterPost(platform::TDataSet&) {}

  int changes = 0;

 private:
  Wiring wiring_;
};

// An empty component name stands for the form itself. The second row carries true and no method
// and is accepted; a row with false and no method is refused, as the refusals test shows.
ShiftDesign::ShiftDesign()
    : wiring{{"edtCodigo", "OnChange", "edtCodigoChange", false, &TfrmTurno::edtCodigoChange},
             {"", "OnCreate", "FormCreate", true, {}}} {}

class FormBuilderTest : public ::testing::Test {
 protected:
  // The main form is created first, so that the screens are built in an application that already
  // has one.
  FormBuilderTest() { app_.CreateForm(main_); }

  // The form is given to app_ as its owner, so tests keep a plain reference and do not delete it.
  // If the constructor throws, the new expression releases the memory and the exception goes on to
  // the test.
  TfrmTurno& Build(const ShiftDesign& design) { return *new TfrmTurno(&app_, design); }

  // The backend and the dialogs are declared before app_, which is constructed from them and must
  // be destroyed first.
  platform::HeadlessBackend backend_;
  platform::HeadlessDialogs dialogs_;
  platform::TApplication app_{backend_, dialogs_};
  platform::TForm* main_ = nullptr;
};

// Follows one design from its tables to the finished form, then fires the wired event, clears the
// wiring and fires it again.
TEST_F(FormBuilderTest, BuildsASecondScreenFromItsTables) {
  TfrmTurno& form = Build(ShiftDesign{});
  EXPECT_EQ(form.Name(), "frmTurno");
  EXPECT_EQ(form.Caption(), "Turnos");
  EXPECT_EQ(form.lblCodTela->Caption(), "KDM01000");
  // Every member is the component of its row's name, owned by the form.
  const std::pair<const char*, platform::TComponent*> members[] = {
      {"panCabecalho", form.panCabecalho},
      {"edtCodigo", form.edtCodigo},
      {"cdsTurno", form.cdsTurno},
      {"cdsTurnoCDTURNO", form.cdsTurnoCDTURNO},
      {"dtsTurno", form.dtsTurno}};
  // Three things must agree for each row: the pointer written through the member, the component
  // found under the name, and the form as owner.
  for (const auto& [name, member] : members) {
    ASSERT_NE(member, nullptr) << name;
    EXPECT_EQ(form.FindComponent(name), member) << name;
    EXPECT_EQ(member->Owner(), &form) << name;
  }
  EXPECT_EQ(form.panCabecalho->Parent(), &form);
  EXPECT_EQ(form.edtCodigo->Parent(), form.panCabecalho);
  EXPECT_EQ(form.edtCodigo->MaxLength(), 3);
  EXPECT_EQ(form.edtCodigo->Width(), 60);
  EXPECT_EQ(form.cdsTurnoCDTURNO->DataSet(), form.cdsTurno);
  EXPECT_EQ(form.cdsTurnoCDTURNO->Size(), 3);
  EXPECT_EQ(form.cdsTurnoCDTURNO->DisplayLabel(), "Código");
  EXPECT_EQ(form.dtsTurno->DataSet(), form.cdsTurno);
  // The grid was not made by these tables: its row is marked inherited, so the builder looks up
  // the standard form's grid, links it to dtsTurno and gives it the one column.
  EXPECT_EQ(form.dbgPadrao->DataSource(), form.dtsTurno);
  ASSERT_EQ(form.dbgPadrao->Columns().Count(), 1);
  EXPECT_EQ(form.dbgPadrao->Columns()[0].FieldName(), "CDTURNO");
  EXPECT_EQ(form.dbgPadrao->Columns()[0].TitleCaption(), "Turno");
  EXPECT_EQ(form.msgPadrao->Msg("TURNO_INF"), "Turno deve ser informado");

  // The one event runs the form's method until the wiring is cleared.
  form.edtCodigo->SetText("M");
  EXPECT_EQ(form.changes, 1);
  // The rows come from a new design, not from the form's own copy, so bindings are found by what
  // the rows say and not by which rows they are. The form's destructor clears the same wiring
  // again, which means that doing it twice must be harmless.
  UnwireForm(form, std::span<const WiringSpec<TfrmTurno>>(ShiftDesign{}.wiring));
  EXPECT_FALSE(form.edtCodigo->OnChange.Assigned());
  form.edtCodigo->SetText("T");
  EXPECT_EQ(form.changes, 1);
  // The standard form's own binding stays with it.
  EXPECT_TRUE(form.dtsPadrao->OnStateChange.Assigned());
}

// The rows the standard form is written in, used by a screen of its own: toolbar buttons
// whose text is caption and hint, data-aware controls linked to a data source made
// after them, a data source with no dataset yet, a component with no place on screen,
// and menu items under the menu bar, under an item of their own and under Operação.
TEST_F(FormBuilderTest, BuildsToolbarDataAwareAndMenuRowsOfItsOwn) {
  ShiftDesign design;
  // Takes the row by value and sets its parent, so the four added controls share the header panel
  // without repeating it.
  const auto on_header = [](ControlSpec<C> row) {
    row.parent = "panCabecalho";
    return row;
  };
  design.controls.push_back(on_header({.name = "sbtFechar",
                                       .member = &C::sbtFechar,
                                       .kind = ControlKind::SpeedButton,
                                       .left = 80,
                                       .top = 4,
                                       .width = 25,
                                       .height = 24,
                                       .text = "Fechar"}));
  design.controls.push_back(on_header({.name = "sbtAjuda",
                                       .member = &C::sbtAjuda,
                                       .kind = ControlKind::FlatButton,
                                       .text = "Ajuda"}));
  design.controls.push_back(on_header({.name = "dbnTurno",
                                       .member = &C::dbnTurno,
                                       .kind = ControlKind::Navigator,
                                       .data_source = "dtsTurno"}));
  design.controls.push_back(on_header({.name = "dbtTurno",
                                       .member = &C::dbtTurno,
                                       .kind = ControlKind::DBText,
                                       .data_source = "dtsTurno"}));
  // Names no dataset, and the builder must take that as a valid row and leave the link null,
  // unlike a name it cannot find.
  design.sources.push_back({.name = "dtsLivre", .member = &C::dtsLivre});
  design.components.push_back(
      {.name = "msgTurno", .member = &C::msgTurno, .kind = ComponentKind::Messages});
  design.menu_items = {
      {.name = "mnuTurno", .member = &C::mnuTurno, .parent = "mnuMenu", .caption = "&Turno"},
      {.name = "mnuTurnoNovo",
       .member = &C::mnuTurnoNovo,
       .parent = "mnuTurno",
       .caption = "&Novo"},
      {.name = "mnuTurnoFim", .member = &C::mnuTurnoFim, .parent = "mnuTurno", .caption = "&Fim"},
      {.name = "mnuOperTurno",
       .member = &C::mnuOperTurno,
       .parent = "mnuOperacao",
       .caption = "Tur&no"},
  };
  TfrmTurno& form = Build(design);

  EXPECT_EQ(form.sbtFechar->Parent(), form.panCabecalho);
  EXPECT_EQ(form.sbtFechar->Left(), 80);
  // The two buttons have different pointer types; the cast gives the braced list a single element
  // type to loop over.
  for (platform::TSpeedButton* button :
       {form.sbtFechar, static_cast<platform::TSpeedButton*>(form.sbtAjuda)}) {
    EXPECT_TRUE(button->Flat()) << button->Name();
    EXPECT_EQ(button->Hint(), button->Caption()) << button->Name();
  }
  EXPECT_EQ(form.sbtAjuda->Caption(), "Ajuda");
  EXPECT_EQ(form.dbnTurno->DataSource(), form.dtsTurno);
  EXPECT_EQ(form.dbtTurno->DataSource(), form.dtsTurno);
  ASSERT_NE(form.dtsLivre, nullptr);
  EXPECT_EQ(form.dtsLivre->DataSet(), nullptr);
  ASSERT_NE(form.msgTurno, nullptr);
  EXPECT_EQ(form.msgTurno->Owner(), &form);

  // Each parent's rows go to its front in table order, whatever came before them.
  platform::TMenuItem& bar = form.mnuMenu->Items();
  // The bar holds Operação from the standard form and the new Turno, which goes in front although
  // it was added later.
  ASSERT_EQ(bar.Count(), 2);
  EXPECT_EQ(bar.Items(0), form.mnuTurno);
  EXPECT_EQ(bar.Items(1), form.mnuOperacao);
  ASSERT_EQ(form.mnuTurno->Count(), 2);
  EXPECT_EQ(form.mnuTurno->Items(0), form.mnuTurnoNovo);
  EXPECT_EQ(form.mnuTurno->Items(1), form.mnuTurnoFim);
  // mnuOperTurno takes place 0 and pushes mnuIncluir, the first item of the standard form, to
  // place 1.
  EXPECT_EQ(form.mnuOperacao->Items(0), form.mnuOperTurno);
  EXPECT_EQ(form.mnuOperacao->Items(1), form.mnuIncluir);
}

// Each case spoils one thing in an otherwise valid design and lists the texts the error must
// contain, so that whoever reads it can find the faulty row.
TEST_F(FormBuilderTest, RefusesTablesNamingWhatIsWrong) {
  struct Case {
    const char* what;
    std::function<void(ShiftDesign&)> change;
    std::vector<std::string> named;  // every text the refusal must hold
  };
  // Positions refer to the default design: controls[1] is the edit and wiring[0] its OnChange row.
  // In the case of the wrong type, the kind becomes Label while the member still points to a
  // TEdit, so the component that is built does not fit the pointer.
  const Case cases[] = {
      {"a parent the form does not have",
       [](ShiftDesign& d) { d.controls[1].parent = "panRodape"; },
       {"panRodape"}},
      {"a field of a dataset the form does not have",
       [](ShiftDesign& d) { d.fields[0].dataset = "cdsEscala"; },
       {"cdsEscala"}},
      {"a wired component the form does not have",
       [](ShiftDesign& d) { d.wiring[0].component = "edtNome"; },
       {"edtNome"}},
      {"a member of another type than its component",
       [](ShiftDesign& d) { d.controls[1].kind = ControlKind::Label; },
       {"Desenho da tela KDM01000", "membro edtCodigo", "outro tipo"}},
      {"an event the component does not have",
       [](ShiftDesign& d) { d.wiring[0].event = "OnColEnter"; },
       {"Desenho da tela KDM01000", "edtCodigo", "OnColEnter", "edtCodigoChange"}},
      {"an event of another signature than the method",
       [](ShiftDesign& d) {
         // The name and the method change together: the name is what the message shows, the method
         // is what fails to fit OnChange.
         d.wiring[0].handler = "cdsTurnoAfterPost";
         d.wiring[0].method = &TfrmTurno::cdsTurnoAfterPost;
       },
       {"edtCodigo", "OnChange", "cdsTurnoAfterPost"}},
      {"an event on the form itself it does not have",
       [](ShiftDesign& d) { d.wiring[0].component = ""; },
       {"frmTurno", "OnChange"}},
      {"a wired event without its method",
       [](ShiftDesign& d) { d.wiring[0].method = {}; },
       {"OnChange", "edtCodigo", "não tem método"}},
      {"a data source given to a control that shows no data",
       [](ShiftDesign& d) { d.controls[1].data_source = "dtsTurno"; },
       {"edtCodigo"}},
      {"a data-aware control of a data source the form does not have",
       [](ShiftDesign& d) {
         d.controls.push_back({.name = "dbtTurno",
                               .member = &C::dbtTurno,
                               .kind = ControlKind::DBText,
                               .parent = "panCabecalho",
                               .data_source = "dtsEscala"});
       },
       {"dtsEscala"}},
      {"a menu item under a component that is no menu",
       [](ShiftDesign& d) {
         // edtCodigo does exist on the form, so this refusal is about the kind of parent and not
         // about a missing name.
         d.menu_items.push_back(
             {.name = "mnuTurno", .member = &C::mnuTurno, .parent = "edtCodigo"});
       },
       {"edtCodigo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new design for each case keeps one change from spilling into the next.
    ShiftDesign design;
    c.change(design);
    try {
      Build(design);
      ADD_FAILURE() << "built";
    } catch (const platform::Exception& e) {
      for (const std::string& text : c.named) {
        EXPECT_NE(e.Message().find(text), std::string::npos) << e.Message();
      }
    }
    // A refused form leaves nothing behind on the application.
    EXPECT_EQ(app_.FindComponent("frmTurno"), nullptr);
  }
}

}  // namespace
