/*
 * Turns text keys into the Portuguese texts the screen shows and fills in their arguments. Callers
 * pass a constant from namespace texts to CommandText, which finds the pattern through Lookup and
 * hands it to platform::FillText; CountText builds on CommandText to put a number before a
 * singular or plural noun. The table is constexpr and nothing writes to it, so calls need no
 * set-up and no particular order. A key without an entry ends in platform::Exception rather than
 * in an empty text.
 */
#include "screen/command_texts.h"

#include <array>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"

namespace screen {

namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// The array's size is deduced from its entries, so a new text needs a constant in the header and
// an Entry here, with no count to update. The compiler does not check that a constant has its
// entry; a forgotten one shows only when Lookup throws. A reworded text may move {0} and {1}
// about, but each number must keep its meaning, because callers pass arguments by position.
// Adjacent literals are joined with nothing between them, so a text split over two lines needs its
// space inside one of the pieces.
constexpr std::array kTexts{
    Entry{texts::kCopyCaption, "Copiar mês anterior"},
    Entry{texts::kWindowClosed,
          "Planejamento fechado: os planos mudam só em dias úteis do mês atual (hoje é {0})"},
    Entry{texts::kNewLineHint,
          "Linha nova: informe o processo e tecle Tab para o percentual; Enter no percentual "
          "grava a linha"},
    Entry{texts::kCopyNoTeam,
          "Não há operadores carregados: informe a equipe e entre na lista de operadores "
          "para copiar o mês anterior."},
    Entry{texts::kCopyOutsideWindow,
          "O mês anterior só pode ser copiado para o mês atual, em dia útil: {0} está fora "
          "do período de planejamento."},
    Entry{texts::kCopyPreview, "Copiar o planejamento de {0} para {1}: {2} para {3}."},
    Entry{texts::kCopyNothing, "Nada a copiar de {0} para {1}."},
    Entry{texts::kCopyLeftOut, "Ficam de fora:"},
    Entry{texts::kCopyAsk, "Confirma a cópia?"},
    Entry{texts::kCopyAlreadyPlanned, "- {0}: já tem planejamento em {1}"},
    Entry{texts::kCopyNothingLastMonth, "- {0}: nada planejado em {1}"},
    Entry{texts::kCopyNoDeepestLine,
          "- {0}: nenhum processo de {1} pertence mais ao último nível da árvore de processos"},
    Entry{texts::kCopyLineNotDeepest,
          "- {0}, processo {1} {2}: não pertence mais ao último nível da árvore de processos"},
    Entry{texts::kCopyDone, "Copiado para {0}: {1} para {2}."},
    Entry{texts::kCopyNone, "Nada foi copiado para {0}."},
    Entry{texts::kCopyRefused, "Recusados pelo serviço:"},
    Entry{texts::kCopyInterrupted, "A cópia foi interrompida em {0}: {1}"},
    Entry{texts::kExportCaption, "Exportar"},
    Entry{texts::kExportNoTeam,
          "Não há operadores carregados: informe a equipe e entre na lista de operadores "
          "para exportar o mês."},
    Entry{texts::kExportDialogTitle, "Exportar o planejamento do mês"},
    Entry{texts::kExportDone, "Planejamento de {0} exportado para o arquivo {1}."},
    Entry{texts::kExportFailed,
          "Não foi possível gravar o arquivo {0}: {1}. Escolha outra pasta ou outro nome e "
          "exporte de novo."},
    Entry{texts::kExportNotAFile,
          "Não foi possível exportar: o caminho escolhido é de uma pasta. Informe também o "
          "nome do arquivo."},
    Entry{texts::kExportFileName, "planejamento-{0}-{1}.xlsx"},
    Entry{texts::kExportFilterXlsx, "Pasta de trabalho"},
    Entry{texts::kExportFilterCsv, "Texto separado por delimitador"},
    Entry{texts::kSheetTeam, "Equipe"},
    Entry{texts::kSheetOperators, "Operadores"},
    Entry{texts::kTeamTitle, "Planejamento da equipe {0} - {1}"},
    Entry{texts::kTeamWithName, "{0} - {1}"},
    Entry{texts::kHeadingCode, "Código"},
    Entry{texts::kHeadingProcess, "Processo"},
    Entry{texts::kHeadingEstimated, "Estimado"},
    Entry{texts::kHeadingRealized, "Realizado"},
    Entry{texts::kHeadingDifference, "Diferença (h)"},
    Entry{texts::kTotal, "Total"},
    Entry{texts::kChartTitle, "Estimado x Realizado - {0}"},
    Entry{texts::kMatrixTitle, "Operadores e processos - {0} - {1}"},
    Entry{texts::kHeadingOperator, "Operador"},
    Entry{texts::kHoursInMonth, "Horas no mês"},
    Entry{texts::kHeadingProcessPercent, "{0} (%)"},
    Entry{texts::kHeadingPlanned, "Planejado (%)"},
    Entry{texts::kHeadingFree, "Livre (%)"},
    Entry{texts::kOperatorTitle, "Planejamento de {0} - {1}"},
    Entry{texts::kHeadingName, "Nome"},
    Entry{texts::kHeadingPercent, "Estimado (%)"},
    Entry{texts::kHeadingHours, "Horas"},
    Entry{texts::kSheetHistory, "Histórico"},
    // {0} the operator's name, or kHistoryTeam; {1} the month.
    Entry{texts::kHistoryTitle, "Histórico de alterações - {0} - {1}"},
    Entry{texts::kHistoryTeam, "equipe {0}"},
    Entry{texts::kHistoryNoTeam,
          "Não há operadores carregados: informe a equipe e entre na lista de operadores "
          "para ver o histórico de alterações."},
    Entry{texts::kHistoryNone, "Nenhuma alteração no planejamento de {0} em {1}."},
    Entry{texts::kHistoryNoneTeam, "Nenhuma alteração no planejamento da equipe {0} em {1}."},
    Entry{texts::kHistoryCut,
          "São mostradas as {0} alterações mais recentes; as anteriores ficam de fora."},
    Entry{texts::kHistoryWhen, "Quando"},
    Entry{texts::kHistoryWho, "Quem"},
    Entry{texts::kHistoryWhat, "Alteração"},
    Entry{texts::kHistoryBefore, "Antes (%)"},
    Entry{texts::kHistoryAfter, "Depois (%)"},
    Entry{texts::kHistoryInsert, "inclusão"},
    Entry{texts::kHistoryChange, "alteração"},
    Entry{texts::kHistoryDelete, "exclusão"},
    Entry{texts::kAnswerWithoutColumn,
          "A resposta do serviço de planejamento não tem a coluna {0}. Avise o suporte do "
          "sistema."},
    Entry{texts::kLine, "linha"},
    Entry{texts::kLines, "linhas"},
    Entry{texts::kOperator, "operador"},
    Entry{texts::kOperators, "operadores"},
    Entry{texts::kUndoCaption, "&Desfazer"},
    Entry{texts::kRedoCaption, "&Refazer"},
    Entry{texts::kUndoWhat, "&Desfazer {0}"},
    Entry{texts::kRedoWhat, "&Refazer {0}"},
    Entry{texts::kUndoRefused,
          "Não foi possível desfazer {0}: {1}\n\nNada foi alterado. As alterações desta "
          "tela não podem mais ser desfeitas nem refeitas: o planejamento mudou desde então."},
    Entry{texts::kRedoRefused,
          "Não foi possível refazer {0}: {1}\n\nNada foi alterado. As alterações desta "
          "tela não podem mais ser desfeitas nem refeitas: o planejamento mudou desde então."},
    Entry{texts::kStepInsert, "a inclusão de {0} para {1}"},
    Entry{texts::kStepUpdate, "a alteração de {0} de {1}"},
    Entry{texts::kStepDelete, "a exclusão de {0} de {1}"},
    Entry{texts::kStepChanges, "{0} alterações de {1}"},
    Entry{texts::kStepCopy, "a cópia de {0} para {1}"},
    Entry{texts::kCopyOtherTitle, "Copiar de outro mês"},
    Entry{texts::kCopyOtherNoMonth, "Não há meses anteriores de onde copiar."},
    Entry{texts::kCopyOtherMonth, "Mês"},
    Entry{texts::kCopyOtherNoTeam,
          "Não há operadores carregados: informe a equipe e entre na lista de operadores "
          "para copiar de outro mês."},
    Entry{texts::kCopyOtherOutsideWindow,
          "O planejamento de outro mês só pode ser copiado para o mês atual, em dia útil: "
          "{0} está fora do período de planejamento."},
    Entry{texts::kFillNoLine,
          "Escolha uma linha do planejamento do operador para preencher com o tempo que "
          "resta."},
    Entry{texts::kFillOutsideWindow,
          "O planejamento só pode ser alterado no mês atual, em dia útil: {0} está fora do "
          "período de planejamento."},
    Entry{texts::kFillNothingFree,
          "Não há tempo livre para {0}: as outras linhas de {1} já somam 100% ou mais."},
    Entry{texts::kFillAlreadyAll, "{0} já tem todo o tempo livre de {1}: {2}%."},
    Entry{texts::kBulkNoTeam,
          "Não há operadores carregados: informe a equipe e entre na lista de operadores para "
          "aplicar um planejamento a vários operadores."},
    Entry{texts::kBulkOutsideWindow,
          "Um planejamento só pode ser aplicado a vários operadores no mês atual, em dia útil: {0} "
          "está fora do período de planejamento."},
    Entry{texts::kBulkNoLines,
          "{0} não tem linhas planejadas em {1} para aplicar a outros operadores."},
    Entry{texts::kBulkChooseTitle, "Aplicar a vários operadores"},
    Entry{texts::kBulkChooseColumn, "O que aplicar a todos os operadores da equipe"},
    Entry{texts::kBulkAllLines, "As linhas de {0}: {1}"},
    Entry{texts::kBulkOneLine, "A linha {0} {1}: {2}%"},
    Entry{texts::kBulkWhatAll, "as linhas de {0}"},
    Entry{texts::kBulkWhatOne, "a linha {0} {1} ({2}%)"},
    Entry{texts::kBulkPreview, "Aplicar {0} aos operadores da equipe em {1}: {2} para {3}."},
    Entry{texts::kBulkNothing, "Nenhum operador da equipe pode receber {0} em {1}."},
    Entry{texts::kBulkChooseColumnSelected, "O que aplicar aos operadores selecionados"},
    Entry{texts::kBulkPreviewSelected,
          "Aplicar {0} aos operadores selecionados em {1}: {2} para {3}."},
    Entry{texts::kBulkNothingSelected,
          "Nenhum dos operadores selecionados pode receber {0} em {1}."},
    Entry{texts::kBulkAlreadyPlanned, "{0}: já tem todos esses processos em {1}"},
    Entry{texts::kBulkOverHundred, "{0}: passaria de 100% ({1}%)"},
    Entry{texts::kBulkLinePlanned, "{0}, processo {1} {2}: já planejado em {3}"},
    Entry{texts::kBulkAsk, "Confirma a aplicação?"},
    Entry{texts::kBulkDone, "Aplicado em {0}: {1} para {2}."},
    Entry{texts::kBulkNone, "Nada foi aplicado em {0}."},
    Entry{texts::kBulkInterrupted, "A aplicação foi interrompida em {0}: {1}"},
    Entry{texts::kBulkListed, "{0} {1}, na lista mostrada à parte."},
    Entry{texts::kBulkLeftOutTitle, "Ficam de fora"},
    Entry{texts::kBulkRefusedTitle, "Recusados pelo serviço"},
    Entry{texts::kBulkListColumn, "Operador e motivo"},
    Entry{texts::kStepBulk, "a aplicação {0} a {1}"},
    Entry{texts::kStepBulkAll, "das linhas de {0}"},
    Entry{texts::kStepBulkOne, "da linha {0} {1} ({2}%)"},
    Entry{texts::kAbsencesCaption, "Ausências do operador"},
    Entry{texts::kAbsencesNoOperator,
          "Não há operador selecionado: informe a equipe e escolha um operador da lista para "
          "ver as ausências dele."},
    Entry{texts::kAbsencesTitle, "Ausências de {0} em {1}: {2}"},
    Entry{texts::kAbsencesFree, "{0} disponíveis"},
    Entry{texts::kAbsencesAwayAllMonth,
          "{0} está ausente todos os dias úteis de {1}: o planejamento foi gravado, mas não "
          "conta horas nas estimativas da equipe."},
    Entry{texts::kAbsencesNone, "Nenhuma ausência de {0} em {1}."},
    Entry{texts::kAbsencesFirst, "Início"},
    Entry{texts::kAbsencesLast, "Fim"},
    Entry{texts::kAbsencesKind, "Tipo"},
    Entry{texts::kAbsencesHours, "Horas por dia"},
    Entry{texts::kAbsencesWholeDay, "dia inteiro"},
    Entry{texts::kHeadingShare, "Realizado (%)"},
    Entry{texts::kTeamTotal, "Total da equipe: estimado {0} · realizado {1} · diferença {2} · {3}"},
    Entry{texts::kOperatorsTitle, "Operadores do processo {0} - {1}"},
    Entry{texts::kOperatorsEmpty,
          "Nenhum operador da equipe planejou ou trabalhou neste processo no mês."},
    Entry{texts::kOperatorsNoProcess, "Escolha um processo na página Planejamento por Equipe."},
    Entry{texts::kHeadingEstimatedHours, "Estimado"},
    Entry{texts::kHeadingRealizedHours, "Realizado"},
    Entry{texts::kHeadingDifferenceHours, "Diferença"},
    Entry{texts::kTrendTitle, "Tendência do processo {0} - últimos 6 meses até {1}"},
    Entry{texts::kHeadingMonth, "Mês"},
    Entry{texts::kPartial, "{0} (parcial, até hoje)"},
};

// Scans the table from the start, which needs no sorted entries: their order is free as long as
// the keys differ. The view returned points into a string literal, which lasts for the whole
// program, so it stays valid after the call. The slots in it are still unfilled; CommandText fills
// them.
std::string_view Lookup(std::string_view key) {
  // The reference binds to the table's own pairs, so no entry is copied during the scan.
  for (const auto& [k, text] : kTexts) {
    // Compares the characters, not the addresses, so a key built at run time works as well as a
    // constant; upper and lower case differ. The first match wins: a second entry with the same
    // key would compile but never be reached.
    if (k == key) return text;
  }
  // Reached only after the whole table has been scanned. The message is written out here instead
  // of coming from CommandText, because a missing entry for the error text itself would call
  // Lookup again without end. The key is copied into a std::string so that it can be joined to the
  // literal.
  throw platform::Exception("no command text for the key " + std::string(key));
}

}  // namespace

// For example, kCopyAlreadyPlanned with the arguments "Operator 7" and "05/2030" gives "- Operator
// 7: já tem planejamento em 05/2030". The arguments are views, so their strings must live until
// the call returns; temporaries written inside the call do. The result is a string of its own and
// does not depend on them afterwards.
std::string CommandText(std::string_view key, std::initializer_list<std::string_view> args) {
  // Lookup comes first, so an unknown key throws before any filling starts. A text without slots
  // is called with the empty default list.
  return platform::FillText(Lookup(key), args);
}

// Both keys have the same type, so the compiler cannot notice them swapped: with the plural first,
// a count of 1 would give "1 linhas" and a count of 3 "3 linha". The noun texts hold no number
// themselves, since it is put in front here.
std::string CountText(size_t count, std::string_view singular_key, std::string_view plural_key) {
  // Only exactly 1 takes the singular, so 0 gives "0 linhas". The digits are plain, without a
  // thousands separator: 1200 gives "1200 linhas". Only the chosen key is looked up, so a missing
  // plural entry would go unnoticed while the count is 1.
  return std::to_string(count) + " " + CommandText(count == 1 ? singular_key : plural_key);
}

}  // namespace screen
