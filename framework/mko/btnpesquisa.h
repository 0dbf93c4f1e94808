// TBtnPesquisa: the search button beside a code edit. A click shows the search list of
// its data source; choosing a row lets the screen copy it into its edits.
#pragma once

#include <string>

#include "platform/core/event.h"
#include "platform/ui/speedbutton.h"

namespace platform {
class TDataSource;
class TWinControl;
}  // namespace platform

namespace framework {

class TBtnPesquisa : public platform::TSpeedButton {
 public:
  explicit TBtnPesquisa(platform::TComponent* owner);

  // The edit the button serves (not owned; may be null).
  platform::TWinControl* Associate() const { return associate_; }
  void SetAssociate(platform::TWinControl* edit) { associate_ = edit; }

  // The rows of the search list (not owned; may be null: an empty list).
  platform::TDataSource* DataSource() const { return data_source_; }
  void SetDataSource(platform::TDataSource* source) { data_source_ = source; }

  // Before the list opens, with the sender and a flag that starts true; the handler
  // may reopen the list's query, and clearing the flag cancels the search (nothing is
  // shown). An exception ends the click.
  platform::Event<platform::TObject&, bool&> OnBeforePesq;
  // After the user chose a row, the dataset standing on it. Not fired when the list
  // was cancelled or had no rows, so a handler that copies the current row never
  // copies a row the user did not choose.
  platform::Event<platform::TObject&> OnAfterPesq;

 protected:
  // OnClick, OnBeforePesq, the search list (Pesquisar_Plus), then on a choice OnAfterPesq and
  // the focus to Associate when it can take it, so leaving the edit validates the
  // chosen code as it validates a typed one.
  void Click() override;

 private:
  platform::TWinControl* associate_ = nullptr;
  platform::TDataSource* data_source_ = nullptr;
  // "title|message" for the list, as Pesquisar_Plus takes it.
  std::string search_caption_ = "Pesquisa|Não há registros cadastrados";
};

}  // namespace framework
