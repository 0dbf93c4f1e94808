// The remote interface of the planning service, as both ends know it: the registered
// server name, the methods, the kind and order of their positional arguments and
// the columns of their answers (protocol/result_columns.h).
// The client checks every call against this table before sending it; the server reads
// each call's arguments by it. A method or an argument is added here or nowhere.
#pragma once

#include <span>
#include <string_view>

#include "protocol/result_columns.h"

namespace platform {
class Variant;
}  // namespace platform

namespace protocol {

// The name under which the application server registers the planning service; calls
// go to POST /rpc/<kServerName>.
inline constexpr std::string_view kServerName = "KDM05800.rdmPlanejEquip";

enum class ArgKind {
  Text,          // a string, sent as typed (no trimming, no case folding)
  PlanningDate,  // a date-time; only its year and month count
  ChangePacket,  // the change log of the operator plan
};

struct RemoteArg {
  ArgKind kind;
  std::string_view name;  // what the argument is, for error messages ("team code")
};

struct RemoteMethod {
  std::string_view name;
  std::span<const RemoteArg> args;       // in call order
  std::span<const ResultColumn> result;  // the answer's columns; none for SetPlanOper
};

// The methods, in the order of the service's interface.
std::span<const RemoteMethod> RemoteMethods();

// The method of that exact (case-sensitive) name, or nullptr when there is none.
const RemoteMethod* FindRemoteMethod(std::string_view name);

// Whether a call argument held in `value` is of `kind`: Text a String, PlanningDate a
// DateTime, ChangePacket a change packet. Null fits no kind.
bool ArgFits(ArgKind kind, const platform::Variant& value);

}  // namespace protocol
