// The standard grid form's own components: the component set its design tables
// (frmpadrgrid_design.h) fill, as a screen's component set is filled by its own. Every
// member is owned by the form and never null while it lives.
#pragma once

#include "framework/mko/buttonflat.h"
#include "framework/mko/mko_msg.h"
#include "framework/mko/newmenus.h"
#include "framework/mko/pagecontrol98.h"
#include "platform/data/datasource.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/dbtext.h"
#include "platform/ui/label.h"
#include "platform/ui/menu.h"
#include "platform/ui/panel.h"
#include "platform/ui/speedbutton.h"

namespace framework {

struct StandardComponents {
  platform::TPanel* panMenu = nullptr;
  platform::TLabel* lblCodTela = nullptr;
  platform::TSpeedButton* sbtIncluir = nullptr;
  platform::TSpeedButton* sbtAlterar = nullptr;
  platform::TSpeedButton* sbtExcluir = nullptr;
  platform::TSpeedButton* sbtComandoA = nullptr;
  platform::TSpeedButton* sbtComandoB = nullptr;
  platform::TSpeedButton* sbtCancelar = nullptr;
  platform::TSpeedButton* sbtGravar = nullptr;
  platform::TSpeedButton* sbtVerificar = nullptr;
  TButtonFlat* sbtImprimir = nullptr;

  platform::TMainMenu* mnuMenu = nullptr;
  TMenuItem* mnuOperacao = nullptr;
  TMenuItem* mnuIncluir = nullptr;
  TMenuItem* mnuAlterar = nullptr;
  TMenuItem* mnuExcluir = nullptr;
  TMenuItem* mnuLinha1 = nullptr;
  TMenuItem* mnuComandoA = nullptr;
  TMenuItem* mnuComandoB = nullptr;
  TMenuItem* mnuLinha2 = nullptr;
  TMenuItem* mnuCancelar = nullptr;
  TMenuItem* mnuGravar = nullptr;
  TMenuItem* mnuLinha3 = nullptr;
  TMenuItem* mnuListagem = nullptr;
  TMenuItem* mnuConfigImpressora = nullptr;

  TPageControl* pgcPadrao = nullptr;
  TTabSheet* tshPadrao = nullptr;
  platform::TPanel* panDbgPadrao = nullptr;
  platform::TScrollBox* scbFolhaDados = nullptr;
  platform::TDBGrid* dbgPadrao = nullptr;

  platform::TPanel* panNavigator = nullptr;
  platform::TDBNavigator* dbnPadrao = nullptr;
  platform::TDBText* dbtPadrao = nullptr;

  platform::TDataSource* dtsPadrao = nullptr;
  TMessages* msgPadrao = nullptr;
};

}  // namespace framework
