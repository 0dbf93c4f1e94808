// The writers' reasons for a file that could not be saved, written once, in Portuguese:
// each is lower case without a final stop, for the caller to put after its own text
// ("Não foi possível gravar o arquivo X: {reason}"). "{0}", "{1}" stand for the
// arguments of platform::FillText, in order.
#pragma once

#include <string_view>

namespace platform::sheet::texts {

inline constexpr std::string_view kPathIsFolder = "o caminho é de uma pasta, não de um arquivo";
inline constexpr std::string_view kNoSheet = "a pasta de trabalho não tem planilhas";
// {0} the sheet's name.
inline constexpr std::string_view kSheetNameCharacter =
    "o nome de planilha \"{0}\" tem um caractere que uma pasta de trabalho não aceita";
inline constexpr std::string_view kSheetNameRefused =
    "o nome de planilha \"{0}\" não é aceito ({1})";
inline constexpr std::string_view kSheetNotAdded = "a planilha \"{0}\" não pôde ser criada";
inline constexpr std::string_view kWorkbookNotCreated = "a pasta de trabalho não pôde ser criada";
inline constexpr std::string_view kChartNotCreated = "o gráfico não pôde ser criado";
// {0} the step (one of kStep...), {1} the reason (one of kReason...).
inline constexpr std::string_view kStepFailed = "falha {0} ({1})";
inline constexpr std::string_view kStepFormula = "ao gravar uma fórmula";
inline constexpr std::string_view kStepText = "ao gravar um texto";
inline constexpr std::string_view kStepNumber = "ao gravar um número";
inline constexpr std::string_view kStepCell = "ao gravar uma célula";
inline constexpr std::string_view kStepChart = "ao posicionar o gráfico";
inline constexpr std::string_view kStepColumn = "ao definir a largura de uma coluna";
inline constexpr std::string_view kStepSave = "ao salvar a pasta de trabalho";
inline constexpr std::string_view kReasonMemory = "memória insuficiente";
inline constexpr std::string_view kReasonCreateFile =
    "o arquivo não pôde ser criado; verifique se a pasta permite gravar";
inline constexpr std::string_view kReasonTempFile = "um arquivo temporário não pôde ser criado";
inline constexpr std::string_view kReasonZip =
    "o arquivo não pôde ser compactado; o disco pode estar cheio";
inline constexpr std::string_view kReasonTooLong =
    "um texto passa do tamanho que uma célula aceita";
// {0} the library's error number.
inline constexpr std::string_view kReasonOther = "erro {0} do gravador de planilhas";
// CSV.
inline constexpr std::string_view kNotOpened = "o arquivo não pôde ser aberto para gravação";
inline constexpr std::string_view kNotWritten =
    "o arquivo não pôde ser gravado por completo; o disco pode estar cheio";

}  // namespace platform::sheet::texts
