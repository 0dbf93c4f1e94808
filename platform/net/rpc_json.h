// The JSON-RPC 2.0 messages of a remote call: the request a call sends and the reading
// of the answer into a Variant. Pure functions, apart from the transport.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/variant.h"

namespace platform {

// {"jsonrpc":"2.0","id":id,"method":method,"params":[...]}. Each parameter is written
// as its JSON value (packet_codec.h VariantToJson). Throws EConvertError when a text
// is not valid UTF-8, naming the parameter's position (a text of net_texts.h).
std::string EncodeRpcRequest(int64_t id, const std::string& method,
                             const std::vector<Variant>& params);

// Whether `body` is a JSON-RPC 2.0 answer object (a "result" or an "error" member).
bool IsRpcResponse(std::string_view body);

// Reads the answer to request `id` with HTTP status `status` from the service at
// `address` ("127.0.0.1:8211"), which the messages name. Returns the result mapped as
// TSocketConnection::Call describes. Throws EServerError with the error object's
// message for a JSON-RPC error (whatever the status); ESocketError for an HTTP status
// other than 2xx without an error object, malformed JSON, a wrong shape or an id that
// does not match (texts of net_texts.h); EPacketError for a malformed packet inside
// the result.
Variant DecodeRpcResponse(std::string_view body, int64_t id, int status, const std::string& reason,
                          const std::string& address);

}  // namespace platform
