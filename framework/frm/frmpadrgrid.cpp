#include "framework/frm/frmpadrgrid.h"

#include <string>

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

template <class T>
T* Place(platform::TComponent* owner, platform::TWinControl* parent, const char* name) {
  T* c = Make<T>(owner, name);
  c->SetParent(parent);
  return c;
}

}  // namespace

TfrmPadraoGrid::TfrmPadraoGrid(platform::TComponent* owner) : platform::TForm(owner) {
  SetFormStyle(platform::TFormStyle::fsMDIChild);
  SetBounds(0, 0, 897, 551);

  dtsPadrao = Make<platform::TDataSource>(this, "dtsPadrao");
  msgPadrao = Make<TMessages>(this, "msgPadrao");

  // Toolbar.
  panMenu = Place<platform::TPanel>(this, this, "panMenu");
  panMenu->SetAlign(platform::TAlign::alTop);
  panMenu->SetBounds(0, 0, 889, 28);
  struct Button {
    platform::TSpeedButton** slot;
    const char* name;
    const char* hint;
  };
  const Button buttons[] = {
      {&sbtIncluir, "sbtIncluir", "Incluir"},     {&sbtAlterar, "sbtAlterar", "Alterar"},
      {&sbtExcluir, "sbtExcluir", "Excluir"},     {&sbtComandoA, "sbtComandoA", "Comando A"},
      {&sbtComandoB, "sbtComandoB", "Comando B"}, {&sbtCancelar, "sbtCancelar", "Cancelar"},
      {&sbtGravar, "sbtGravar", "Gravar"},        {&sbtVerificar, "sbtVerificar", "Atualizar"},
  };
  int left = 2;
  for (const Button& b : buttons) {
    platform::TSpeedButton* button = Place<platform::TSpeedButton>(this, panMenu, b.name);
    button->SetHint(b.hint);
    button->SetCaption(b.hint);
    button->SetFlat(true);
    button->SetBounds(left, 2, 25, 24);
    left += 25;
    *b.slot = button;
  }
  sbtImprimir = Place<TButtonFlat>(this, panMenu, "sbtImprimir");
  sbtImprimir->SetHint("Imprimir");
  sbtImprimir->SetCaption("Imprimir");
  sbtImprimir->SetBounds(left + 8, 2, 25, 24);
  next_button_left_ = left + 8 + 25 + 8;
  lblCodTela = Place<platform::TLabel>(this, panMenu, "lblCodTela");
  lblCodTela->SetBounds(800, 7, 80, 13);

  // Menu: the operation menu with the commands, separators and the print items.
  mnuMenu = Make<platform::TMainMenu>(this, "mnuMenu");
  mnuOperacao = Make<TMenuItem>(this, "mnuOperacao");
  mnuOperacao->SetCaption("&Operação");
  mnuMenu->Items().Add(mnuOperacao);
  struct Item {
    TMenuItem** slot;
    const char* name;
    const char* caption;
  };
  const Item items[] = {
      {&mnuIncluir, "mnuIncluir", "&Incluir"},
      {&mnuAlterar, "mnuAlterar", "&Alterar"},
      {&mnuExcluir, "mnuExcluir", "&Excluir"},
      {&mnuLinha1, "mnuLinha1", "-"},
      {&mnuComandoA, "mnuComandoA", "Comando &A"},
      {&mnuComandoB, "mnuComandoB", "Comando &B"},
      {&mnuLinha2, "mnuLinha2", "-"},
      {&mnuCancelar, "mnuCancelar", "&Cancelar"},
      {&mnuGravar, "mnuGravar", "&Gravar"},
      {&mnuLinha3, "mnuLinha3", "-"},
      {&mnuListagem, "mnuListagem", "&Listagem"},
      {&mnuConfigImpressora, "mnuConfigImpressora", "Configurar i&mpressora"},
  };
  for (const Item& i : items) {
    TMenuItem* item = Make<TMenuItem>(this, i.name);
    item->SetCaption(i.caption);
    mnuOperacao->Add(item);
    *i.slot = item;
  }

  // Navigator and description label at the bottom.
  panNavigator = Place<platform::TPanel>(this, this, "panNavigator");
  panNavigator->SetAlign(platform::TAlign::alBottom);
  panNavigator->SetBounds(0, 487, 889, 30);
  dbnPadrao = Place<platform::TDBNavigator>(this, panNavigator, "dbnPadrao");
  dbnPadrao->SetBounds(4, 3, 240, 25);
  dbnPadrao->SetDataSource(dtsPadrao);
  dbtPadrao = Place<platform::TDBText>(this, panNavigator, "dbtPadrao");
  dbtPadrao->SetBounds(252, 8, 620, 13);
  dbtPadrao->SetDataSource(dtsPadrao);

  // The page area with the standard page and its grid.
  pgcPadrao = Place<TPageControl>(this, this, "pgcPadrao");
  pgcPadrao->SetAlign(platform::TAlign::alClient);
  pgcPadrao->SetBounds(0, 28, 889, 459);
  tshPadrao = Make<TTabSheet>(this, "tshPadrao");
  tshPadrao->SetPageControl(pgcPadrao);
  tshPadrao->SetCaption("Padrão");
  pgcPadrao->SetActivePage(tshPadrao);
  panDbgPadrao = Place<platform::TPanel>(this, tshPadrao, "panDbgPadrao");
  panDbgPadrao->SetAlign(platform::TAlign::alClient);
  panDbgPadrao->SetBevelOuter(platform::TPanelBevel::bvNone);
  scbFolhaDados = Place<platform::TScrollBox>(this, panDbgPadrao, "scbFolhaDados");
  scbFolhaDados->SetAlign(platform::TAlign::alClient);
  scbFolhaDados->SetBorderStyle(platform::TBorderStyle::bsNone);
  dbgPadrao = Place<platform::TDBGrid>(this, scbFolhaDados, "dbgPadrao");
  dbgPadrao->SetAlign(platform::TAlign::alClient);
  dbgPadrao->SetDataSource(dtsPadrao);

  // Bindings by name: each calls the virtual method, so a screen's override runs.
  dtsPadrao->OnStateChange.Bind([this](platform::TObject& s) { dtsPadraoStateChange(s); });
  using Method = void (TfrmPadraoGrid::*)(platform::TObject&);
  using platform::ssCtrl;
  using platform::ssShift;
  // Each command's shortcut: keys no control of the form uses itself, so a shortcut
  // never takes a key from the grid or an edit.
  const struct {
    platform::TSpeedButton* button;
    TMenuItem* item;
    Method method;
    platform::TShortCut shortcut;
  } commands[] = {
      {sbtIncluir, mnuIncluir, &TfrmPadraoGrid::sbtIncluirClick, {'I', ssCtrl}},
      {sbtAlterar, mnuAlterar, &TfrmPadraoGrid::sbtAlterarClick, {'E', ssCtrl}},
      {sbtExcluir, mnuExcluir, &TfrmPadraoGrid::sbtExcluirClick, {'D', ssCtrl}},
      {sbtComandoA, mnuComandoA, &TfrmPadraoGrid::sbtComandoAClick, {'A', ssCtrl | ssShift}},
      {sbtComandoB, mnuComandoB, &TfrmPadraoGrid::sbtComandoBClick, {'B', ssCtrl | ssShift}},
      {sbtCancelar, mnuCancelar, &TfrmPadraoGrid::sbtCancelarClick, {'Z', ssCtrl}},
      {sbtGravar, mnuGravar, &TfrmPadraoGrid::sbtGravarClick, {'G', ssCtrl}},
      {sbtVerificar, nullptr, &TfrmPadraoGrid::sbtVerificarClick, {platform::VK_F5, {}}},
      {sbtImprimir, mnuListagem, &TfrmPadraoGrid::sbtImprimirClick, {'P', ssCtrl}},
  };
  for (const auto& c : commands) {
    const Method m = c.method;
    c.button->OnClick.Bind([this, m](platform::TObject& s) { (this->*m)(s); });
    c.button->SetShortCut(c.shortcut);
    shortcuts_.push_back({c.shortcut, c.button});
    if (c.item == nullptr) continue;
    c.item->SetShortCut(c.shortcut);
    // The print menu item keeps its own method (below).
    if (c.item != mnuListagem) {
      c.item->OnClick.Bind([this, m](platform::TObject& s) { (this->*m)(s); });
    }
  }
  mnuListagem->OnClick.Bind([this](platform::TObject& s) { mnuListagemClick(s); });
  mnuConfigImpressora->OnClick.Bind([this](platform::TObject& s) { mnuConfigImpressoraClick(s); });

  ApplyCommandState();
}

TfrmPadraoGrid::OwnCommand TfrmPadraoGrid::AddCommand(const std::string& button_name,
                                                      const std::string& item_name,
                                                      const std::string& caption,
                                                      platform::TShortCut shortcut) {
  for (const std::string& name : {button_name, item_name}) {
    if (FindComponent(name) != nullptr) {
      throw platform::Exception("O comando " + name + " já existe na tela");
    }
  }
  if (shortcut.Empty()) throw platform::Exception("O comando " + button_name + " não tem atalho");
  for (const auto& [taken, button] : shortcuts_) {
    if (taken == shortcut) {
      throw platform::Exception("O atalho " + platform::ShortCutText(shortcut) + " de " +
                                button_name + " já é de " + button->Name());
    }
  }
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
  next_button_left_ += 25;
  c.item = Make<TMenuItem>(this, item_name.c_str());
  c.item->SetCaption(caption);
  c.item->SetShortCut(shortcut);
  mnuOperacao->Insert(mnuOperacao->IndexOf(mnuLinha2), c.item);
  shortcuts_.push_back({shortcut, c.button});
  own_commands_.push_back(c);
  return c;
}

TfrmPadraoGrid::~TfrmPadraoGrid() {
  dtsPadrao->OnStateChange.Clear();
  for (const OwnCommand& c : own_commands_) {
    c.button->OnClick.Clear();
    c.item->OnClick.Clear();
  }
  for (platform::TSpeedButton* b :
       {sbtIncluir, sbtAlterar, sbtExcluir, sbtComandoA, sbtComandoB, sbtCancelar, sbtGravar,
        sbtVerificar, static_cast<platform::TSpeedButton*>(sbtImprimir)}) {
    b->OnClick.Clear();
  }
  for (TMenuItem* i : {mnuIncluir, mnuAlterar, mnuExcluir, mnuComandoA, mnuComandoB, mnuCancelar,
                       mnuGravar, mnuListagem, mnuConfigImpressora}) {
    i->OnClick.Clear();
  }
}

bool TfrmPadraoGrid::ShortCutKey(uint16_t vk, platform::TShiftState shift) {
  for (const auto& [shortcut, button] : shortcuts_) {
    if (shortcut.vk != vk || shortcut.shift != shift) continue;
    button->UserClick();  // only while the button is showing and enabled
    return true;
  }
  return false;
}

void TfrmPadraoGrid::DoCreate() {
  FormCreate(*this);
  platform::TForm::DoCreate();
}

TfrmPadraoGrid::CommandState TfrmPadraoGrid::CommandsForState(platform::TDataSetState state,
                                                              const platform::TDataSet* dataset) {
  CommandState c;
  const bool browse = state == platform::dsBrowse;
  const bool editing = state == platform::dsEdit || state == platform::dsInsert;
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
  if (ds == nullptr || !ds->Active() || ds->IsEmpty()) return;
  const std::string question = msgPadrao->HasKey("Excl") ? msgPadrao->Msg("Excl") : kConfirmDelete;
  // Nothing is deleted without a yes.
  if (platform::Application == nullptr || !platform::Application->Dialogs().Confirm(question)) {
    return;
  }
  ds->Delete();
}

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
  if (ds->State() == platform::dsEdit || ds->State() == platform::dsInsert) ds->Post();
}

void TfrmPadraoGrid::sbtVerificarClick(platform::TObject& Sender) { static_cast<void>(Sender); }

void TfrmPadraoGrid::sbtImprimirClick(platform::TObject& Sender) {
  static_cast<void>(Sender);
  if (platform::Application != nullptr) {
    platform::Application->Dialogs().ShowMessage(platform::MessageKind::Information, kNoPrinting);
  }
}

void TfrmPadraoGrid::mnuListagemClick(platform::TObject& Sender) { sbtImprimirClick(Sender); }

void TfrmPadraoGrid::mnuConfigImpressoraClick(platform::TObject& Sender) {
  sbtImprimirClick(Sender);
}

}  // namespace framework
