/*
 * Reads, compares and prints the value in a Variant, kept in one std::variant whose alternatives
 * stand in the same order as the Type enum, so type() is a cast of the index. Each typed read asks
 * for its alternative and ends in WrongType, which throws EConvertError naming both kinds, when it
 * finds none it accepts. Packets sit behind shared pointers, so copies of a Variant share them,
 * and TakeDataPacket is the one path that may move a packet out.
 */
#include "platform/core/variant.h"

#include <cmath>
#include <cstdio>

#include "platform/core/exceptions.h"
#include "platform/core/packet.h"

namespace platform {
namespace {

const char* TypeName(Variant::Type t) {
  switch (t) {
    case Variant::Type::Null:
      return "null";
    case Variant::Type::Boolean:
      return "Boolean";
    case Variant::Type::Integer:
      return "integer";
    case Variant::Type::Double:
      return "double";
    case Variant::Type::String:
      return "string";
    case Variant::Type::DateTime:
      return "date-time";
    case Variant::Type::Array:
      return "array";
    case Variant::Type::Data:
      return "data packet";
    case Variant::Type::Changes:
      return "change packet";
  }
  return "?";
}

// Being noreturn, this lets the typed reads end in a call to it without a return value after it.
[[noreturn]] void WrongType(Variant::Type have, const char* want) {
  throw EConvertError(std::string("Variant holds ") + TypeName(have) + ", not " + want);
}

}  // namespace

Variant::Variant(std::shared_ptr<const ChangePacket> p) : v_(std::move(p)) {}
// Made as a packet that may change, so that TakeDataPacket may move it out once it is
// no longer shared.
Variant::Variant(DataPacket p)
    : v_(std::shared_ptr<const DataPacket>(std::make_shared<DataPacket>(std::move(p)))) {}
Variant::Variant(ChangePacket p) : v_(std::make_shared<const ChangePacket>(std::move(p))) {}

bool Variant::AsBool() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  WrongType(type(), "Boolean");
}

int64_t Variant::AsInt64() const {
  if (auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (auto* d = std::get_if<double>(&v_)) {
    // The bound lies just under 2^63 (about 9.223e18), so the cast cannot overflow; NaN and
    // infinities fail isfinite. 3.0 reads as 3, while 3.5 falls through to the throw.
    if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2e18) {
      return static_cast<int64_t>(*d);
    }
  }
  WrongType(type(), "integer");
}

double Variant::AsDouble() const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  // Integers beyond 2^53 in magnitude may be rounded here.
  if (auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  WrongType(type(), "double");
}

const std::string& Variant::AsString() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  WrongType(type(), "string");
}

TDateTime Variant::AsDateTime() const {
  if (auto* t = std::get_if<TDateTime>(&v_)) return *t;
  WrongType(type(), "date-time");
}

const std::vector<Variant>& Variant::AsArray() const {
  if (auto* a = std::get_if<std::vector<Variant>>(&v_)) return *a;
  WrongType(type(), "array");
}

const DataPacket& Variant::AsDataPacket() const {
  if (auto* p = std::get_if<std::shared_ptr<const DataPacket>>(&v_)) return **p;
  WrongType(type(), "data packet");
}

DataPacket Variant::TakeDataPacket() && {
  auto* p = std::get_if<std::shared_ptr<const DataPacket>>(&v_);
  if (p == nullptr) WrongType(type(), "data packet");
  std::shared_ptr<const DataPacket> packet = std::move(*p);
  // The local pointer now holds this Variant's reference, so the count below is 1 exactly when
  // nobody else shares the packet.
  v_ = std::monostate();
  // Alone, the packet is this Variant's own, made changeable by the constructor.
  if (packet.use_count() == 1) return std::move(const_cast<DataPacket&>(*packet));
  // Others still read this packet, so the caller gets a copy.
  return *packet;
}
const ChangePacket& Variant::AsChangePacket() const { return *ChangePacketPtr(); }

std::shared_ptr<const DataPacket> Variant::DataPacketPtr() const {
  if (auto* p = std::get_if<std::shared_ptr<const DataPacket>>(&v_)) return *p;
  WrongType(type(), "data packet");
}

std::shared_ptr<const ChangePacket> Variant::ChangePacketPtr() const {
  if (auto* p = std::get_if<std::shared_ptr<const ChangePacket>>(&v_)) {
    // A null pointer counts as a wrong kind, so AsChangePacket can dereference the result
    // unchecked.
    if (*p) return *p;
  }
  WrongType(type(), "change packet");
}

bool operator==(const Variant& a, const Variant& b) {
  // Kinds are not converted: Integer 1 and Double 1.0 are unequal.
  if (a.v_.index() != b.v_.index()) return false;
  switch (a.type()) {
    case Variant::Type::Data:
      // Comparing the variants directly would compare packet addresses, so equal packets held
      // separately would differ.
      return *a.DataPacketPtr() == *b.DataPacketPtr();
    case Variant::Type::Changes:
      return *a.ChangePacketPtr() == *b.ChangePacketPtr();
    default:
      return a.v_ == b.v_;
  }
}

std::string Variant::DebugText() const {
  switch (type()) {
    case Type::Null:
      return "null";
    case Type::Boolean:
      return AsBool() ? "true" : "false";
    case Type::Integer:
      return std::to_string(AsInt64());
    case Type::Double: {
      char buf[32];
      // 17 significant digits are enough to read the same double back, at the price of texts such
      // as 0.10000000000000001 for 0.1.
      std::snprintf(buf, sizeof buf, "%.17g", AsDouble());
      return buf;
    }
    case Type::String:
      return AsString();
    case Type::DateTime:
      return ToIsoText(AsDateTime());
    case Type::Array:
      return "array[" + std::to_string(AsArray().size()) + "]";
    case Type::Data:
      return "data packet[" + std::to_string(AsDataPacket().rows.size()) + "]";
    case Type::Changes:
      return "change packet[" + std::to_string(AsChangePacket().changes.size()) + "]";
  }
  return "?";
}

}  // namespace platform
