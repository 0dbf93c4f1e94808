// Plan-like packets of any size for the benchmarks.
#pragma once

#include <string>

#include "platform/core/datetime.h"
#include "platform/core/packet.h"

namespace platform::bench {

// Each value comes from the row number alone, so two calls with the same n build equal packets.
// Row 41 holds "01.41", "OP1", "P41", 41.25 and "EQ6".
inline DataPacket PlanRows(int n) {
  DataPacket p;
  p.fields = {{"CDARVPROCESS", FieldType::String, 20},   {"CDOPERADOR", FieldType::String, 12},
              {"CDPROCESSO", FieldType::String, 10},     {"NMPROCESSO", FieldType::String, 100},
              {"VRPERCTEMPOEST", FieldType::Float, 0},   {"CDEQUIPETRAB", FieldType::String, 10},
              {"DTPLAMESEQUIPE", FieldType::DateTime, 0}};
  p.rows.reserve(static_cast<size_t>(n));
  const TDateTime month = EncodeDate(2024, 3, 1);
  for (int i = 0; i < n; ++i) {
    const std::string id = std::to_string(i);
    // Cells follow the order of p.fields above. Only row 0 has "VAZIO", which BM_Filter excludes;
    // the other process codes are unique, so BM_LocateLastRow has one match.
    p.rows.push_back({Variant("01." + id), Variant("OP" + std::to_string(i % 40)),
                      Variant(i == 0 ? std::string("VAZIO") : "P" + id),
                      Variant("Manutenção preventiva de equipamento " + id),
                      Variant(static_cast<double>(i % 97) + 0.25),
                      Variant("EQ" + std::to_string(i % 7)), Variant(month)});
  }
  return p;
}

}  // namespace platform::bench
