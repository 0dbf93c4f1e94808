// Variant: the value that crosses the remote interface and the dataset boundary.
// Null, Boolean, 64-bit integer, double, UTF-8 text, TDateTime, array, data packet or
// change packet. Packets are held by shared pointer to const, so copies are cheap and
// a packet, once in a Variant, never changes while it is shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/datetime.h"

namespace platform {

struct DataPacket;
struct ChangePacket;

class Variant {
 public:
  enum class Type { Null, Boolean, Integer, Double, String, DateTime, Array, Data, Changes };

  Variant() = default;
  Variant(std::nullptr_t) {}
  Variant(bool b) : v_(b) {}
  Variant(int i) : v_(static_cast<int64_t>(i)) {}
  Variant(int64_t i) : v_(i) {}
  Variant(double d) : v_(d) {}
  Variant(std::string s) : v_(std::move(s)) {}
  Variant(const char* s) : v_(std::string(s)) {}
  Variant(TDateTime t) : v_(t) {}
  Variant(std::vector<Variant> a) : v_(std::move(a)) {}
  Variant(std::shared_ptr<const ChangePacket> p);
  Variant(DataPacket p);
  Variant(ChangePacket p);

  Type type() const { return static_cast<Type>(v_.index()); }
  bool IsNull() const { return v_.index() == 0; }

  // Typed reads. Each throws EConvertError when the Variant holds another kind, except
  // that AsDouble also reads an Integer and AsInt64 reads a Double with no fraction.
  bool AsBool() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  const std::string& AsString() const;
  TDateTime AsDateTime() const;
  const std::vector<Variant>& AsArray() const;
  const DataPacket& AsDataPacket() const;
  const ChangePacket& AsChangePacket() const;
  std::shared_ptr<const DataPacket> DataPacketPtr() const;
  // The data packet of an rvalue Variant, moved out when no other Variant shares it and
  // copied otherwise; the Variant is left Null. EConvertError for another kind.
  DataPacket TakeDataPacket() &&;
  std::shared_ptr<const ChangePacket> ChangePacketPtr() const;

  // Kinds and values equal; packets compare by content.
  friend bool operator==(const Variant& a, const Variant& b);

  // Short text for messages and logs ("null", numbers, the text itself, ISO date).
  std::string DebugText() const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, TDateTime, std::vector<Variant>,
               std::shared_ptr<const DataPacket>, std::shared_ptr<const ChangePacket>>
      v_;
};

}  // namespace platform
