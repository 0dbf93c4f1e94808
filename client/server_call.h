// The one pattern of every call to the planning service:
//   1. read the connection's AppServer anew (nothing caches it),
//   2. call the method by name with its positional arguments,
//   3. pass the result through CheckResultServ with True and 0,
//   4. for a Get method, assign the returned packet to the receiving dataset; for
//      SetPlanOper, drop it.
// Errors propagate unchanged: transport and server errors from the call itself,
// EServiceFailure from the result check (then the receiving dataset keeps its rows).
#pragma once

#include <string>
#include <vector>

#include "platform/core/variant.h"

namespace platform {
class TClientDataSet;
}  // namespace platform

namespace framework {
class TNetConnection;
}  // namespace framework

namespace client {

// Steps 1 to 3. `method` must be one of the remote method table's and `args` must fit
// its arguments in number and kind (remote_methods.h); otherwise platform::Exception
// before anything is sent.
// Returns what CheckResultServ returns: the data packet, or null.
platform::Variant CallServer(framework::TNetConnection& connection, const std::string& method,
                             const std::vector<platform::Variant>& args);

// Steps 1 to 4 for a Get method: the returned packet replaces the rows of `target`
// (its Data is written; an open dataset closes and reopens). A result that carries no
// packet raises platform::Exception and leaves `target` as it was.
void LoadDataSet(framework::TNetConnection& connection, const std::string& method,
                 const std::vector<platform::Variant>& args, platform::TClientDataSet& target);

}  // namespace client
