// TfrmPadraoGrid: the standard grid form the host's screens derive from. A toolbar of
// commands with mirroring menu items, a page control with a standard page and grid, a
// navigator and a description label, all acting on the dataset of dtsPadrao, which the
// screen points at the dataset in use; and the screen's message table msgPadrao.
//
// Commands (toolbar button → menu item → virtual method; both run the same method).
// Each has a shortcut, shown in its menu item and its tooltip: Ctrl+I, Ctrl+E, Ctrl+D,
// Ctrl+Shift+A, Ctrl+Shift+B, Ctrl+Z, Ctrl+G, F5 and Ctrl+P, in the order below.
//   sbtIncluir  mnuIncluir  sbtIncluirClick   Insert on the dataset
//   sbtAlterar  mnuAlterar  sbtAlterarClick   Edit
//   sbtExcluir  mnuExcluir  sbtExcluirClick   Delete of the current row, after a yes
//                                             to msgPadrao's "Excl" ("Confirma
//                                             exclusão?" when the table has none)
//   sbtComandoA mnuComandoA sbtComandoAClick  a browse-only command a screen may give
//   sbtComandoB mnuComandoB sbtComandoBClick  a meaning to; nothing here
//   sbtCancelar mnuCancelar sbtCancelarClick  Cancel
//   sbtGravar   mnuGravar   sbtGravarClick    Post (while editing or inserting)
//   sbtVerificar            sbtVerificarClick refresh: nothing for in-memory data here;
//                                             screens replace it
//   sbtImprimir mnuListagem, mnuConfigImpressora: printing is not offered on this
//                                             platform; they say so
// A screen may add commands of its own (AddCommand): each a toolbar button after the
// print button and a menu item of Operação after Comando B, with its shortcut.
// The dataset's before-events run inside these commands; a silent abort raised there
// ends the command without a message (the user action that ran it ignores EAbort),
// any other error reaches the standard error display. Without a dataset in dtsPadrao
// a command does nothing.
//
// Events bound by method name: a screen overrides the virtual method and, where it
// wants the standard behaviour, calls TfrmPadraoGrid's.
//   FormCreate(Sender)            once, when the form's construction is complete
//                                 (TApplication::CreateForm): sets the commands for
//                                 the current state of dtsPadrao.
//   dtsPadraoStateChange(Sender)  on every actual change of dtsPadrao's state
//                                 (OnStateChange; pointing it at another dataset goes
//                                 through inactive): sets the commands' enabled state
//                                 (CommandsForState) and mirrors them on the menu.
//   sbtExcluirClick, sbtVerificarClick, and the other command methods above.
//
// Closing the form is the platform's default for MDI children: it is minimised, and
// pending edits stay as they are. Field tags mean nothing to the form.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/frm/standard_components.h"
#include "platform/ui/form.h"

namespace framework {

class TfrmPadraoGrid : public platform::TForm, public StandardComponents {
 public:
  // Builds every standard component from the standard form's design tables
  // (frmpadrgrid_design.h) with the form builder, owned by the form and named as its
  // members; the form is an MDI child. `owner` as for any form (normally the application).
  explicit TfrmPadraoGrid(platform::TComponent* owner);
  // Unbinds the form's own handlers before the components go, so no event reaches a
  // form that is being destroyed.
  ~TfrmPadraoGrid() override;

  // The dataset the commands act on: dtsPadrao's, or null.
  platform::TDataSet* DataSetPadrao() const { return dtsPadrao->DataSet(); }

  // The enabled state the standard form gives the commands in `state` on `dataset`
  // (which may be null): insert and the two browse-only commands in browse; edit and
  // delete in browse with a current row; save and cancel while editing or inserting;
  // none while inactive.
  struct CommandState {
    bool incluir = false, alterar = false, excluir = false, comando_a = false, comando_b = false,
         cancelar = false, gravar = false;
  };
  static CommandState CommandsForState(platform::TDataSetState state,
                                       const platform::TDataSet* dataset);

  // A command of the screen's own. `caption` is the menu item's (an '&' marks its access
  // key); without the '&' it is also the button's caption and hint. The button goes on
  // the toolbar after the print button and the previous own commands, the item into
  // Operação after Comando B and the previous own commands; both are named as given,
  // owned by the form and show `shortcut`, which clicks the button (only while it is
  // enabled), as the standard commands' shortcuts do. What a click runs, and when the
  // command is enabled, is the screen's: the standard state pass leaves both alone.
  // `share_shortcut` lets the shortcut be another command's too, for two commands never
  // enabled at the same time: the key clicks whichever of them is enabled.
  // Throws platform::Exception when a component of either name exists or the shortcut
  // is empty or, unless shared, already a command's (a fault of the screen's design).
  struct OwnCommand {
    platform::TSpeedButton* button = nullptr;
    TMenuItem* item = nullptr;
  };
  OwnCommand AddCommand(const std::string& button_name, const std::string& item_name,
                        const std::string& caption, platform::TShortCut shortcut,
                        bool share_shortcut = false);

  // --- bound by name ---
  virtual void FormCreate(platform::TObject& Sender);
  virtual void dtsPadraoStateChange(platform::TObject& Sender);
  virtual void sbtExcluirClick(platform::TObject& Sender);
  virtual void sbtVerificarClick(platform::TObject& Sender);

  // --- the other commands ---
  virtual void sbtIncluirClick(platform::TObject& Sender);
  virtual void sbtAlterarClick(platform::TObject& Sender);
  virtual void sbtComandoAClick(platform::TObject& Sender);
  virtual void sbtComandoBClick(platform::TObject& Sender);
  virtual void sbtCancelarClick(platform::TObject& Sender);
  virtual void sbtGravarClick(platform::TObject& Sender);
  virtual void sbtImprimirClick(platform::TObject& Sender);
  virtual void mnuListagemClick(platform::TObject& Sender);
  virtual void mnuConfigImpressoraClick(platform::TObject& Sender);

  // The standard components are the members of StandardComponents, named as they are.

 protected:
  // Runs FormCreate, then the OnCreate event.
  void DoCreate() override;
  // Each toolbar command's shortcut clicks its button (see the command table above),
  // which acts only while the button is enabled.
  bool ShortCutKey(uint16_t vk, platform::TShiftState shift) override;

 private:
  // The commands' bindings and shortcuts (from one command table in frmpadrgrid.cpp),
  // once the design tables have made their buttons and menu items.
  void BindCommands();
  // The standard state pass, without going through the virtual method.
  void ApplyCommandState();

  std::vector<std::pair<platform::TShortCut, platform::TSpeedButton*>> shortcuts_;
  std::vector<OwnCommand> own_commands_;
  int next_button_left_ = 0;  // where the next own command's button goes
};

}  // namespace framework
