#include "screen/command_texts.h"

#include <array>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"

namespace screen {

namespace {

using Entry = std::pair<std::string_view, std::string_view>;

constexpr std::array kTexts{
    Entry{texts::kCopyCaption, "Copiar mês anterior"},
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
    Entry{texts::kAnswerWithoutColumn,
          "A resposta do serviço de planejamento não tem a coluna {0}. Avise o suporte do "
          "sistema."},
    Entry{texts::kLine, "linha"},
    Entry{texts::kLines, "linhas"},
    Entry{texts::kOperator, "operador"},
    Entry{texts::kOperators, "operadores"},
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

std::string_view Lookup(std::string_view key) {
  for (const auto& [k, text] : kTexts) {
    if (k == key) return text;
  }
  throw platform::Exception("no command text for the key " + std::string(key));
}

}  // namespace

std::string CommandText(std::string_view key, std::initializer_list<std::string_view> args) {
  return platform::FillText(Lookup(key), args);
}

std::string CountText(size_t count, std::string_view singular_key, std::string_view plural_key) {
  return std::to_string(count) + " " + CommandText(count == 1 ? singular_key : plural_key);
}

}  // namespace screen
