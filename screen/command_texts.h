// Texts of the two month commands ("Copiar mês anterior", "Exportar"), kept apart from
// the screen's message table msgPadrao, which holds the design's own entries only.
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
inline constexpr std::string_view kLine = "LINHA";
inline constexpr std::string_view kLines = "LINHAS";
inline constexpr std::string_view kOperator = "OPERADOR";
inline constexpr std::string_view kOperators = "OPERADORES";
}  // namespace texts

// The text of `key` with "{i}" replaced by the i-th of `args`. Throws
// platform::Exception for a key the table does not have (a fault of the build).
std::string CommandText(std::string_view key, std::initializer_list<std::string_view> args = {});

// "1 linha", "3 linhas", "1 operador", ...: `count` with the singular or plural text.
std::string CountText(size_t count, std::string_view singular_key, std::string_view plural_key);

}  // namespace screen
