/*
 * Keeps a constant table that ties a method name to its argument kinds and its receiving dataset,
 * and finds an entry by a linear scan over the names. Its contents have static storage, so the
 * spans, views and references handed out stay valid for the whole run.
 */
#include "service/remote_methods.h"

#include <array>
#include <string>

#include "platform/core/exceptions.h"

namespace service {

namespace {

constexpr std::array<ArgKind, 0> kNone{};
constexpr std::array kDate{ArgKind::PlanningDate};
constexpr std::array kTextDate{ArgKind::Text, ArgKind::PlanningDate};
constexpr std::array kTextDateText{ArgKind::Text, ArgKind::PlanningDate, ArgKind::Text};
constexpr std::array kDelta{ArgKind::ChangePacket};

constexpr std::array kMethods{
    RemoteMethod{"GetDataAtual", kNone, "cdsData"},
    RemoteMethod{"GetDiasUteis", kDate, "cdsDiasUteis"},
    RemoteMethod{"GetTempPlanOper", kTextDate, "cdsTempPlanOper"},
    RemoteMethod{"GetPlanEquip", kTextDate, "cdsPlanEquip"},
    RemoteMethod{"GetPlanOper", kTextDate, "cdsPlanOper"},
    RemoteMethod{"GetVd_PlanOper", kTextDateText, "cdsVd_PlanOper"},
    RemoteMethod{"SetPlanOper", kDelta, ""},
};

}  // namespace

std::span<const RemoteMethod> RemoteMethods() { return kMethods; }

const RemoteMethod& FindRemoteMethod(std::string_view name) {
  // The comparison is exact, case included: "GetPlanoper" matches nothing and ends in the
  // exception.
  for (const RemoteMethod& m : kMethods) {
    if (m.name == name) return m;
  }
  throw platform::Exception("O serviço de planejamento não tem o método \"" + std::string(name) +
                            "\"");
}

}  // namespace service
