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
inline constexpr std::string_view kCopyCaption = "COPIA_TITULO";
inline constexpr std::string_view kCopyNoTeam = "COPIA_SEM_EQUIPE";
inline constexpr std::string_view kCopyOutsideWindow = "COPIA_FORA_PERIODO";
inline constexpr std::string_view kCopyPreview = "COPIA_PREVIA";
inline constexpr std::string_view kCopyNothing = "COPIA_NADA";
inline constexpr std::string_view kCopyLeftOut = "COPIA_FICAM_DE_FORA";
inline constexpr std::string_view kCopyAsk = "COPIA_CONFIRMA";
inline constexpr std::string_view kCopyAlreadyPlanned = "COPIA_JA_PLANEJADO";
inline constexpr std::string_view kCopyNothingLastMonth = "COPIA_NADA_ANTERIOR";
inline constexpr std::string_view kCopyNoDeepestLine = "COPIA_SEM_ULTIMO_NIVEL";
inline constexpr std::string_view kCopyLineNotDeepest = "COPIA_LINHA_FORA_NIVEL";
inline constexpr std::string_view kCopyDone = "COPIA_FEITA";
inline constexpr std::string_view kCopyNone = "COPIA_NENHUMA";
inline constexpr std::string_view kCopyRefused = "COPIA_RECUSADOS";
inline constexpr std::string_view kCopyInterrupted = "COPIA_INTERROMPIDA";
inline constexpr std::string_view kExportCaption = "EXPORTA_TITULO";
inline constexpr std::string_view kExportNoTeam = "EXPORTA_SEM_EQUIPE";
inline constexpr std::string_view kExportDialogTitle = "EXPORTA_DIALOGO";
inline constexpr std::string_view kExportDone = "EXPORTA_FEITA";
inline constexpr std::string_view kExportFailed = "EXPORTA_FALHOU";
inline constexpr std::string_view kExportNotAFile = "EXPORTA_SEM_NOME_ARQUIVO";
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
inline constexpr std::string_view kHeadingDifference = "PLANILHA_DIFERENCA";
inline constexpr std::string_view kTotal = "PLANILHA_TOTAL";
inline constexpr std::string_view kChartTitle = "PLANILHA_GRAFICO";
inline constexpr std::string_view kMatrixTitle = "PLANILHA_OPERADORES_TITULO";
inline constexpr std::string_view kHeadingOperator = "PLANILHA_OPERADOR";
inline constexpr std::string_view kHoursInMonth = "PLANILHA_HORAS_MES";
inline constexpr std::string_view kHeadingProcessPercent = "PLANILHA_PROCESSO_PERCENTUAL";
inline constexpr std::string_view kHeadingPlanned = "PLANILHA_PLANEJADO";
inline constexpr std::string_view kHeadingFree = "PLANILHA_LIVRE";
inline constexpr std::string_view kOperatorTitle = "PLANILHA_OPERADOR_TITULO";
inline constexpr std::string_view kHeadingName = "PLANILHA_NOME";
inline constexpr std::string_view kHeadingPercent = "PLANILHA_PERCENTUAL";
inline constexpr std::string_view kHeadingHours = "PLANILHA_HORAS";
inline constexpr std::string_view kAnswerWithoutColumn = "RESPOSTA_SEM_COLUNA";
inline constexpr std::string_view kLine = "LINHA";
inline constexpr std::string_view kLines = "LINHAS";
inline constexpr std::string_view kOperator = "OPERADOR";
inline constexpr std::string_view kOperators = "OPERADORES";
// Planned against realized.
inline constexpr std::string_view kHeadingShare = "PLANILHA_PERC_REALIZADO";
inline constexpr std::string_view kTeamTotal = "TOTAL_EQUIPE";
inline constexpr std::string_view kOperatorsTitle = "OPERADORES_PROCESSO";
inline constexpr std::string_view kOperatorsEmpty = "OPERADORES_PROCESSO_NENHUM";
inline constexpr std::string_view kOperatorsNoProcess = "OPERADORES_PROCESSO_SEM_PROCESSO";
inline constexpr std::string_view kHeadingEstimatedHours = "COLUNA_ESTIMADO";
inline constexpr std::string_view kHeadingRealizedHours = "COLUNA_REALIZADO";
inline constexpr std::string_view kHeadingDifferenceHours = "COLUNA_DIFERENCA";
inline constexpr std::string_view kTrendTitle = "TENDENCIA_PROCESSO";
inline constexpr std::string_view kHeadingMonth = "COLUNA_MES";
inline constexpr std::string_view kPartial = "PARCIAL";
}  // namespace texts

// The text of `key` with "{i}" replaced by the i-th of `args`. Throws
// platform::Exception for a key the table does not have (a fault of the build).
std::string CommandText(std::string_view key, std::initializer_list<std::string_view> args = {});

// "1 linha", "3 linhas", "1 operador", ...: `count` with the singular or plural text.
std::string CountText(size_t count, std::string_view singular_key, std::string_view plural_key);

}  // namespace screen
