// The remote interface of the planning service "KDM05800.rdmPlanejEquip": its seven
// methods by name, the kinds of their positional arguments and the dataset that
// receives each result. Calls are checked against this table before they are made, so
// a call with a wrong name or a wrong number of arguments never reaches the server.
#pragma once

#include <span>
#include <string_view>

namespace service {

// The registered name of the planning service on the application server.
inline constexpr std::string_view kServerName = "KDM05800.rdmPlanejEquip";

enum class ArgKind {
  Text,          // a string passed by value
  PlanningDate,  // a date-time, the first day of the planning month
  ChangePacket,  // the change log of the operator plan
};

struct RemoteMethod {
  std::string_view name;
  std::span<const ArgKind> args;  // in call order
  std::string_view target;        // the dataset receiving the packet; empty: none
};

// The seven methods, in the order of the service's interface.
std::span<const RemoteMethod> RemoteMethods();

// The method of that exact name. Throws platform::Exception for a name that is not
// one of the seven.
const RemoteMethod& FindRemoteMethod(std::string_view name);

}  // namespace service
