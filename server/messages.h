// Texts of the refusals the planning service answers, as the planner reads them.
#pragma once

#include "protocol/service_answers.h"

namespace server::messages {

inline constexpr const char* kPlaceholder =
    "A linha \"Tempo disponível para planejamento\" não pode ser gravada, alterada ou excluída";
inline constexpr const char* kNotCurrentMonth = "O planejamento só pode ser alterado no mês atual";
inline constexpr const char* kNotWorkingDay =
    "Hoje não é dia útil: o planejamento não pode ser alterado";
inline constexpr const char* kUnknownOperator = "Operador não cadastrado";
inline constexpr const char* kUnknownTeam = "Equipe de trabalho não cadastrado";
inline constexpr const char* kUnknownProcess = "Processo não cadastrado";
inline constexpr const char* kNotDeepestLevel =
    "Processo não pertence ao último nível da árvore de processos";
inline constexpr const char* kPercentMissing = "Tempo Estimado deve ser informado";
inline constexpr const char* kPercentNotPositive = "Tempo Estimado deve ser maior que zero";
inline constexpr const char* kAlreadyPlanned = "Processo já planejado para o operador neste mês";
inline constexpr const char* kChangedByOther =
    "O planejamento foi alterado por outro usuário. Atualize a tela e tente novamente";
inline constexpr const char* kDeletedByOther =
    "O planejamento foi excluído por outro usuário. Atualize a tela e tente novamente";
inline constexpr const char* kAbsencesAdminOnly =
    "Somente um administrador pode importar ausências";
inline constexpr const char* kOverHundred =
    "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem";

// Why a call could not be made now (ServiceUnavailable).
inline constexpr const char* kBusy =
    "O banco de dados está ocupado por outra gravação. Tente novamente em instantes";
inline constexpr const char* kTooSlow =
    "O banco de dados não respondeu a tempo. Tente novamente em instantes";
inline constexpr const char* kDatabaseLost =
    "A conexão do serviço com o banco de dados foi perdida. Tente novamente em instantes";
inline constexpr const char* kOutcomeUnknown = protocol::kOutcomeUnknownMessage;
inline constexpr const char* kDatabaseGone =
    "O banco de dados do serviço foi removido ou substituído: o planejamento não pode ser "
    "gravado. Avise o administrador";
inline constexpr const char* kNoSpace =
    "O banco de dados está sem espaço em disco: o planejamento não foi gravado. Avise o "
    "administrador e tente novamente mais tarde";

// A call that failed inside the service (-32603): the log says why, the planner only that
// it failed and what to do.
inline constexpr const char* kInternalFailure =
    "Erro interno do serviço de planejamento: o pedido não foi concluído. Tente novamente; "
    "se o erro continuar, avise o suporte do sistema";

// Sign-in refusals.
inline constexpr const char* kBadCredentials = "Login ou senha inválidos";
inline constexpr const char* kAccountInactive =
    "Esta conta está desativada. Procure o administrador do planejamento";
// Followed by the seconds to wait and kWaitSeconds.
inline constexpr const char* kTooManyAttempts =
    "Muitas tentativas de entrada sem sucesso. Tente novamente em ";
inline constexpr const char* kWaitSeconds = " segundos";
// A directory account whose password could not be checked: the directory did not
// answer, could not be reached securely, or is not configured on this service.
inline constexpr const char* kDirectoryUnavailable =
    "Não foi possível conferir a senha no diretório da empresa. Tente novamente em "
    "instantes; se o erro continuar, avise o administrador do planejamento";

inline constexpr const char* kBadHistoryPage = "Página do histórico inválida";

}  // namespace server::messages
