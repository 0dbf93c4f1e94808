// What the answers of the planning service hold, as both ends know it: each method's
// result columns (name, type, size) and the placeholder row of the operator plan. The
// server builds every answer's field list from these tables; the screen's datasets and
// its readings of the answers' columns are held to them. A column is added here or
// nowhere.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/packet.h"

namespace protocol {

// One column of an answer. `size` is the declared maximum length in characters of a
// string column, 0 otherwise; the server widens it for a longer stored text.
struct ResultColumn {
  std::string_view name;
  platform::FieldType type;
  int size;
};

// The column names the answers share, for the code that reads a column by name.
namespace column {
inline constexpr std::string_view kMes = "MES";
inline constexpr std::string_view kAno = "ANO";
inline constexpr std::string_view kData = "DATA";
inline constexpr std::string_view kDtData = "DTDATA";
inline constexpr std::string_view kCdOperador = "CDOPERADOR";
inline constexpr std::string_view kNmOperador = "NMOPERADOR";
inline constexpr std::string_view kHoras = "HORAS";
inline constexpr std::string_view kCdProcesso = "CDPROCESSO";
inline constexpr std::string_view kNmProcesso = "NMPROCESSO";
inline constexpr std::string_view kCdArvProcess = "CDARVPROCESS";
inline constexpr std::string_view kEstimado = "ESTIMADO";
inline constexpr std::string_view kRealizado = "REALIZADO";
inline constexpr std::string_view kVrPercTempoEst = "VRPERCTEMPOEST";
inline constexpr std::string_view kCdEquipeTrab = "CDEQUIPETRAB";
inline constexpr std::string_view kDtPlaMesEquipe = "DTPLAMESEQUIPE";
inline constexpr std::string_view kNrPlanHist = "NRPLANHIST";
inline constexpr std::string_view kDsMomento = "DSMOMENTO";
inline constexpr std::string_view kCdLogin = "CDLOGIN";
inline constexpr std::string_view kDsOrigem = "DSORIGEM";
inline constexpr std::string_view kTpAlteracao = "TPALTERACAO";
inline constexpr std::string_view kVrPercAntes = "VRPERCANTES";
inline constexpr std::string_view kVrPercDepois = "VRPERCDEPOIS";
inline constexpr std::string_view kDtInicio = "DTINICIO";
inline constexpr std::string_view kDtFim = "DTFIM";
inline constexpr std::string_view kTpAusencia = "TPAUSENCIA";
inline constexpr std::string_view kNmAusencia = "NMAUSENCIA";
inline constexpr std::string_view kVrHorasDia = "VRHORASDIA";
inline constexpr std::string_view kVrHorasMes = "VRHORASMES";
inline constexpr std::string_view kNrNovas = "NRNOVAS";
inline constexpr std::string_view kNrAlteradas = "NRALTERADAS";
inline constexpr std::string_view kNrIguais = "NRIGUAIS";
inline constexpr std::string_view kDtMes = "DTMES";
inline constexpr std::string_view kFlParcial = "FLPARCIAL";
}  // namespace column

namespace result_detail {
using platform::FieldType;
inline constexpr ResultColumn kCdOperador{column::kCdOperador, FieldType::String, 12};
inline constexpr ResultColumn kNmOperador{column::kNmOperador, FieldType::String, 40};
inline constexpr ResultColumn kHoras{column::kHoras, FieldType::Float, 0};
inline constexpr ResultColumn kCdProcesso{column::kCdProcesso, FieldType::String, 10};
inline constexpr ResultColumn kNmProcesso{column::kNmProcesso, FieldType::String, 100};
inline constexpr ResultColumn kCdArvProcess{column::kCdArvProcess, FieldType::String, 20};
inline constexpr ResultColumn kVrPercTempoEst{column::kVrPercTempoEst, FieldType::Float, 0};
inline constexpr ResultColumn kCdEquipeTrab{column::kCdEquipeTrab, FieldType::String, 10};
inline constexpr ResultColumn kDtPlaMesEquipe{column::kDtPlaMesEquipe, FieldType::DateTime, 0};
}  // namespace result_detail

// GetDataAtual: today's month ("03"), year ("2024") and date; one row.
inline constexpr std::array kDataAtualColumns{
    ResultColumn{column::kMes, platform::FieldType::String, 2},
    ResultColumn{column::kAno, platform::FieldType::String, 4},
    ResultColumn{column::kData, platform::FieldType::DateTime, 0},
};

// GetDiasUteis: one working day a row.
inline constexpr std::array kDiasUteisColumns{
    ResultColumn{column::kDtData, platform::FieldType::DateTime, 0},
};

// GetTempPlanOper: the team's operators with their hours in the month.
inline constexpr std::array kTempPlanOperColumns{
    result_detail::kCdOperador,
    result_detail::kNmOperador,
    result_detail::kHoras,
};

// GetPlanEquip: the team plan per process, hours estimated and worked.
inline constexpr std::array kPlanEquipColumns{
    result_detail::kCdProcesso,
    result_detail::kNmProcesso,
    ResultColumn{column::kEstimado, platform::FieldType::Float, 0},
    ResultColumn{column::kRealizado, platform::FieldType::Float, 0},
};

// GetPlanOper and GetVd_PlanOper: an operator's plan lines; also the change packet's
// fields the screen sends back to SetPlanOper.
inline constexpr std::array kPlanOperColumns{
    result_detail::kCdArvProcess,   result_detail::kCdOperador,     result_detail::kCdProcesso,
    result_detail::kNmProcesso,     result_detail::kVrPercTempoEst, result_detail::kCdEquipeTrab,
    result_detail::kDtPlaMesEquipe,
};

// GetPlanEquipOper: each operator of the team with its hours, then its plan line.
inline constexpr std::array kPlanEquipOperColumns{
    result_detail::kCdOperador,     result_detail::kNmOperador,   result_detail::kHoras,
    result_detail::kCdProcesso,     result_detail::kCdArvProcess, result_detail::kNmProcesso,
    result_detail::kVrPercTempoEst,
};

// GetHistPlanEquip: the plan history of a team's month, newest first, a page of at most
// kHistoryPageRows rows; a shorter page is the last.
inline constexpr size_t kHistoryPageRows = 200;
inline constexpr std::array kHistPlanEquipColumns{
    ResultColumn{column::kNrPlanHist, platform::FieldType::Integer, 0},
    ResultColumn{column::kDsMomento, platform::FieldType::String, 32},
    ResultColumn{column::kCdLogin, platform::FieldType::String, 64},
    ResultColumn{column::kDsOrigem, platform::FieldType::String, 64},
    ResultColumn{column::kTpAlteracao, platform::FieldType::String, 6},
    result_detail::kCdOperador,
    result_detail::kNmOperador,
    result_detail::kCdProcesso,
    result_detail::kCdArvProcess,
    result_detail::kNmProcesso,
    ResultColumn{column::kVrPercAntes, platform::FieldType::Float, 0},
    ResultColumn{column::kVrPercDepois, platform::FieldType::Float, 0},
};

// GetAusenciaOper: an operator's absences that share a day with the month, by first
// day: the kind's code and name (planning/absence_kinds.h), the hours lost a day (null
// for whole days), and the hours of the month's working days it takes (a day two
// absences share counts under one of them, planning::AvailableHours).
inline constexpr std::array kAusenciaOperColumns{
    ResultColumn{column::kDtInicio, platform::FieldType::DateTime, 0},
    ResultColumn{column::kDtFim, platform::FieldType::DateTime, 0},
    ResultColumn{column::kTpAusencia, platform::FieldType::String, 12},
    ResultColumn{column::kNmAusencia, platform::FieldType::String, 20},
    ResultColumn{column::kVrHorasDia, platform::FieldType::Float, 0},
    ResultColumn{column::kVrHorasMes, platform::FieldType::Float, 0},
};

// SetAusencias: what an accepted import wrote, one row: absences added, changed, and
// found as they were.
inline constexpr std::array kSetAusenciasColumns{
    ResultColumn{column::kNrNovas, platform::FieldType::Integer, 0},
    ResultColumn{column::kNrAlteradas, platform::FieldType::Integer, 0},
    ResultColumn{column::kNrIguais, platform::FieldType::Integer, 0},
};

// GetPlanProcOper: the team's operators who planned or worked one process in the month,
// each with its planned percentage (null without a plan line) and its hours estimated
// (the percentage of its hours in the month) and worked.
inline constexpr std::array kPlanProcOperColumns{
    result_detail::kCdOperador,
    result_detail::kNmOperador,
    result_detail::kVrPercTempoEst,
    ResultColumn{column::kEstimado, platform::FieldType::Float, 0},
    ResultColumn{column::kRealizado, platform::FieldType::Float, 0},
};

// GetTendPlanEquip: one process of a team over the six months ending with the month
// asked for, oldest first: the month's first day, hours estimated and worked, and "S"
// for the service's current month (worked up to today), else "N".
inline constexpr std::array kTendPlanEquipColumns{
    ResultColumn{column::kDtMes, platform::FieldType::DateTime, 0},
    ResultColumn{column::kEstimado, platform::FieldType::Float, 0},
    ResultColumn{column::kRealizado, platform::FieldType::Float, 0},
    ResultColumn{column::kFlParcial, platform::FieldType::String, 1},
};

// The field list of an answer of these columns, in their order.
std::vector<platform::FieldDef> ResultFields(std::span<const ResultColumn> columns);

// The index of the column of that exact name in `columns`; columns.size() when none.
constexpr size_t ColumnIndex(std::span<const ResultColumn> columns, std::string_view name) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return i;
  }
  return columns.size();
}

// The placeholder row of GetPlanOper: the operator's free share of the month, under this
// process code and name. It is never stored; SetPlanOper refuses a change naming it.
inline constexpr const char* kPlaceholderCode = "VAZIO";
inline constexpr const char* kPlaceholderLabel = "Tempo disponível para planejamento";

}  // namespace protocol
