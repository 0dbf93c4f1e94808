// Texts of the two month commands ("Copiar mês anterior", "Exportar"), the exported
// workbook's included, all here, kept apart from the screen's message table msgPadrao,
// which holds the design's own entries only.
// Each text is looked up by key; "{0}", "{1}", ... in a text stand for the arguments
// of CommandText, in order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace screen {

namespace texts {
// These constants are both the table's keys and what callers pass, so a value can be changed here
// alone. No two may share a value: Lookup would then give both the text of whichever entry comes
// first.
inline constexpr std::string_view kCopyCaption = "COPIA_TITULO";
// {0} is today's date, which the text gives as the reason that plans are closed.
inline constexpr std::string_view kWindowClosed = "JANELA_FECHADA";
inline constexpr std::string_view kNewLineHint = "LINHA_NOVA_DICA";
inline constexpr std::string_view kCopyNoTeam = "COPIA_SEM_EQUIPE";
inline constexpr std::string_view kCopyOutsideWindow = "COPIA_FORA_PERIODO";
// {0} is the month copied from and {1} the month copied to; {2} and {3} take count phrases such as
// "3 linhas" and "2 operadores" from CountText.
inline constexpr std::string_view kCopyPreview = "COPIA_PREVIA";
inline constexpr std::string_view kCopyNothing = "COPIA_NADA";
// A heading for the left-out entries, whose texts bring their own leading "- ".
inline constexpr std::string_view kCopyLeftOut = "COPIA_FICAM_DE_FORA";
inline constexpr std::string_view kCopyAsk = "COPIA_CONFIRMA";
inline constexpr std::string_view kCopyAlreadyPlanned = "COPIA_JA_PLANEJADO";
inline constexpr std::string_view kCopyNothingLastMonth = "COPIA_NADA_ANTERIOR";
inline constexpr std::string_view kCopyNoDeepestLine = "COPIA_SEM_ULTIMO_NIVEL";
// {0} is the operator, {1} and {2} identify the process; unlike kCopyNoDeepestLine, this concerns
// one line, not all of an operator's lines.
inline constexpr std::string_view kCopyLineNotDeepest = "COPIA_LINHA_FORA_NIVEL";
inline constexpr std::string_view kCopyDone = "COPIA_FEITA";
inline constexpr std::string_view kCopyNone = "COPIA_NENHUMA";
inline constexpr std::string_view kCopyRefused = "COPIA_RECUSADOS";
// {0} says where the copy stopped and {1} why.
inline constexpr std::string_view kCopyInterrupted = "COPIA_INTERROMPIDA";
inline constexpr std::string_view kExportCaption = "EXPORTA_TITULO";
inline constexpr std::string_view kExportNoTeam = "EXPORTA_SEM_EQUIPE";
inline constexpr std::string_view kExportDialogTitle = "EXPORTA_DIALOGO";
inline constexpr std::string_view kExportDone = "EXPORTA_FEITA";
// {0} is the file and {1} the reason, placed before a full stop that the text already has.
inline constexpr std::string_view kExportFailed = "EXPORTA_FALHOU";
inline constexpr std::string_view kExportNotAFile = "EXPORTA_SEM_NOME_ARQUIVO";
// The arguments become part of a file name, so a month written with a slash does not fit here. The
// .xlsx ending belongs to the text.
inline constexpr std::string_view kExportFileName = "EXPORTA_NOME_ARQUIVO";
inline constexpr std::string_view kExportFilterXlsx = "EXPORTA_FILTRO_XLSX";
inline constexpr std::string_view kExportFilterCsv = "EXPORTA_FILTRO_CSV";
inline constexpr std::string_view kSheetTeam = "PLANILHA_EQUIPE";
inline constexpr std::string_view kSheetOperators = "PLANILHA_OPERADORES";
inline constexpr std::string_view kTeamTitle = "PLANILHA_EQUIPE_TITULO";
inline constexpr std::string_view kTeamWithName = "PLANILHA_EQUIPE_NOME";
inline constexpr std::string_view kHeadingCode = "PLANILHA_CODIGO";
inline constexpr std::string_view kHeadingProcess = "PLANILHA_PROCESSO";
inline constexpr std::string_view kHeadingEstimated = "PLANILHA_ESTIMADO";
inline constexpr std::string_view kHeadingRealized = "PLANILHA_REALIZADO";
// The unit stands in this heading, while kHeadingDifferenceHours has the same word without it.
inline constexpr std::string_view kHeadingDifference = "PLANILHA_DIFERENCA";
inline constexpr std::string_view kTotal = "PLANILHA_TOTAL";
inline constexpr std::string_view kChartTitle = "PLANILHA_GRAFICO";
inline constexpr std::string_view kMatrixTitle = "PLANILHA_OPERADORES_TITULO";
inline constexpr std::string_view kHeadingOperator = "PLANILHA_OPERADOR";
inline constexpr std::string_view kHoursInMonth = "PLANILHA_HORAS_MES";
// {0} is the process heading the column; the text adds " (%)" after it.
inline constexpr std::string_view kHeadingProcessPercent = "PLANILHA_PROCESSO_PERCENTUAL";
inline constexpr std::string_view kHeadingPlanned = "PLANILHA_PLANEJADO";
inline constexpr std::string_view kHeadingFree = "PLANILHA_LIVRE";
inline constexpr std::string_view kOperatorTitle = "PLANILHA_OPERADOR_TITULO";
inline constexpr std::string_view kHeadingName = "PLANILHA_NOME";
inline constexpr std::string_view kHeadingPercent = "PLANILHA_PERCENTUAL";
inline constexpr std::string_view kHeadingHours = "PLANILHA_HORAS";
// The plan history's view ("Histórico de alterações") and its sheet.
inline constexpr std::string_view kSheetHistory = "PLANILHA_HISTORICO";
// {0} takes either an operator's name or the filled kHistoryTeam, so a team's title reads
// "Histórico de alterações - equipe 12 - 05/2030".
inline constexpr std::string_view kHistoryTitle = "HISTORICO_TITULO";
inline constexpr std::string_view kHistoryTeam = "HISTORICO_EQUIPE";
inline constexpr std::string_view kHistoryNoTeam = "HISTORICO_SEM_EQUIPE";
// For one operator. A team needs kHistoryNoneTeam, because the Portuguese wording before the name
// differs: "de {0}" against "da equipe {0}".
inline constexpr std::string_view kHistoryNone = "HISTORICO_VAZIO";
inline constexpr std::string_view kHistoryNoneTeam = "HISTORICO_VAZIO_EQUIPE";
// {0} is the number of changes shown; the text says they are the most recent ones, so it fits only
// a list cut at its older end.
inline constexpr std::string_view kHistoryCut = "HISTORICO_CORTADO";
inline constexpr std::string_view kHistoryWhen = "HISTORICO_QUANDO";
inline constexpr std::string_view kHistoryWho = "HISTORICO_QUEM";
inline constexpr std::string_view kHistoryWhat = "HISTORICO_O_QUE";
inline constexpr std::string_view kHistoryBefore = "HISTORICO_ANTES";
inline constexpr std::string_view kHistoryAfter = "HISTORICO_DEPOIS";
inline constexpr std::string_view kHistoryInsert = "HISTORICO_INCLUSAO";
inline constexpr std::string_view kHistoryChange = "HISTORICO_ALTERACAO";
inline constexpr std::string_view kHistoryDelete = "HISTORICO_EXCLUSAO";
// {0} is the missing column's name, filled in by AnswerColumn.
inline constexpr std::string_view kAnswerWithoutColumn = "RESPOSTA_SEM_COLUNA";
// The four nouns below carry no number; they go to CountText in pairs, singular first.
inline constexpr std::string_view kLine = "LINHA";
inline constexpr std::string_view kLines = "LINHAS";
inline constexpr std::string_view kOperator = "OPERADOR";
inline constexpr std::string_view kOperators = "OPERADORES";
// The ampersand in the undo and redo captions marks the shortcut letter of a menu or button. These
// two have no slot, unlike kUndoWhat and kRedoWhat, which name the step.
inline constexpr std::string_view kUndoCaption = "DESFAZER_TITULO";
inline constexpr std::string_view kRedoCaption = "REFAZER_TITULO";
inline constexpr std::string_view kUndoWhat = "DESFAZER_O_QUE";
inline constexpr std::string_view kRedoWhat = "REFAZER_O_QUE";
// {0} is the step and {1} the reason. The text promises that nothing was changed and that this
// screen's changes can no longer be undone or redone, so it is true only where both hold.
inline constexpr std::string_view kUndoRefused = "DESFAZER_RECUSADO";
inline constexpr std::string_view kRedoRefused = "REFAZER_RECUSADO";
// The step texts start with a lower-case article so that they fit after the verb: "a inclusão de
// {0} para {1}" put into kUndoWhat gives "&Desfazer a inclusão de ...".
inline constexpr std::string_view kStepInsert = "PASSO_INCLUSAO";
inline constexpr std::string_view kStepUpdate = "PASSO_ALTERACAO";
inline constexpr std::string_view kStepDelete = "PASSO_EXCLUSAO";
// The noun is always plural here, so the text does not suit a single change.
inline constexpr std::string_view kStepChanges = "PASSO_ALTERACOES";
inline constexpr std::string_view kStepCopy = "PASSO_COPIA";
inline constexpr std::string_view kCopyOtherTitle = "COPIA_OUTRO_TITULO";
inline constexpr std::string_view kCopyOtherNoMonth = "COPIA_OUTRO_SEM_MES";
inline constexpr std::string_view kCopyOtherMonth = "COPIA_OUTRO_MES";
inline constexpr std::string_view kCopyOtherNoTeam = "COPIA_OUTRO_SEM_EQUIPE";
inline constexpr std::string_view kCopyOtherOutsideWindow = "COPIA_OUTRO_FORA_PERIODO";
inline constexpr std::string_view kFillNoLine = "PREENCHE_SEM_LINHA";
inline constexpr std::string_view kFillOutsideWindow = "PREENCHE_FORA_PERIODO";
inline constexpr std::string_view kFillNothingFree = "PREENCHE_NADA_LIVRE";
// {2} is a bare number, since the text adds the percent sign: 40 gives "40%".
inline constexpr std::string_view kFillAlreadyAll = "PREENCHE_JA_TUDO";
inline constexpr std::string_view kBulkNoTeam = "APLICA_SEM_EQUIPE";
inline constexpr std::string_view kBulkOutsideWindow = "APLICA_FORA_PERIODO";
inline constexpr std::string_view kBulkNoLines = "APLICA_SEM_LINHAS";
inline constexpr std::string_view kBulkChooseTitle = "APLICA_TITULO";
inline constexpr std::string_view kBulkChooseColumn = "APLICA_O_QUE";
inline constexpr std::string_view kBulkAllLines = "APLICA_TODAS_LINHAS";
inline constexpr std::string_view kBulkOneLine = "APLICA_UMA_LINHA";
// This and kBulkWhatOne are phrases for {0} of the preview and nothing-to-apply texts, as in
// "Aplicar as linhas de ... aos operadores da equipe".
inline constexpr std::string_view kBulkWhatAll = "APLICA_O_QUE_TODAS";
inline constexpr std::string_view kBulkWhatOne = "APLICA_O_QUE_UMA";
inline constexpr std::string_view kBulkPreview = "APLICA_PREVIA";
inline constexpr std::string_view kBulkNothing = "APLICA_NADA";
inline constexpr std::string_view kBulkChooseColumnSelected = "APLICA_O_QUE_SELECIONADOS";
inline constexpr std::string_view kBulkPreviewSelected = "APLICA_PREVIA_SELECIONADOS";
inline constexpr std::string_view kBulkNothingSelected = "APLICA_NADA_SELECIONADOS";
// The reasons here have no leading "- ", unlike those of the copy.
inline constexpr std::string_view kBulkAlreadyPlanned = "APLICA_JA_PLANEJADO";
// {1} is the total that would be reached, not the excess: 110 gives "passaria de 100% (110%)".
inline constexpr std::string_view kBulkOverHundred = "APLICA_MAIS_DE_CEM";
inline constexpr std::string_view kBulkLinePlanned = "APLICA_LINHA_PLANEJADA";
inline constexpr std::string_view kBulkAsk = "APLICA_CONFIRMA";
inline constexpr std::string_view kBulkDone = "APLICA_FEITA";
inline constexpr std::string_view kBulkNone = "APLICA_NENHUMA";
inline constexpr std::string_view kBulkInterrupted = "APLICA_INTERROMPIDA";
inline constexpr std::string_view kBulkListed = "APLICA_LISTA_A_PARTE";
inline constexpr std::string_view kBulkLeftOutTitle = "APLICA_FICAM_DE_FORA";
inline constexpr std::string_view kBulkRefusedTitle = "APLICA_RECUSADOS";
inline constexpr std::string_view kBulkListColumn = "APLICA_COLUNA_LISTA";
// {0} takes the filled kStepBulkAll or kStepBulkOne, which begin with "das" or "da" to follow "a
// aplicação"; the kBulkWhat phrases would not fit.
inline constexpr std::string_view kStepBulk = "PASSO_APLICACAO";
inline constexpr std::string_view kStepBulkAll = "PASSO_APLICACAO_TODAS";
inline constexpr std::string_view kStepBulkOne = "PASSO_APLICACAO_UMA";
inline constexpr std::string_view kAbsencesCaption = "AUSENCIAS_TITULO";
inline constexpr std::string_view kAbsencesNoOperator = "AUSENCIAS_SEM_OPERADOR";
inline constexpr std::string_view kAbsencesTitle = "AUSENCIAS_TABELA";
inline constexpr std::string_view kAbsencesFree = "AUSENCIAS_DISPONIVEIS";
// Says that the plan was saved, so it is a notice after a successful save, not a refusal.
inline constexpr std::string_view kAbsencesAwayAllMonth = "AUSENCIAS_MES_TODO";
inline constexpr std::string_view kAbsencesNone = "AUSENCIAS_NENHUMA";
inline constexpr std::string_view kAbsencesFirst = "AUSENCIAS_INICIO";
inline constexpr std::string_view kAbsencesLast = "AUSENCIAS_FIM";
inline constexpr std::string_view kAbsencesKind = "AUSENCIAS_TIPO";
inline constexpr std::string_view kAbsencesHours = "AUSENCIAS_HORAS";
inline constexpr std::string_view kAbsencesWholeDay = "AUSENCIAS_DIA_INTEIRO";
// Planned against realized.
inline constexpr std::string_view kHeadingShare = "PLANILHA_PERC_REALIZADO";
// Takes four arguments: estimated, realized, difference and a last one without a label, which has
// to explain itself.
inline constexpr std::string_view kTeamTotal = "TOTAL_EQUIPE";
inline constexpr std::string_view kOperatorsTitle = "OPERADORES_PROCESSO";
inline constexpr std::string_view kOperatorsEmpty = "OPERADORES_PROCESSO_NENHUM";
inline constexpr std::string_view kOperatorsNoProcess = "OPERADORES_PROCESSO_SEM_PROCESSO";
// Same words as kHeadingEstimated and kHeadingRealized under separate keys, so either set can be
// reworded alone.
inline constexpr std::string_view kHeadingEstimatedHours = "COLUNA_ESTIMADO";
inline constexpr std::string_view kHeadingRealizedHours = "COLUNA_REALIZADO";
inline constexpr std::string_view kHeadingDifferenceHours = "COLUNA_DIFERENCA";
// The six months are written into the text, so a different span needs a new wording; {1} is the
// last month.
inline constexpr std::string_view kTrendTitle = "TENDENCIA_PROCESSO";
inline constexpr std::string_view kHeadingMonth = "COLUNA_MES";
// {0} is the month's label, marked as counted only up to today.
inline constexpr std::string_view kPartial = "PARCIAL";
}  // namespace texts

// The text of `key` with "{i}" replaced by the i-th of `args`. Throws
// platform::Exception for a key the table does not have (a fault of the build).
std::string CommandText(std::string_view key, std::initializer_list<std::string_view> args = {});

// "1 linha", "3 linhas", "1 operador", ...: `count` with the singular or plural text.
std::string CountText(size_t count, std::string_view singular_key, std::string_view plural_key);

}  // namespace screen
