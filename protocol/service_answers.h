// Answers of the planning service that the screen acts on beyond showing them.
#pragma once

#include <string_view>

namespace protocol {

// A write whose connection to the database was lost during its COMMIT, when the database
// could not be asked in time whether it was committed: it may or may not be stored. A
// JSON-RPC error of its own; the screen drops its pending changes and reads the plan
// again before the planner acts on it.
inline constexpr int kOutcomeUnknownCode = -32001;
inline constexpr const char* kOutcomeUnknownMessage =
    "A conexão do serviço com o banco de dados caiu durante a gravação e não foi possível "
    "saber se ela foi concluída. Atualize o planejamento e confira-o antes de alterá-lo de novo";

// Sessions. Once the database holds an account, every call but the sign-in carries the
// token the sign-in gave, as `Authorization: Bearer <token>`. A call without one, or with
// one that is unknown, expired, signed out or revoked, is answered this JSON-RPC error
// with one of the messages below, and nothing of it runs: the client signs in again.
inline constexpr int kSessionRequiredCode = -32002;
inline constexpr const char* kSessionMissingMessage =
    "É preciso entrar com login e senha para usar o planejamento";
inline constexpr const char* kSessionExpiredMessage =
    "A sessão expirou ou foi encerrada. Entre novamente com login e senha";

// The sign-in: params [login, password]; result {"status":"ok","data":{"token":...,
// "login":...,"name":...,"role":...,"teams":[...],"idle_s":N,"lifetime_s":N}} or a
// refusal envelope {"status":"error","message":...}.
inline constexpr std::string_view kSignInMethod = "session.signIn";
// The sign-out of the session the call carries: params []; result {"status":"ok"}.
inline constexpr std::string_view kSignOutMethod = "session.signOut";

}  // namespace protocol
