// The windowing layer's own texts for the user, written once. "{0}", "{1}" stand for
// the arguments of platform::FillText, in order.
#pragma once

#include <string_view>

namespace platform::ui_texts {

// The grids' and the navigator's question before a row is deleted.
inline constexpr std::string_view kDeleteQuestion = "Excluir o registro?";
// {0} the text typed, {1} the field's label.
inline constexpr std::string_view kMaskIncomplete =
    "O valor '{0}' não preenche a máscara do campo '{1}'. Complete o valor ou tecle Esc "
    "para desfazer a digitação.";
// A failure of no kind the program knows (a fault, not a rule): the planner learns only
// that something went wrong and what to do.
inline constexpr std::string_view kUnknownError =
    "Erro inesperado no programa. Tente de novo; se o erro continuar, avise o suporte do "
    "sistema.";

}  // namespace platform::ui_texts
