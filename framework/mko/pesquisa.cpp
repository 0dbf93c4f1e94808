/*
 * Reads a dataset into a table of texts, has the dialog services show it, and moves the dataset to
 * the row picked. Position alone ties the list to the dataset: rows are collected from First to
 * Eof, so list index i stands for record number i + 1.
 */
#include "framework/mko/pesquisa.h"

#include <optional>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/data/datasource.h"
#include "platform/ui/application.h"

namespace framework {
namespace {

const char kNoRows[] = "Não há registros cadastrados";

// Re-enables the dataset's controls however the reading ends.
class ControlsDisabled {
 public:
  explicit ControlsDisabled(platform::TDataSet& ds) : ds_(ds) { ds_.DisableControls(); }
  ~ControlsDisabled() { ds_.EnableControls(); }
  ControlsDisabled(const ControlsDisabled&) = delete;
  ControlsDisabled& operator=(const ControlsDisabled&) = delete;

 private:
  platform::TDataSet& ds_;
};

}  // namespace

bool Pesquisar_Plus(platform::TDataSource* source, const std::string& caption, bool all_fields,
                    bool tell_empty) {
  if (platform::Application == nullptr) {
    throw platform::Exception("Pesquisa sem aplicação");
  }
  platform::SearchListRequest request;
  const size_t bar = caption.find('|');
  request.title = caption.substr(0, bar);
  // For "Contas|Nenhuma conta" bar is 6: the title is the first 6 characters and the message
  // starts at 7. A caption ending in "|" gives an empty message, not the general one.
  request.empty_message = bar == std::string::npos ? kNoRows : caption.substr(bar + 1);

  platform::TDataSet* ds = source != nullptr ? source->DataSet() : nullptr;
  // Comes before IsEmpty and RecNo, so both answer for the dataset as it is once the pending edit
  // is settled.
  if (ds != nullptr && ds->Active()) ds->CheckBrowseMode();
  const bool has_rows = ds != nullptr && ds->Active() && !ds->IsEmpty();
  if (!has_rows) {
    if (tell_empty) {
      platform::Application->Dialogs().ShowMessage(platform::MessageKind::Information,
                                                   request.empty_message);
    }
    return false;
  }

  std::vector<platform::TField*> fields;
  for (int i = 0; i < ds->FieldCount(); ++i) {
    platform::TField* f = ds->Field(i);
    if (all_fields || f->Visible()) {
      fields.push_back(f);
      request.columns.push_back(f->DisplayLabel());
    }
  }

  const int start = ds->RecNo();
  {
    // The block ends before the dialog opens, so the controls are enabled again while the user
    // chooses.
    ControlsDisabled quiet(*ds);
    request.rows.reserve(static_cast<size_t>(ds->RecordCount()));
    for (ds->First(); !ds->Eof(); ds->Next()) {
      std::vector<std::string> cells;
      cells.reserve(fields.size());
      for (const platform::TField* f : fields) cells.push_back(f->DisplayText());
      request.rows.push_back(std::move(cells));
    }
    // Back where it stood while the list is up, so a cancel changes nothing.
    if (start >= 1) ds->SetRecNo(start);
  }

  std::optional<size_t> chosen = platform::Application->Dialogs().SearchList(request);
  // An index beyond the rows counts as a cancel; index 0 is record 1.
  if (!chosen || *chosen >= request.rows.size()) return false;
  ds->SetRecNo(static_cast<int>(*chosen) + 1);
  return true;
}

}  // namespace framework
