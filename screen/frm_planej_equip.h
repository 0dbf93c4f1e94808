// TfrmPlanejEquip: the monthly team planning screen "Planejamento de Equipe"
// (KDM05800), built on the standard grid form.
//
// Construction builds the whole design (screen/design.h) through the builder: every
// own component is created, owned by the screen and named as in the design, the
// inherited ones are adjusted, and every event of the wiring table (screen/wiring.h)
// is bound to its handler below. The component members, inherited from
// design::Components, then point at the components of their names; they are owned by
// the screen and live as long as it does. Scenario runners and the host find the same
// components by name with FindComponent.
//
// The creation event runs FormCreate (after construction, through the application's
// CreateForm): the standard form's creation handler, then the connection to the
// planning service, then the edit mask of the process tree code. A failure there ends
// the creation and reaches the caller.
//
// Destroying the screen clears the unit globals frmPlanejEquip and boIdCriado when
// they refer to it, so the next IniProc creates a new screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/frm/frmpadrgrid.h"
#include "planning/plan_comparison.h"
#include "platform/core/datetime.h"
#include "screen/design.h"
#include "screen/undo.h"

namespace platform {
class TClientDataSet;
class TDataSet;
class TDataSource;
class TField;
class TStringField;
class TFloatField;
class TDateTimeField;
class TPanel;
class TLabel;
class TEdit;
class TComboBox;
class TSpinEdit;
class TScrollBox;
class TTabSheet;
class TDBGrid;
class TColumn;
class TMenuItem;
struct TRect;
struct TableRequest;
}  // namespace platform

namespace framework {
class TADOIBQuery;
class TADOIBStringField;
class TBtnPesquisa;
class TNetConnection;
}  // namespace framework

namespace client {
class PlanningClient;
}  // namespace client

namespace screen {

struct MatrixOperator;
struct MonthExport;
struct History;

class TfrmPlanejEquip : public framework::TfrmPadraoGrid, public design::Components {
 public:
  // Builds the design; `owner` (the application) destroys the screen. Throws when
  // the design cannot be applied (a fault of the build, not of the user).
  explicit TfrmPlanejEquip(platform::TComponent* owner);
  ~TfrmPlanejEquip() override;

  // ---- handlers bound by the standard form, by name ----
  // Creation: the standard form's creation handler, connecting netPlanejEquip (which
  // runs netPlanejEquipBeforeConnect), then the process tree code's edit mask from
  // DBPict(13). Catches nothing.
  void FormCreate(platform::TObject& Sender) override;
  void dtsPadraoStateChange(platform::TObject& Sender) override;
  // Delete guard: a silent abort when the plan's current row is the placeholder row
  // (whatever dtsPadrao shows); otherwise the standard delete.
  void sbtExcluirClick(platform::TObject& Sender) override;
  // Refresh, and the reload after every accepted change: only while the screen's
  // active control (read through frmPlanejEquip) is the plan grid. Reloads the plan of
  // the operator list's current operator (an empty code when the list has none) under
  // the wait animation (kind 6), makes its first line current, closes the animation and
  // then reloads the team plan. The operator list is not reloaded. A failure of a load
  // empties every view not of the selection (DropViewsNotOfSelection), moves the focus
  // to the operator list, closes the animation and propagates.
  void sbtVerificarClick(platform::TObject& Sender) override;
  // "Copiar mês anterior" (sbtComandoA, mnuComandoA): copies the previous month's plan
  // lines into the selected month for every operator of the loaded team who has no
  // line in it yet, leaving out processes no longer on the deepest level. One message,
  // and nothing else, when no team is loaded or the month is outside the planning
  // window. Otherwise the planner confirms a preview (lines, operators, who is left out
  // and why); each operator then goes to the service with SetPlanOper on its own, so a
  // refusal leaves the others copied. The plans are reloaded and a summary shows what
  // was copied and what the service refused, with its reason.
  void sbtComandoAClick(platform::TObject& Sender) override;
  // "Exportar" (sbtComandoB, mnuComandoB): saves the loaded month of the team as a
  // workbook (.xlsx) or, for a name ending in .csv, the team matrix as text, at the
  // place the planner chooses in the save dialog. A cancelled dialog writes nothing; a
  // file that cannot be written is said in one message and leaves no partial file.
  void sbtComandoBClick(platform::TObject& Sender) override;
  // "Copiar de outro mês" (sbtCopiarOutro, mnuCopiarOutro, Ctrl+Shift+C): the copy of
  // "Copiar mês anterior" from a month the planner picks in a search list of the months
  // before the selected one (back to the year selector's lowest year, the nearest
  // first); a cancelled list copies nothing. The same checks, preview and writing.
  void sbtCopiarOutroClick(platform::TObject& Sender);
  // "Desfazer" (sbtDesfazer, mnuDesfazer, Ctrl+Z while browsing): takes back the last
  // step of the history (a save, a delete, a copy as one step) with one SetPlanOper of
  // its inverse, whole or not at all; the service refuses it when another planner
  // changed those lines since, and then nothing changes and the history is forgotten.
  // "Refazer" (sbtRefazer, mnuRefazer, Ctrl+Y): does the last step undone again, the
  // same way. The history is of the team and month loaded; loading another forgets it.
  void sbtDesfazerClick(platform::TObject& Sender);
  void sbtRefazerClick(platform::TObject& Sender);
  // "Preencher o restante" (sbtPreencher, mnuPreencher, Ctrl+Shift+R): the plan's
  // current line takes what is still free for the operator, its edit budget (100 less
  // the other lines, each read as a whole number), through an edit and the normal post
  // path (checks, SetPlanOper, reload, a step of the undo history). One message and no
  // change on the placeholder row or without a line, outside the planning window, when
  // nothing is free or the line already has it all.
  void sbtPreencherClick(platform::TObject& Sender);
  // "Aplicar a vários operadores" (sbtAplicarVarios, mnuAplicarVarios, Ctrl+Shift+M):
  // the planner picks in a search list what to apply, the current operator's lines or
  // one of them, to every other operator of the loaded team. After the same
  // team and window checks as the month copy, the team matrix is read and a preview
  // says what each would get and who and what is left out and why (PlanApplyToMany);
  // confirmed, each operator goes to the service on its own (SendPerOperator), the
  // views are read again and a summary names what was written and what was refused.
  void sbtAplicarVariosClick(platform::TObject& Sender);
  // "Ausências do operador" (sbtAusencias, mnuAusencias, Ctrl+Shift+U, Enter on the
  // operator list): the selected operator's absences of the selected month
  // (GetAusenciaOper), read-only, in a table whose title gives the operator's hours in
  // the month. One message, and nothing else, without a selected operator.
  void sbtAusenciasClick(platform::TObject& Sender);

  // ---- handlers bound by this screen's design ----
  // "Histórico de alterações" (sbtHistorico, mnuHistorico; enabled in browse state with
  // a team loaded): the plan history of the loaded team and month (what the operator
  // list was loaded for, whatever the filter panel holds now), newest first, read to its
  // end (LoadHistory) under the wait animation (kind 6) and shown as a read-only table.
  // On the team plan page the whole team's, with the operator of each change; on the
  // operator page the operator list's current operator's. An empty history shows its
  // message instead; one cut by the reading's bound says so first. One message, and
  // nothing asked, without a team loaded. A refusal of the service propagates to the
  // error display, the animation closed.
  void sbtHistoricoClick(platform::TObject& Sender);
  // Every activation of the screen. A plan line still being changed is first settled
  // through the normal post path, under the operator and month it was begun with;
  // when that post is refused the activation stops there, the line left as it was.
  // Then, under the wait animation (kind 6): the service's date into cdsData and the
  // working days of its month into cdsDiasUteis; a failure there empties the views not
  // of the period record as it then stands (DropViewsNotOfSelection), closes the
  // animation and propagates, leaving selectors, focus and boHabPlanej untouched. Then the
  // selectors show the month and year, the focus goes to the team code (entering the
  // filter panel when it was outside), boHabPlanej = HabilitaPlanej() and the tree
  // code field's tag becomes 1.
  void FormActivate(platform::TObject& Sender);
  // Before the window closes, by its own close, the main window's or the host's quit: a
  // plan line still being changed is settled as the month selector settles it
  // (SettlePlanLine: saved through the normal post path when modified), and a change
  // log the service refused before is sent as after a post. A refused post or send
  // propagates, which stops the close; the line stays as typed (a change the service
  // refused stays in the change log) and the refusal is shown.
  void FormCloseQuery(platform::TObject& Sender, bool& CanClose);
  // Focus entering the filter panel: empties the loaded plans (the team plan only while
  // its page is shown; closed datasets are left alone), shows the operator page and
  // disables the team plan page. A plan line still being changed is settled first
  // through the normal post path, under its own operator and month. When that post is
  // refused and the refusal took the focus back to the line (the validations focus the
  // field at fault), nothing is emptied: the planner finds the line as typed. When the
  // focus stayed in the panel, the line is cancelled (pending, it could be saved later
  // under the team or month chosen next), the panel is emptied and the refusal
  // propagates, so the planner sees why.
  void panFiltroEnter(platform::TObject& Sender);
  void panFiltroExit(platform::TObject& Sender);
  void edtCdEquipChange(platform::TObject& Sender);
  void edtCdEquipExit(platform::TObject& Sender);
  // Enter in the team code goes on to the operator list, as a click there does: the
  // code is checked on leaving the panel and the team loads.
  void edtCdEquipKeyDown(platform::TObject& Sender, uint16_t& Key, platform::TShiftState Shift);
  void btnEquipTrabBeforePesq(platform::TObject& Sender, bool& Continue);
  void btnEquipTrabAfterPesq(platform::TObject& Sender);
  void cbbMesChange(platform::TObject& Sender);
  void cbbMesKeyDown(platform::TObject& Sender, uint16_t& Key, platform::TShiftState Shift);
  void cbbMesKeyPress(platform::TObject& Sender, char32_t& Key);
  void speAnoChange(platform::TObject& Sender);
  void speAnoKeyDown(platform::TObject& Sender, uint16_t& Key, platform::TShiftState Shift);
  void speAnoKeyPress(platform::TObject& Sender, char32_t& Key);
  // The page shown decides the current dataset (dtsPadrao) and the description label's
  // field: the team plan on its page; on the operator page the operator list while it
  // is the active control, else the operator plan. The menu check marks follow the page.
  void pgcPadraoChange(platform::TObject& Sender);
  void pgcPadraoEnter(platform::TObject& Sender);
  void dbgTempPlanOperEnter(platform::TObject& Sender);
  void dbgTempPlanOperKeyDown(platform::TObject& Sender, uint16_t& Key,
                              platform::TShiftState Shift);
  void dbgPlanOperEnter(platform::TObject& Sender);
  // Refuses the grid's Ctrl+Delete, before its question, on a row whose delete would be
  // refused.
  void dbgPlanOperDeleteQuery(platform::TObject& Sender, bool& Allowed);
  void dbgPlanOperColEnter(platform::TObject& Sender);
  void dbgPlanOperColExit(platform::TObject& Sender);
  void dbgPlanOperDrawColumnCell(platform::TObject& Sender, const platform::TRect& Rect,
                                 int DataCol, platform::TColumn& Column,
                                 platform::TGridDrawState State);
  void dbgPlanOperEditButtonClick(platform::TObject& Sender);
  void dbgPlanOperKeyPress(platform::TObject& Sender, char32_t& Key);
  void mnuPlanOperClick(platform::TObject& Sender);
  void mnuPlanEquipClick(platform::TObject& Sender);
  // Before every connect: host and port of the application server from WebURL and
  // WebPort.
  void netPlanejEquipBeforeConnect(platform::TObject* Sender);
  // The operator list is read-only: every insert and edit is a silent abort.
  void cdsTempPlanOperBeforeInsert(platform::TDataSet& DataSet);
  void cdsTempPlanOperBeforeEdit(platform::TDataSet& DataSet);
  // The operator list moved (a load leaving a first row included): loads that
  // operator's plan under the wait animation (kind 6), refreshes inPercent
  // (VerificaCds) and makes the first line current. A failure of the load moves the
  // focus to the operator list, closes the animation and propagates; the plan, which
  // holds the previous operator's lines, is emptied (DropViewsNotOfSelection).
  void cdsTempPlanOperAfterScroll(platform::TDataSet& DataSet);
  void cdsTempPlanOperHORASGetText(platform::TField& Sender, std::string& Text, bool DisplayText);
  // Insert guard: a silent abort outside the planning window or when the plan has no
  // placeholder row; otherwise inPercent is the placeholder's free percentage.
  void cdsPlanOperBeforeInsert(platform::TDataSet& DataSet);
  // Edit guard: a silent abort for the placeholder row or outside the planning window;
  // otherwise inPercent becomes 100 less the other real rows, each read as a whole
  // number on its own (may be negative).
  void cdsPlanOperBeforeEdit(platform::TDataSet& DataSet);
  // Every post: fills the selected operator, the team code as typed and the first day
  // of the selected month (whatever the locale's date order), then validates the
  // process (inserts only) and the percentage. A failure cancels the post and leaves
  // the row in its insert or edit state.
  void cdsPlanOperBeforePost(platform::TDataSet& DataSet);
  // After a post that left an entry in the change log: sends the whole log with
  // SetPlanOper under the wait animation (kind 6), merges it and reloads the plans
  // (sbtVerificarClick, which reloads only while the plan grid is the active control).
  // A refused send merges nothing: the change stays in the log and goes again with the
  // next one. The animation is closed after the reload and on every failure.
  void cdsPlanOperAfterPost(platform::TDataSet& DataSet);
  // Before every delete: a silent abort outside the planning window and for the
  // placeholder row, the refusals of the delete command, so that the plan grid's own
  // Ctrl+Delete cannot put into the log a delete the service always refuses (which
  // would then go with, and sink, every later change).
  void cdsPlanOperBeforeDelete(platform::TDataSet& DataSet);
  // After every delete, whatever the log holds: sends it under the wait animation
  // (kind 1), closes the animation, merges and reloads. A refused send moves the plan
  // grid to the process column and merges nothing.
  void cdsPlanOperAfterDelete(platform::TDataSet& DataSet);
  // The team plan is read-only: every insert and edit is a silent abort.
  void cdsPlanEquipBeforeInsert(platform::TDataSet& DataSet);
  void cdsPlanEquipBeforeEdit(platform::TDataSet& DataSet);
  void cdsPlanEquipESTIMADOGetText(platform::TField& Sender, std::string& Text, bool DisplayText);
  void cdsPlanEquipREALIZADOGetText(platform::TField& Sender, std::string& Text, bool DisplayText);
  void qryProcessoCDARVPROCESSGetText(platform::TField& Sender, std::string& Text,
                                      bool DisplayText);
  // Planned against realized, per process of the team plan (calculated fields): the
  // difference realized − estimated in hours ("+01:30:00") and the realized share of
  // the estimate ("112,5 %", "—" without one), marked ▲ or ▼ beyond the threshold
  // ([planning] deviation_percent), its cells drawn red (over) or navy (under).
  void cdsPlanEquipDIFERENCACalcValue(platform::TField& Sender, platform::Variant& Value);
  void cdsPlanEquipPERCREALIZCalcValue(platform::TField& Sender, platform::Variant& Value);
  void cdsPlanEquipDIFERENCAGetText(platform::TField& Sender, std::string& Text, bool DisplayText);
  void cdsPlanEquipPERCREALIZGetText(platform::TField& Sender, std::string& Text, bool DisplayText);
  void dbgPadraoDrawColumnCell(platform::TObject& Sender, const platform::TRect& Rect, int DataCol,
                               platform::TColumn& Column, platform::TGridDrawState State);
  // "Operadores do processo": the team's operators who planned or worked the team plan's
  // current process in the loaded month (GetPlanProcOper), each with its percentage,
  // hours estimated and realized and their difference, then their total, which is the
  // process's row; a read-only table (DialogService::ShowTable). Without a current
  // process it says so and calls nothing. The menu item does what the button does.
  void sbtOperProcClick(platform::TObject& Sender);
  // Enter (no modifier) on the team plan's grid does what "Operadores do processo" does.
  void dbgPadraoKeyDown(platform::TObject& Sender, uint16_t& Key, platform::TShiftState Shift);
  // "Tendência do processo": the team plan's current process over the six months ending
  // with the loaded month (GetTendPlanEquip), oldest first, each month's hours estimated
  // and realized, difference and share; the service's current month marked partial, a
  // month without data all zeros. A read-only table; without a current process it says
  // so and calls nothing. The menu item does what the button does.
  void sbtTendProcClick(platform::TObject& Sender);
  // Whenever the team plan changes as a whole: the whole team's total in lblTotalEquip,
  // empty without rows.
  void dtsPlanEquipDataChange(platform::TObject& Sender, platform::TField* Field);

  // ---- further methods ----
  // Validates and completes the team code of edtCdEquip. The code as typed is blank or
  // not (EmptyString); the edit then shows Ajusta(code, 10) in every case. A blank code
  // is "EQUIP_INF" when `Required`, otherwise accepted as it is. Any other code is
  // looked up in EQUIPETRAB through qryVd_EquipeTrab, bound as a parameter (never part
  // of the SQL text): none is "EQUIP_N_CAD"; found, the edit shows the stored code and
  // edtNmEquip the team's name. Messages go through MensErro, which raises; on every
  // failure (database errors too) the focus returns to edtCdEquip when it can take the
  // focus, and the error propagates, stopping the focus move under way.
  void Vd_CdEquipe(bool Required);
  // Validates and completes the process of the plan row being inserted or edited
  // (nothing in any other state). A blank tree code is "PROC_INF" when `Required`,
  // otherwise it clears the row's process code, name and tree code. A code is looked
  // up with qryVd_Processo among the processes of the deepest level ("PROC_N_CAD" when
  // absent); while inserting, GetVd_PlanOper then asks, under the wait animation
  // (kind 6, closed on every path), whether the service already holds that process
  // for the operator and month ("PROC_CAD"). Only stored rows count: a local row not
  // yet sent is not detected. On success the row takes the process code, name and tree
  // code found. Every failure (messages through MensErro, query and service errors)
  // first moves the plan grid to the process column, then propagates.
  void Vd_Processo(bool Required);
  // Validates the percentage of the plan row being posted against inPercent, each
  // value read as a whole number (halves to even): empty is "PERC_INF" when
  // `Required`; above the budget "PERC_TEMPO_MEN" (equal passes); reading as 0
  // "PERC_TEMPO_ZERO". Non-empty values are judged only while inserting or editing.
  // On failure the plan grid moves to the percentage column, then the error
  // propagates.
  void Vd_Percent(bool Required);
  // Whether the operator plan holds the placeholder row ("VAZIO"), and with it the
  // budget of a new row. Outside browse state answers true and changes nothing.
  // Otherwise copies the plan (unsent changes included) into cdsAuxPlanOper, leaves
  // the copy filtered to the placeholder row and sets inPercent to its percentage read
  // as a whole number (held within inPercent's range), or to 0 when there is none (then
  // answers false).
  bool VerificaCds();
  // Whether the operator plan, in browse state, holds at least one real row (any row
  // other than the placeholder). False outside browse state. Changes no state of the
  // screen: the rows are looked for in a temporary copy.
  bool HabilitaBotoes();
  // The planning window: true exactly when cdsData's MES and ANO are the month and
  // year of its DATA (compared as "MM<date separator>YYYY" texts of the locale) and
  // DATA is one of the working days of cdsDiasUteis. When the month matches it leaves
  // cdsDiasUteis filtered on DTDATA = DATA (its only side effect); otherwise
  // cdsDiasUteis is not touched. Changes no global: the caller stores the answer in
  // boHabPlanej.
  bool HabilitaPlanej();
  // boHabPlanej = HabilitaPlanej(), and lblJanelaPlanej says why when the window is
  // closed (the refusals themselves stay silent).
  void AtualizaJanelaPlanej();
  // The note line beside the year (lblJanelaPlanej): why plans cannot change while the
  // planning window is closed; while a new line is in the process column, how to go on
  // (Tab to the percentage, Enter there saves); else empty.
  void MostraAviso();
  // The planning date of every service call: day 1 of month MES of year ANO of cdsData
  // (both read as whole numbers, an edit not yet posted included), at midnight.
  // Throws platform::EConvertError when they form no valid month.
  platform::TDateTime DataPlanej() const;
  std::string RealTostTime(double Hours);

  // The planning service, over netPlanejEquip.
  client::PlanningClient& Service() { return *service_; }

 private:
  // Captions and hints of the two month commands.
  void NameMonthCommands();
  // "Março/2024" for a planning date, with the month names of msgPadrao.
  std::string MonthText(platform::TDateTime month) const;
  // Whether the operator list holds the operators of a team.
  bool TeamLoaded() const;
  // sbtHistorico and mnuHistorico enabled exactly in browse state with a team loaded.
  void EnableHistoryCommand();
  // The toolbar's commands for the state `state` of `dataset` (dtsPadrao's), the
  // planning window and the budget.
  void EnableToolbarCommands(const platform::TDataSet* dataset, platform::TDataSetState state);
  // Each menu command as its toolbar button, the history command as EnableHistoryCommand.
  void EnableMenuCommands();
  // The process column's button and CDARVPROCESS's read-only switch: the process can be
  // chosen while inserting or while the plan has no row.
  void OpenProcessColumn();
  // The team plan's page open in browse state only (else the operator page is shown),
  // and the menu's page commands with them. Not for dsInactive.
  void FollowStateWithPages(platform::TDataSetState state);
  // The plan history of `team` in `month`, of `operator_code` only unless empty: every
  // page (GetHistPlanEquip) within ReadHistory's bound.
  History LoadHistory(const std::string& team, const std::string& operator_code,
                      platform::TDateTime month);
  // The month copy of both commands, from the previous month or from one the planner
  // chooses (ChooseSourceMonth), before the window check passed.
  void CopyMonth(bool choose_source);
  // What sending several operators' lines did: lines and operators written, the
  // refusals ("name: reason" each), and where a call that could not be made stopped.
  struct PerOperatorOutcome {
    size_t lines = 0, operators = 0;
    std::vector<std::string> refused;
    std::string stopped_at, stop_reason;
    std::vector<platform::ChangePacket> accepted;  // one undo step
  };
  // Sends each operator's lines (inserts into `month`) as its own SetPlanOper under the
  // wait animation (kind 7): a refusal is noted with the service's reason and the next
  // operator tried; a call that cannot be made stops there.
  PerOperatorOutcome SendPerOperator(const std::vector<MatrixOperator>& operators,
                                     platform::TDateTime month);
  // Where the planner saves the export of `team`'s `month` (the save dialog, a missing
  // suffix completed as .xlsx); nothing when cancelled or after saying that the name is
  // no file's.
  std::optional<std::filesystem::path> AskExportPath(const std::string& team,
                                                     platform::TDateTime month);
  // What the export of `team`'s `month` holds, read under the loading animation: the
  // team matrix, the team plan, the history (not for a CSV) and the plan the grid shows.
  MonthExport GatherMonthExport(const std::string& team, platform::TDateTime month, bool csv);
  // The codes of the processes a plan line may have now (the deepest level's, as the
  // process search list offers them), read from the general database.
  std::unordered_set<std::string> DeepestProcesses();
  // What a send of copies did, for the planner: the lines and operators written, each
  // refusal, and where a call that could not be made stopped.
  static std::string CopySummary(const PerOperatorOutcome& sent, const std::string& to);
  // What an apply-to-many's send did, for the planner, as CopySummary; `table` gets the
  // refusals when they are too many for the message.
  static std::string ApplyToManySummary(const PerOperatorOutcome& sent, const std::string& to,
                                        std::optional<platform::TableRequest>& table);
  // Reads the current operator's plan and the team plan again, then shows `summary`
  // and, when given, `table` (a list too long for the message); a failed reload empties
  // the views not of the selection and reaches the error display after them.
  void ReloadThenInform(const std::string& summary, const platform::TableRequest* table = nullptr);
  // The source month the planner picks for a copy into `month`; nothing when cancelled.
  std::optional<platform::TDateTime> ChooseSourceMonth(platform::TDateTime month);
  // The team matrix of the team code as typed, for `month` (GetPlanEquipOper).
  std::vector<MatrixOperator> LoadTeamMatrix(platform::TDateTime month);
  // Settles a plan line still being changed (CheckBrowseMode: the normal post path when
  // modified, a cancel otherwise) while its operator and month are still loaded; a
  // refused post propagates. While it runs, a refusal that takes the focus back to the
  // field at fault does not reload the team on the way (pgcPadraoEnter), so the
  // planner finds the line as typed.
  void SettlePlanLine();
  // The plan grid's column showing the process tree code (IndiceCol of
  // "CDARVPROCESS"); the command pass and the column enter set its button.
  platform::TColumn& ProcessColumn() const;

  // Shows the text of message `key` through MensErro, which raises.
  [[noreturn]] void Fail(const std::string& key);
  // Asks the controls showing `field` to take the focus, on a failure path: a focus
  // that cannot move never replaces the error under way.
  void FocusAfterFailure(platform::TField& field) noexcept;
  // Sends the operator plan's change log. A save the service could not learn the
  // outcome of (it may be stored) leaves no change pending to go again with the next
  // save: the log is dropped and the operator's and the team's plans are read again, as
  // stored, before the service's message reaches the planner. Answers the packet the
  // service accepted.
  platform::Variant SendPlanChanges();

  // Undo and redo (screen/undo_commands.cpp).
  // A save or delete the service accepted becomes the next step to undo, named after
  // its line and the current operator.
  void RecordSave(const platform::ChangePacket& delta);
  // A step of several operators' packets the service accepted (a copy, a bulk change).
  void RecordStep(std::string what, std::vector<platform::ChangePacket> deltas);
  // Captions, hints and enabling of Desfazer and Refazer: enabled in browse state,
  // inside the planning window, with a team loaded that the history is of and no
  // refused change waiting in the plan.
  void UpdateUndoCommands();
  // Sends the next step to undo (its inverse) or to redo (itself) in one SetPlanOper,
  // under the wait animation; nothing without such a step or while the command is not
  // enabled (UpdateUndoCommands, asked afresh). Accepted: the history moves
  // and the views are read again, on the step's operator when it has one. Refused by
  // the service: the history is forgotten, the views are read again and the refusal
  // shown with the step's words and the service's message. A call that could not be
  // made propagates with the history kept, or forgotten when its outcome is unknown.
  void SendStep(bool undo);
  // Reads the operator list's current operator's plan and the team plan again after a
  // change the screen sent itself; a failure empties the views not of the selection
  // and propagates. With `operator_code` the list first moves to that operator.
  void ReloadAfterChange(const std::string& operator_code = {});

  // What a view's rows were loaded for: the operator (the plan only), the team code
  // and the planning date. Unset while the view holds no rows of a load as delivered.
  struct LoadedFor {
    bool set = false;
    std::string who;
    std::string team;
    platform::TDateTime month;
    friend bool operator==(const LoadedFor&, const LoadedFor&) = default;
  };
  // The selection as it stands: `who` is the operator list's current operator (empty
  // without one) when `with_operator`, else empty.
  LoadedFor Selection(bool with_operator) const;
  // The loads that fill the views, each recording what it was for once it succeeded.
  void LoadOperatorPlan(const std::string& operator_code, platform::TDateTime date);
  void LoadTeamPlan(const std::string& team, platform::TDateTime date);
  // After a failed load (or a period read anew): empties each of the operator list, the
  // operator plan and the team plan whose rows are not of the selection as it stands
  // (operator, team code, month of the period record), a line being typed in the plan
  // cancelled first. A view of the selection keeps its rows and its change log. Never
  // throws: the failure under way is the one reported. `plan_only`: the operator plan
  // alone.
  void DropViewsNotOfSelection(bool plan_only = false) noexcept;
  // Merges the plan's change log after the service accepted it. The merged rows are no
  // longer the plan as a load delivered it (the placeholder row still tells the free
  // time before the change), so a reload that then fails before the plan is in
  // empties the plan instead of leaving that budget for the next line.
  void MergeAcceptedChanges();
  // After a save for the operator list's operator: when its hours in the month are 0
  // and its absences took them (GetAusenciaOper, asked only for an operator of 0 hours),
  // says once per operator and month that the plan counts no hours. Planning stays
  // allowed.
  void WarnAwayAllMonth();

  std::unique_ptr<client::PlanningClient> service_;
  UndoHistory undo_;
  bool settling_plan_line_ = false;
  LoadedFor list_for_, plan_for_, team_plan_for_;
  std::set<std::string> warned_away_;  // "operator|month" already warned of
  uint64_t operator_moves_ = 0;        // runs of cdsTempPlanOperAfterScroll
  // The team code last found in EQUIPETRAB, with the code and name found and the user
  // action that looked it up. Leaving the box and then the panel checks one code twice
  // in one action; the second check takes the first one's answer.
  struct TeamFound {
    uint64_t action = 0;
    std::string looked_up;
    std::string code;
    std::string name;
  } team_found_;
  // Whether the team plan shows a current process of a loaded month; says so when not.
  bool HasCurrentProcess();
  // The current team plan row compared under deviation_percent_.
  planning::PlanComparison TeamPlanComparison() const;
  // Read from the host configuration at each team plan load.
  double deviation_percent_ = planning::kDefaultDeviationPercent;
};

}  // namespace screen
