// Any input: the readers either give a packet that writes back and reads again to the
// same packet, or throw EPacketError. Nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/data/dataset.h"
#include "platform/data/filter_expr.h"
#include "platform/data/packet_codec.h"

using namespace platform;

namespace {

// The first read and the reread use the same bounds, so both passes judge a packet alike.
PacketLimits Limits() {
  PacketLimits limits;
  limits.max_rows = 5000;
  limits.max_fields = 64;
  limits.max_string_size = 4096;
  return limits;
}

// Sends the packet through its encoded text, its JSON tree and a client dataset, and expects an
// equal one back each time. A difference traps instead of throwing, so the catch in the caller
// cannot hide it.
void CheckData(const DataPacket& p) {
  const std::string again = EncodeDataPacket(p);
  if (DecodeDataPacket(again, Limits()) != p) __builtin_trap();
  if (DataPacketFromJson(DataPacketToJson(p), Limits()) != p) __builtin_trap();
  TClientDataSet ds(nullptr);
  ds.SetData(Variant(p));
  if (ds.Data().AsDataPacket() != p) __builtin_trap();
  if (ds.RecordCount() != static_cast<int>(p.rows.size())) __builtin_trap();
}

void CheckChanges(const ChangePacket& c) {
  const std::string again = EncodeChangePacket(c);
  if (DecodeChangePacket(again, Limits()) != c) __builtin_trap();
  if (ChangePacketFromJson(ChangePacketToJson(c), Limits()) != c) __builtin_trap();
}

}  // namespace

// The fuzzer calls this once per input. The readers have separate try blocks, so bytes refused by
// one still reach the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    CheckData(DecodeDataPacket(text, Limits()));
  } catch (const EPacketError&) {
  }
  try {
    CheckChanges(DecodeChangePacket(text, Limits()));
  } catch (const EPacketError&) {
  }
  // With exceptions off, text that is not JSON gives a discarded value instead of a throw.
  const nlohmann::json tree = nlohmann::json::parse(text, nullptr, false);
  if (!tree.is_discarded()) {
    try {
      const Variant v = VariantFromJson(tree, Limits());
      (void)VariantToJson(v);
    } catch (const EPacketError&) {
    }
  }
  // The same bytes as a filter expression over a small row.
  try {
    FilterExpr f = FilterExpr::Parse(text);
    const std::vector<FieldDef> fields = {
        {"A", FieldType::String, 10}, {"N", FieldType::Float, 0}, {"D", FieldType::DateTime, 0}};
    // Bind comes before Match and ties the names to positions in the row: A is "x", N is 1.5 and D
    // is 15 March 2024. The second row is all null, to run the same expression on missing values.
    f.Bind(fields, TFormatSettings::BrazilianPortuguese());
    (void)f.Match(Row{Variant("x"), Variant(1.5), Variant(EncodeDate(2024, 3, 15))});
    (void)f.Match(Row{Variant(), Variant(), Variant()});
  } catch (const EDatabaseError&) {
  }
  return 0;
}
