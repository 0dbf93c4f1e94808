// Reading a JSON object that a remote call returned. A result object that is not a
// packet arrives as an Array of [name, value] pairs (TSocketConnection::Call), e.g. the
// result envelope {"status":"ok","data":{...}} as [["data",<packet>],["status","ok"]].
#pragma once

#include <string>
#include <string_view>

#include "platform/core/variant.h"

namespace platform {

// One member of a returned object: the two-element Array [name, value].
Variant MakeMember(std::string name, Variant value);

// Whether `value` has the shape of a returned object: an Array whose every element is
// a two-element Array starting with a String. An empty Array counts (the empty object).
bool IsResultObject(const Variant& value);

// The member `name` of a returned object, or null when it has no such member or
// `value` is not a returned object. The pointer lives as long as `value` is unchanged.
const Variant* FindMember(const Variant& value, std::string_view name);

}  // namespace platform
