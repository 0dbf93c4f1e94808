// The database layer's texts for the planner, written once. The errors of this layer
// (platform::EDatabaseError) carry the database's own words, which the service's logic
// and logs rely on; where a planner would read one, the host's side shows a text of
// this table instead and writes those words to the log (platform/sql/sql_failure.h).
// "{0}" stands for the first argument of platform::FillText.
#pragma once

#include <string_view>

namespace platform::sql_texts {

// {0}: why, one of the reasons below.
inline constexpr std::string_view kLookupFailed =
    "Não foi possível consultar o banco de dados geral: {0}. Tente de novo; se o erro "
    "continuar, avise o suporte do sistema.";
// {0}: the database's address, without its password, after a space; or nothing.
inline constexpr std::string_view kCannotOpenGeneral =
    "Não foi possível abrir o banco de dados geral{0}. Verifique o endereço do banco "
    "([database] url) na configuração do sistema e se o banco está no ar, e abra o programa "
    "de novo.";

// Reasons, lower case, no final stop.
inline constexpr std::string_view kReasonLost = "a conexão com o banco foi perdida";
inline constexpr std::string_view kReasonBusy = "o banco está ocupado por outra gravação";
inline constexpr std::string_view kReasonMissing =
    "uma tabela ou coluna que a tela consulta não existe nesse banco";
inline constexpr std::string_view kReasonDenied = "o acesso à tabela foi negado";
inline constexpr std::string_view kReasonOther = "o banco recusou a consulta";

}  // namespace platform::sql_texts
