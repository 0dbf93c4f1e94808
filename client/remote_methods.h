// The client's reading of the remote method table (protocol/remote_methods.h): every
// call is checked against it before it is made, so a call with a wrong name, a wrong
// number of arguments or an argument of the wrong kind never reaches the server.
#pragma once

#include <span>
#include <string_view>

#include "platform/core/variant.h"
#include "protocol/remote_methods.h"

namespace client {

// The method `method` names, once `args` fit it in number and, one by one, in kind.
// Throws platform::Exception, naming the method and the argument, otherwise.
const protocol::RemoteMethod& CheckCall(std::string_view method,
                                        std::span<const platform::Variant> args);

}  // namespace client
