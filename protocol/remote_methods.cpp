/*
 * Defines the table of remote methods and the look-ups over it. Each entry ties a name to an array
 * of arguments and an array of result columns. Those arrays and the table have static storage, so
 * the spans and pointers handed out stay valid while the program runs. ArgFits judges a single
 * value, so matching the number and order of a call's arguments is up to the caller.
 */
#include "protocol/remote_methods.h"

#include <array>

#include "platform/core/variant.h"

namespace protocol {

namespace {

constexpr RemoteArg kTeam{ArgKind::Text, "team code"};
constexpr RemoteArg kOperator{ArgKind::Text, "operator code"};
constexpr RemoteArg kTreeCode{ArgKind::Text, "process tree code"};
constexpr RemoteArg kDate{ArgKind::PlanningDate, "planning date"};
constexpr RemoteArg kDelta{ArgKind::ChangePacket, "change packet"};
constexpr RemoteArg kOperatorFilter{ArgKind::Text, "operator filter"};
constexpr RemoteArg kProcessFilter{ArgKind::Text, "process filter"};
constexpr RemoteArg kPageAfter{ArgKind::Text, "page after"};
constexpr RemoteArg kAbsencesFile{ArgKind::Text, "absences file"};
constexpr RemoteArg kProcess{ArgKind::Text, "process code"};

constexpr std::array<RemoteArg, 0> kNoArgs{};
constexpr std::array kDateOnly{kDate};
constexpr std::array kTeamDate{kTeam, kDate};
// This has the same kinds as kTeamDate, Text then PlanningDate, so ArgFits cannot tell a team code
// from an operator code; only the method's own argument list says which is meant.
constexpr std::array kOperatorDate{kOperator, kDate};
constexpr std::array kOperatorDateTree{kOperator, kDate, kTreeCode};
constexpr std::array kDeltaOnly{kDelta};
// Array order is call order: the planning date is at index 1 and "page after" at index 4.
constexpr std::array kHistoryPage{kTeam, kDate, kOperatorFilter, kProcessFilter, kPageAfter};
constexpr std::array kAbsencesFileOnly{kAbsencesFile};
constexpr std::array kTeamDateProcess{kTeam, kDate, kProcess};

// The number of entries is deduced, so a new method needs only its line here. The empty braces for
// SetPlanOper give it an empty column span.
constexpr std::array kMethods{
    RemoteMethod{"GetDataAtual", kNoArgs, kDataAtualColumns},
    RemoteMethod{"GetDiasUteis", kDateOnly, kDiasUteisColumns},
    RemoteMethod{"GetTempPlanOper", kTeamDate, kTempPlanOperColumns},
    RemoteMethod{"GetPlanEquip", kTeamDate, kPlanEquipColumns},
    RemoteMethod{"GetPlanOper", kOperatorDate, kPlanOperColumns},
    RemoteMethod{"GetVd_PlanOper", kOperatorDateTree, kPlanOperColumns},
    RemoteMethod{"SetPlanOper", kDeltaOnly, {}},
    RemoteMethod{"GetPlanEquipOper", kTeamDate, kPlanEquipOperColumns},
    RemoteMethod{"GetHistPlanEquip", kHistoryPage, kHistPlanEquipColumns},
    RemoteMethod{"GetAusenciaOper", kOperatorDate, kAusenciaOperColumns},
    RemoteMethod{"SetAusencias", kAbsencesFileOnly, kSetAusenciasColumns},
    RemoteMethod{"GetPlanProcOper", kTeamDateProcess, kPlanProcOperColumns},
    RemoteMethod{"GetTendPlanEquip", kTeamDateProcess, kTendPlanEquipColumns},
};

}  // namespace

std::span<const RemoteMethod> RemoteMethods() { return kMethods; }

const RemoteMethod* FindRemoteMethod(std::string_view name) {
  for (const RemoteMethod& m : kMethods) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// Compares the type exactly and converts nothing: a String holding a date does not fit
// PlanningDate.
bool ArgFits(ArgKind kind, const platform::Variant& value) {
  using Type = platform::Variant::Type;
  switch (kind) {
    case ArgKind::Text:
      return value.type() == Type::String;
    case ArgKind::PlanningDate:
      return value.type() == Type::DateTime;
    case ArgKind::ChangePacket:
      return value.type() == Type::Changes;
  }
  // Reached only when `kind` holds a value outside the enumerators.
  return false;
}

}  // namespace protocol
