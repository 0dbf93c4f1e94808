// JSON form of values, data packets and change packets, as they travel on the wire:
//   data packet   {"fields":[{"name":"MES","type":"string","size":2},...],"rows":[[...],...]}
//   change packet {"fields":[...],"changes":[{"op":"insert","row":[...]},
//                  {"op":"update","old":[...],"row":[...]},{"op":"delete","old":[...]}]}
// Text is JSON string, numbers JSON numbers, null null, date-time an ISO 8601 text.
// Every reader validates completely and throws EPacketError naming the fault; none
// crashes or reads out of bounds on any input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/packet.h"
#include "platform/core/variant.h"

namespace platform {

// Limits a reader enforces before allocating.
struct PacketLimits {
  size_t max_fields = 1024;
  size_t max_rows = 10'000'000;
  int max_string_size = 1 << 20;  // characters of one string field
};

std::string EncodeDataPacket(const DataPacket& packet);
DataPacket DecodeDataPacket(std::string_view json, const PacketLimits& limits = {});

std::string EncodeChangePacket(const ChangePacket& packet);
ChangePacket DecodeChangePacket(std::string_view json, const PacketLimits& limits = {});

// Tree forms, for embedding in a JSON-RPC message without a second parse.
nlohmann::json DataPacketToJson(const DataPacket& packet);
DataPacket DataPacketFromJson(const nlohmann::json& json, const PacketLimits& limits = {});
nlohmann::json ChangePacketToJson(const ChangePacket& packet);
ChangePacket ChangePacketFromJson(const nlohmann::json& json, const PacketLimits& limits = {});

// Why VariantFromJson found no Variant for a JSON value.
enum class ValueFault {
  TooDeep,      // arrays or objects nested more than 64 deep
  PlainObject,  // an object that is no packet, where such objects are refused
  Unsupported,  // a JSON value of no kind a Variant has (binary)
};

// How VariantFromJson reads what is not a packet or a plain value.
struct ValueReading {
  // An object that is no packet becomes an Array of [name, value] pairs, ordered by
  // name (the result envelope of a call); when false, such an object is refused.
  bool objects_as_members = false;
  // Called for a fault, to throw the caller's own error; when empty, or when it
  // returns, EPacketError is thrown.
  std::function<void(ValueFault)> refuse;
};

// A Variant as a JSON value: packets as objects, arrays as arrays, date-time as ISO
// text. The reverse, the one reader of JSON values for packets and call results,
// cannot tell a date-time text from other text, so it reads strings as strings;
// objects with "fields" and "rows" as data packets, with "fields" and "changes" as
// change packets (EPacketError when they are malformed).
nlohmann::json VariantToJson(const Variant& value);
Variant VariantFromJson(const nlohmann::json& json, const PacketLimits& limits = {},
                        const ValueReading& reading = {});

// The one-pass reading of a JSON value fed as parse events, for answers read straight
// from their text: the Variant that VariantFromJson, objects read as members, gives for
// the tree of the same text, without building the tree. It reads only what it can read
// exactly as the tree reader would; anything else (a container 64 deep, an object whose
// packet members do not come first, a member given twice, a packet the text rules of
// the packet reader refuse) makes it give up, and the caller reads the text as a tree,
// which decides there. Each event returns false once it has given up.
class MemberValueReader {
 public:
  MemberValueReader();
  ~MemberValueReader();
  MemberValueReader(const MemberValueReader&) = delete;
  MemberValueReader& operator=(const MemberValueReader&) = delete;

  bool Null();
  bool Boolean(bool b);
  bool Integer(int64_t i);
  bool Unsigned(uint64_t u);
  bool Float(double d);
  // Well-formed UTF-8, as every JSON parser gives its texts; moved from.
  bool String(std::string& s);
  bool StartObject();
  bool Key(std::string& k);  // moved from
  bool EndObject();
  bool StartArray();
  bool EndArray();

  // Whether one whole value has been read.
  bool Complete() const;
  // The value read, or nothing when it gave up or the value is incomplete.
  std::optional<Variant> Take();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The Variant of a JSON null, Boolean, number or string, the leaves every reader of
// JSON values shares: an integer beyond the 64-bit range reads as a double. Returns
// nullopt for an array, an object or any other kind, for the caller to read in its
// own way. Throws EPacketError for text that is not valid UTF-8.
std::optional<Variant> ScalarFromJson(const nlohmann::json& json);

}  // namespace platform
