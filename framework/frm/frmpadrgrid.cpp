/*
 * Builds the standard grid form from its design tables, binds its commands and enables them
 * according to the state of the main dataset. Building comes first, since binding and enabling use
 * the components it creates. A click or a shortcut runs a handler that acts on DataSetPadrao(); a
 * state change reported by dtsPadrao then recomputes which commands are enabled. The shortcut list
 * is shared: binding and AddCommand fill it, AddCommand checks it for clashes and ShortCutKey
 * searches it. The destructor unbinds the clicks again.
 */
#include "framework/frm/frmpadrgrid.h"

#include <span>
#include <string>

#include "framework/frm/form_builder.h"
#include "framework/frm/frmpadrgrid_design.h"
#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/keys.h"

namespace framework {
namespace {

const char kConfirmDelete[] = "Confirma exclusão?";
const char kNoPrinting[] = "Impressão e listagens não estão disponíveis nesta versão";

template <class T>
T* Make(platform::TComponent* owner, const char* name) {
  T* c = new T(owner);
  c->SetName(name);
  return c;
}

// For visual controls, which need a parent to sit on. Menu items use Make alone and get their
// place by being inserted into a menu.
template <class T>
T* Place(platform::TComponent* owner, platform::TWinControl* parent, const char* name) {
  T* c = Make<T>(owner, name);
  c->SetParent(parent);
  return c;
}

// The standard commands, written once, in toolbar and menu order (their buttons and items
// are rows of the standard form's design): the button, the menu item (none for refresh),
// the method both run and the shortcut. Shortcuts are keys no control of the form uses
// itself, so a shortcut never takes a key from the grid or an edit. The print command is the flat
// button after a gap and is listed apart.
struct StandardCommand {
  // Pointers to members rather than to objects, so one constant table serves any instance of the
  // form.
  platform::TSpeedButton* TfrmPadraoGrid::*button;
  TMenuItem* TfrmPadraoGrid::*item;  // null: no menu item
  void (TfrmPadraoGrid::*method)(platform::TObject&);
  platform::TShortCut shortcut;
};

using platform::ssCtrl;
using platform::ssShift;
using F = TfrmPadraoGrid;

// Read by both BindCommands and the destructor, so a new row is bound and unbound without further
// code. Its enabled state is not covered: that needs a row in ApplyCommandState as well.
const StandardCommand kCommands[] = {
    {&F::sbtIncluir, &F::mnuIncluir, &F::sbtIncluirClick, {'I', ssCtrl}},
    {&F::sbtAlterar, &F::mnuAlterar, &F::sbtAlterarClick, {'E', ssCtrl}},
    {&F::sbtExcluir, &F::mnuExcluir, &F::sbtExcluirClick, {'D', ssCtrl}},
    {&F::sbtComandoA, &F::mnuComandoA, &F::sbtComandoAClick, {'A', ssCtrl | ssShift}},
    {&F::sbtComandoB, &F::mnuComandoB, &F::sbtComandoBClick, {'B', ssCtrl | ssShift}},
    {&F::sbtCancelar, &F::mnuCancelar, &F::sbtCancelarClick, {'Z', ssCtrl}},
    {&F::sbtGravar, &F::mnuGravar, &F::sbtGravarClick, {'G', ssCtrl}},
    {&F::sbtVerificar, nullptr, &F::sbtVerificarClick, {platform::VK_F5, {}}},
};
constexpr platform::TShortCut kPrintShortCut{'P', ssCtrl};

}  // namespace

TfrmPadraoGrid::TfrmPadraoGrid(platform::TComponent* owner) : platform::TForm(owner) {
  form::BuildForm(*this, StandardFormTables(), std::span<const form::WiringSpec<F>>{});
  // Screen commands start 8 pixels right of the print button: with Left 200 and Width 25 the first
  // one goes to 233 and the next to 258.
  next_button_left_ = sbtImprimir->Left() + sbtImprimir->Width() + 8;
  BindCommands();
  ApplyCommandState();
}

void TfrmPadraoGrid::BindCommands() {
  // Bindings by name: each calls the virtual method, so a screen's override runs.
  dtsPadrao->OnStateChange.Bind([this](platform::TObject& s) { dtsPadraoStateChange(s); });
  for (const StandardCommand& c : kCommands) {
    const auto m = c.method;
    platform::TSpeedButton* button = this->*c.button;
    button->OnClick.Bind([this, m](platform::TObject& s) { (this->*m)(s); });
    button->SetShortCut(c.shortcut);
    // Only the button is registered, because ShortCutKey clicks the button and asks it whether the
    // command is enabled.
    shortcuts_.push_back({c.shortcut, button});
    if (c.item == nullptr) continue;
    TMenuItem* item = this->*c.item;
    item->SetShortCut(c.shortcut);
    item->OnClick.Bind([this, m](platform::TObject& s) { (this->*m)(s); });
  }
  // Printing: the button and its menu item show one shortcut; the menu items keep their
  // own methods.
  sbtImprimir->OnClick.Bind([this](platform::TObject& s) { sbtImprimirClick(s); });
  sbtImprimir->SetShortCut(kPrintShortCut);
  shortcuts_.push_back({kPrintShortCut, sbtImprimir});
  mnuListagem->SetShortCut(kPrintShortCut);
  mnuListagem->OnClick.Bind([this](platform::TObject& s) { mnuListagemClick(s); });
  mnuConfigImpressora->OnClick.Bind([this](platform::TObject& s) { mnuConfigImpressoraClick(s); });
}

// Checks names and shortcut before it creates anything, so a throw leaves the form unchanged. The
// clicks are not bound here; the new button and item come back to the caller with their enabled
// state untouched.
TfrmPadraoGrid::OwnCommand TfrmPadraoGrid::AddCommand(const std::string& button_name,
                                                      const std::string& item_name,
                                                      const std::string& caption,
                                                      platform::TShortCut shortcut,
                                                      bool share_shortcut) {
  for (const std::string& name : {button_name, item_name}) {
    if (FindComponent(name) != nullptr) {
      throw platform::Exception("O comando " + name + " já existe na tela");
    }
  }
  if (shortcut.Empty()) throw platform::Exception("O comando " + button_name + " não tem atalho");
  // Sharing must be asked for: Ctrl+E already belongs to sbtAlterar, so another command with it
  // throws unless share_shortcut is set.
  for (const auto& [taken, button] : shortcuts_) {
    if (taken == shortcut && !share_shortcut) {
      throw platform::Exception("O atalho " + platform::ShortCutText(shortcut) + " de " +
                                button_name + " já é de " + button->Name());
    }
  }
  // The button shows the caption without access-key marks, so "&Fechar" becomes "Fechar"; the menu
  // item keeps the original text.
  std::string plain;
  for (char c : caption) {
    if (c != '&') plain += c;
  }
  OwnCommand c;
  c.button = Place<platform::TSpeedButton>(this, panMenu, button_name.c_str());
  c.button->SetHint(plain);
  c.button->SetCaption(plain);
  c.button->SetFlat(true);
  c.button->SetBounds(next_button_left_, 2, 25, 24);
  c.button->SetShortCut(shortcut);
  // The step equals the button width set above, so successive commands stand side by side without
  // a gap. Change both together.
  next_button_left_ += 25;
  c.item = Make<TMenuItem>(this, item_name.c_str());
  c.item->SetCaption(caption);
  c.item->SetShortCut(shortcut);
  // Inserted just before mnuLinha2. Since that item moves down with each insertion, commands
  // appear in the menu in the order they were added.
  mnuOperacao->Insert(mnuOperacao->IndexOf(mnuLinha2), c.item);
  shortcuts_.push_back({shortcut, c.button});
  own_commands_.push_back(c);
  return c;
}

// The handlers bound here capture this. They are cleared while the components still exist, so an
// event fired during the later teardown of the base form cannot call into a destroyed object. The
// buttons and items of own_commands_ must therefore outlive this body.
TfrmPadraoGrid::~TfrmPadraoGrid() {
  dtsPadrao->OnStateChange.Clear();
  for (const OwnCommand& c : own_commands_) {
    c.button->OnClick.Clear();
    c.item->OnClick.Clear();
  }
  for (const StandardCommand& c : kCommands) {
    (this->*c.button)->OnClick.Clear();
    if (c.item != nullptr) (this->*c.item)->OnClick.Clear();
  }
  sbtImprimir->OnClick.Clear();
  mnuListagem->OnClick.Clear();
  mnuConfigImpressora->OnClick.Clear();
}

bool TfrmPadraoGrid::ShortCutKey(uint16_t vk, platform::TShiftState shift) {
  // A shared shortcut goes to the one of its commands that is enabled (they never are
  // at the same time); a shortcut of the form does nothing else while none is.
  bool taken = false;
  for (const auto& [shortcut, button] : shortcuts_) {
    // The modifiers must match exactly: Ctrl+Shift+A does not trigger a shortcut defined as
    // Ctrl+A.
    if (shortcut.vk != vk || shortcut.shift != shift) continue;
    taken = true;
    if (!button->Enabled()) continue;
    button->UserClick();  // only while the button is showing
    // Leave right after the click: its handler may change the state and enable another command
    // with the same shortcut, which would then run on the same key press.
    return true;
  }
  // True even if nothing was clicked: Ctrl+G while browsing finds sbtGravar disabled, yet the key
  // counts as taken.
  return taken;
}

void TfrmPadraoGrid::DoCreate() {
  FormCreate(*this);
  platform::TForm::DoCreate();
}

// Works from its arguments alone. Browsing an empty or null dataset leaves incluir, comando_a and
// comando_b on; editing or inserting leaves only cancelar and gravar on; in other states, such as
// a closed dataset, everything is off.
TfrmPadraoGrid::CommandState TfrmPadraoGrid::CommandsForState(platform::TDataSetState state,
                                                              const platform::TDataSet* dataset) {
  CommandState c;
  const bool browse = state == platform::dsBrowse;
  const bool editing = state == platform::dsEdit || state == platform::dsInsert;
  // The order matters: the dataset is asked for rows only while browsing and only if there is one.
  const bool has_row = browse && dataset != nullptr && !dataset->IsEmpty();
  c.incluir = browse;
  c.alterar = has_row;
  c.excluir = has_row;
  c.comando_a = browse;
  c.comando_b = browse;
  c.cancelar = editing;
  c.gravar = editing;
  return c;
}

void TfrmPadraoGrid::ApplyCommandState() {
  const CommandState c = CommandsForState(dtsPadrao->State(), DataSetPadrao());
  // Button and menu item are set from one flag, so they cannot disagree. The refresh and print
  // commands have no row and keep their enabled state whatever the dataset does.
  const struct {
    platform::TSpeedButton* button;
    TMenuItem* item;
    bool enabled;
  } rows[] = {
      {sbtIncluir, mnuIncluir, c.incluir},     {sbtAlterar, mnuAlterar, c.alterar},
      {sbtExcluir, mnuExcluir, c.excluir},     {sbtComandoA, mnuComandoA, c.comando_a},
      {sbtComandoB, mnuComandoB, c.comando_b}, {sbtCancelar, mnuCancelar, c.cancelar},
      {sbtGravar, mnuGravar, c.gravar},
  };
  for (const auto& r : rows) {
    r.button->SetEnabled(r.enabled);
    r.item->SetEnabled(r.enabled);
  }
}

// Applies the state once more, since the dataset may have changed between the constructor and
// DoCreate.
void TfrmPadraoGrid::FormCreate(platform::TObject& Sender) {
  static_cast<void>(Sender);
  ApplyCommandState();
}

void TfrmPadraoGrid::dtsPadraoStateChange(platform::TObject& Sender) {
  static_cast<void>(Sender);
  ApplyCommandState();
}

void TfrmPadraoGrid::sbtIncluirClick(platform::TObject& Sender) {
  static_cast<void>(Sender);
  if (platform::TDataSet* ds = DataSetPadrao()) ds->Insert();
}

void TfrmPadraoGrid::sbtAlterarClick(platform::TObject& Sender) {
  static_cast<void>(Sender);
  if (platform::TDataSet* ds = DataSetPadrao()) ds->Edit();
}

void TfrmPadraoGrid::sbtExcluirClick(platform::TObject& Sender) {
  static_cast<void>(Sender);
  platform::TDataSet* ds = DataSetPadrao();
  // Checked again here because the handler can also be called directly, without passing through an
  // enabled button.
  if (ds == nullptr || !ds->Active() || ds->IsEmpty()) return;
  // A screen can supply its own question under the key "Excl" in msgPadrao; otherwise the default
  // text is asked.
  const std::string question = msgPadrao->HasKey("Excl") ? msgPadrao->Msg("Excl") : kConfirmDelete;
  // Nothing is deleted without a yes.
  if (platform::Application == nullptr || !platform::Application->Dialogs().Confirm(question)) {
    return;
  }
  ds->Delete();
}

// Does nothing by itself; a screen gives the command its action by overriding the method.
void TfrmPadraoGrid::sbtComandoAClick(platform::TObject& Sender) { static_cast<void>(Sender); }

void TfrmPadraoGrid::sbtComandoBClick(platform::TObject& Sender) { static_cast<void>(Sender); }

void TfrmPadraoGrid::sbtCancelarClick(platform::TObject& Sender) {
  static_cast<void>(Sender);
  if (platform::TDataSet* ds = DataSetPadrao()) ds->Cancel();
}

void TfrmPadraoGrid::sbtGravarClick(platform::TObject& Sender) {
  static_cast<void>(Sender);
  platform::TDataSet* ds = DataSetPadrao();
  if (ds == nullptr) return;
  // Posts only in edit or insert state, so a call while browsing or on a closed dataset has no
  // effect.
  if (ds->State() == platform::dsEdit || ds->State() == platform::dsInsert) ds->Post();
}

void TfrmPadraoGrid::sbtVerificarClick(platform::TObject& Sender) { static_cast<void>(Sender); }

void TfrmPadraoGrid::sbtImprimirClick(platform::TObject& Sender) {
  static_cast<void>(Sender);
  if (platform::Application != nullptr) {
    platform::Application->Dialogs().ShowMessage(platform::MessageKind::Information, kNoPrinting);
  }
}

// Goes through the virtual print handler, so a screen that overrides sbtImprimirClick changes this
// menu item too.
void TfrmPadraoGrid::mnuListagemClick(platform::TObject& Sender) { sbtImprimirClick(Sender); }

void TfrmPadraoGrid::mnuConfigImpressoraClick(platform::TObject& Sender) {
  sbtImprimirClick(Sender);
}

}  // namespace framework
