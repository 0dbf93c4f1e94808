// What the screen's own commands share: the operator plan's columns for a change
// packet, reading the cells of a packet, and the texts of tree codes and counts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/packet.h"

namespace screen {

// The operator plan's columns in its order, as the design defines them.
std::vector<platform::FieldDef> PlanOperFields();

// The index of column `name` of a service's answer (platform::FindField); throws
// platform::Exception saying the answer lacks it.
size_t AnswerColumn(const platform::DataPacket& packet, std::string_view name);

// A cell's text or number; a null cell is "" or 0.
std::string TextOf(const platform::Variant& v);
double NumberOf(const platform::Variant& v);

// A process tree code as the screen shows it, with its picture.
std::string ShowTreeCode(const std::string& code);

// "1 linha", "3 linhas"; "1 operador", "3 operadores".
std::string Lines(size_t n);
std::string Operators(size_t n);

}  // namespace screen
