/*
 * Describes the standard grid form as constant tables, which the form builder turns into live
 * components. Most rows tie a component's name to the StandardComponents member that receives it,
 * so the builder can fill the members as it goes. Rows refer to one another by name in strings,
 * for parents and data sources. The compiler does not check those strings, so renaming a component
 * means changing each string that names it as well.
 */
#include "framework/frm/frmpadrgrid_design.h"

#include <array>

namespace framework {
namespace {

using namespace form;
using S = StandardComponents;

// The name and the member pointer come from the same token, so they cannot drift apart, and a name
// that StandardComponents lacks does not compile. Designated initialisers must follow declaration
// order, so OWN has to come first in a row.
#define OWN(m) .name = #m, .member = &S::m

// The three stacked bands in kControls end at 28 + 459 + 30 = 517, within this height, and
// kFullWidth is 8 less than this width.
constexpr WindowSpec kWindow{.width = 897, .height = 551};

// mnuMenu must keep this name, as kMenuItems hangs mnuOperacao under it.
constexpr std::array kComponents{
    ComponentSpec<S>{OWN(mnuMenu), .kind = ComponentKind::MainMenu},
    ComponentSpec<S>{OWN(msgPadrao), .kind = ComponentKind::Messages},
};

// This page is the parent that panDbgPadrao names, so the grid's chain of containers starts here.
constexpr std::array kPages{PageSpec<S>{OWN(tshPadrao), .caption = "Padrão"}};

// Shared by the toolbar, navigator and page area so that their right edges line up.
constexpr int kFullWidth = 889;

// A standard command's toolbar button: 25 wide from the left, in command order.
constexpr ControlSpec<S> Button(ControlSpec<S> row, int index) {
  // The row arrives by value with only its name, member and text; whatever it held in the fields
  // below is overwritten.
  row.kind = ControlKind::SpeedButton;
  row.parent = "panMenu";
  // Buttons touch without a gap: index 3 starts at 2 + 75 = 77 and ends at 102, where index 4
  // starts.
  row.left = 2 + 25 * index;
  row.top = 2;
  row.width = 25;
  row.height = 24;
  return row;
}

// Containers stand before the controls placed in them. The last standard button ends at 202 and
// the print button starts at 210, which makes the gap of 8. Inserting a standard command means
// renumbering the indexes after it and moving the print button.
constexpr std::array kControls{
    // Toolbar: the standard commands, the print button after a gap, the screen code.
    ControlSpec<S>{OWN(panMenu), .kind = ControlKind::Panel, .left = 0, .top = 0,
                   .width = kFullWidth, .height = 28, .align = Align::Top},
    Button({OWN(sbtIncluir), .text = "Incluir"}, 0),
    Button({OWN(sbtAlterar), .text = "Alterar"}, 1),
    Button({OWN(sbtExcluir), .text = "Excluir"}, 2),
    Button({OWN(sbtComandoA), .text = "Comando A"}, 3),
    Button({OWN(sbtComandoB), .text = "Comando B"}, 4),
    Button({OWN(sbtCancelar), .text = "Cancelar"}, 5),
    Button({OWN(sbtGravar), .text = "Gravar"}, 6),
    Button({OWN(sbtVerificar), .text = "Atualizar"}, 7),
    ControlSpec<S>{OWN(sbtImprimir), .kind = ControlKind::FlatButton, .parent = "panMenu",
                   .left = 2 + 25 * 8 + 8, .top = 2, .width = 25, .height = 24, .text = "Imprimir"},
    ControlSpec<S>{OWN(lblCodTela), .kind = ControlKind::Label, .parent = "panMenu", .left = 800,
                   .top = 7, .width = 80, .height = 13},

    // Navigator and the current row's description.
    ControlSpec<S>{OWN(panNavigator), .kind = ControlKind::Panel, .left = 0, .top = 487,
                   .width = kFullWidth, .height = 30, .align = Align::Bottom},
    ControlSpec<S>{OWN(dbnPadrao), .kind = ControlKind::Navigator, .parent = "panNavigator",
                   .left = 4, .top = 3, .width = 240, .height = 25, .data_source = "dtsPadrao"},
    ControlSpec<S>{OWN(dbtPadrao), .kind = ControlKind::DBText, .parent = "panNavigator",
                   .left = 252, .top = 8, .width = 620, .height = 13, .data_source = "dtsPadrao"},

    // Page area: the standard page holds a panel holding a scroll box holding the grid.
    ControlSpec<S>{OWN(pgcPadrao), .kind = ControlKind::PageControl, .left = 0, .top = 28,
                   .width = kFullWidth, .height = 459, .align = Align::Client},
    ControlSpec<S>{OWN(panDbgPadrao), .kind = ControlKind::Panel, .parent = "tshPadrao",
                   .align = Align::Client, .bevel = false},
    ControlSpec<S>{OWN(scbFolhaDados), .kind = ControlKind::ScrollBox, .parent = "panDbgPadrao",
                   .align = Align::Client, .border = false},
    ControlSpec<S>{OWN(dbgPadrao), .kind = ControlKind::DBGrid, .parent = "scbFolhaDados",
                   .align = Align::Client},
};

// Operação and its items, in menu order: the commands' items, separators ("-") and the
// print items.
constexpr std::array kMenuItems{
    MenuItemSpec<S>{OWN(mnuOperacao), .parent = "mnuMenu", .caption = "&Operação"},
    MenuItemSpec<S>{OWN(mnuIncluir), .parent = "mnuOperacao", .caption = "&Incluir"},
    MenuItemSpec<S>{OWN(mnuAlterar), .parent = "mnuOperacao", .caption = "&Alterar"},
    MenuItemSpec<S>{OWN(mnuExcluir), .parent = "mnuOperacao", .caption = "&Excluir"},
    MenuItemSpec<S>{OWN(mnuLinha1), .parent = "mnuOperacao", .caption = "-"},
    MenuItemSpec<S>{OWN(mnuComandoA), .parent = "mnuOperacao", .caption = "Comando &A"},
    MenuItemSpec<S>{OWN(mnuComandoB), .parent = "mnuOperacao", .caption = "Comando &B"},
    MenuItemSpec<S>{OWN(mnuLinha2), .parent = "mnuOperacao", .caption = "-"},
    MenuItemSpec<S>{OWN(mnuCancelar), .parent = "mnuOperacao", .caption = "&Cancelar"},
    MenuItemSpec<S>{OWN(mnuGravar), .parent = "mnuOperacao", .caption = "&Gravar"},
    MenuItemSpec<S>{OWN(mnuLinha3), .parent = "mnuOperacao", .caption = "-"},
    MenuItemSpec<S>{OWN(mnuListagem), .parent = "mnuOperacao", .caption = "&Listagem"},
    MenuItemSpec<S>{OWN(mnuConfigImpressora), .parent = "mnuOperacao",
                    .caption = "Configurar i&mpressora"},
};

// The data source the commands act on; the screen points it at its dataset.
constexpr std::array kDataSources{DataSourceSpec<S>{OWN(dtsPadrao)}};

// The grid keeps the platform's options; a screen sets its own.
constexpr std::array kGrids{
    GridSpec{.name = "dbgPadrao", .data_source = "dtsPadrao", .apply_options = false}};

#undef OWN

// The kGrids row carries no member pointer, so its name must match the dbgPadrao control row
// exactly.
constexpr FormTables<S> kTables{
    .window = kWindow,
    .components = kComponents,
    .pages = kPages,
    .controls = kControls,
    .menu_items = kMenuItems,
    .data_sources = kDataSources,
    .grids = kGrids,
};

}  // namespace

// The tables are compile-time constants with static storage, so the reference is valid even during
// another file's static initialisation.
const FormTables<S>& StandardFormTables() { return kTables; }

}  // namespace framework
