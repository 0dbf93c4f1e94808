// Answers of the planning service that the screen acts on beyond showing them.
#pragma once

namespace protocol {

// A write whose connection to the database was lost during its COMMIT, when the database
// could not be asked in time whether it was committed: it may or may not be stored. A
// JSON-RPC error of its own; the screen drops its pending changes and reads the plan
// again before the planner acts on it.
inline constexpr int kOutcomeUnknownCode = -32001;
inline constexpr const char* kOutcomeUnknownMessage =
    "A conexão do serviço com o banco de dados caiu durante a gravação e não foi possível "
    "saber se ela foi concluída. Atualize o planejamento e confira-o antes de alterá-lo de novo";

}  // namespace protocol
