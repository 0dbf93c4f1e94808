/*
 * A click runs as a chain of gates in Click, so the after-event and the focus move are reached
 * only once Pesquisar_Plus has returned true.
 */
#include "framework/mko/btnpesquisa.h"

#include "framework/mko/pesquisa.h"
#include "platform/ui/control.h"

namespace framework {

TBtnPesquisa::TBtnPesquisa(platform::TComponent* owner) : platform::TSpeedButton(owner) {}

void TBtnPesquisa::Click() {
  platform::TSpeedButton::Click();
  bool go_on = true;
  OnBeforePesq(*this, go_on);
  if (!go_on) return;
  if (!Pesquisar_Plus(data_source_, search_caption_, false, true)) return;
  OnAfterPesq(*this);
  if (associate_ != nullptr && associate_->CanFocus()) associate_->SetFocus();
}

}  // namespace framework
