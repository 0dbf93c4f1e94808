// The service's statements that read a month, written once: the service runs them with
// bound parameters, and the history bench asks the databases how they would run these
// very texts (the query plans in docs/server.md).
#pragma once

#include <cstddef>
#include <string>

#include "platform/sql/database.h"

namespace server::statements {

// :T the team, :M the month's first day; :AFTER the number below which rows are read;
// :ANYOP 1 for every operator, else 0 and :OP the operator; :ANYP and :P the same for
// the process. A page of the team's month of plan history, newest first, read backwards
// along IX_PLANHIST_MES_EQUIPE from :AFTER: its cost follows the month's rows, never the
// history's size.
inline constexpr const char* kPlanHistory =
    "SELECT NRPLANHIST, DSMOMENTO, CDLOGIN, DSORIGEM, TPALTERACAO, CDOPERADOR, NMOPERADOR, "
    "CDPROCESSO, CDARVPROCESS, NMPROCESSO, VRPERCANTES, VRPERCDEPOIS FROM PLANHIST "
    "WHERE CDEQUIPETRAB = :T AND DTPLAMESEQUIPE = :M AND NRPLANHIST < :AFTER "
    "AND (:ANYOP = 1 OR CDOPERADOR = :OP) AND (:ANYP = 1 OR CDPROCESSO = :P) "
    "ORDER BY NRPLANHIST DESC LIMIT 200";
inline constexpr size_t kPlanHistoryPage = 200;  // the LIMIT above

// :OP the operator, :M the month's first day. One row per plan line of the month, or one
// row of nulls but OPTEAM when the operator has none; no row for an unknown operator.
inline constexpr const char* kPlanOper =
    "SELECT O.CDEQUIPETRAB AS OPTEAM, P.CDARVPROCESS, PO.CDOPERADOR, PO.CDPROCESSO, "
    "P.NMPROCESSO, PO.VRPERCTEMPOEST, PO.CDEQUIPETRAB, PO.DTPLAMESEQUIPE FROM OPERADOR O "
    "LEFT JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR AND PO.DTPLAMESEQUIPE = :M "
    "LEFT JOIN PROCESSO P ON P.CDPROCESSO = PO.CDPROCESSO WHERE O.CDOPERADOR = :OP";

// :T the team, :M the month's first day, :N the next month's. The team plan's parts,
// each with its process's name and tree code: a row of planned hours a day times 100
// for each process the team's operators plan in the month (VRESTIMADO), a row of
// worked hours for each process they worked (VRREALIZADO, from RESUMOEQUIPE, which the
// database keeps beside APONTAMENTO, server/schema.cpp, so that the month's thousands
// of worked-hours rows are never read here), then the month's holidays (CDPROCESSO
// null). A process both planned and worked has a row of each, which the service puts
// together. On SQLite the planned hours come summed from RESUMOPLANO, kept the same way
// beside PLANOPER; on PostgreSQL they are summed from the team's plan rows of the month
// (a few an operator, read from two covering indexes: the team's operators with their
// hours, each one's plan of the month with its percentages). A stored value beyond any
// plan (written by hand: not finite, 1e15 or more) makes its process's sum NaN, which
// the service serves empty, where PostgreSQL would fail the whole statement on the
// product's or the sum's overflow.
inline constexpr const char* kPlanEquipPlannedSummed =
    "SELECT R.CDPROCESSO, P.NMPROCESSO, P.CDARVPROCESS, R.VRPLANEJADO AS VRESTIMADO, "
    "CAST(NULL AS DOUBLE PRECISION) AS VRREALIZADO, CAST(NULL AS DATE) AS DTFERIADO FROM "
    "RESUMOPLANO R "
    "JOIN PROCESSO P ON P.CDPROCESSO = R.CDPROCESSO WHERE R.CDEQUIPETRAB = :T AND R.DTMES = :M";
inline constexpr const char* kPlanEquipPlannedLive =
    "SELECT PO.CDPROCESSO, P.NMPROCESSO, P.CDARVPROCESS, "
    "SUM(CASE WHEN ABS(PO.VRPERCTEMPOEST) < 1e15 AND ABS(O.VRHORASDIA) < 1e15 "
    "THEN PO.VRPERCTEMPOEST * O.VRHORASDIA ELSE CAST('NaN' AS DOUBLE PRECISION) END) AS "
    "VRESTIMADO, "
    "CAST(NULL AS DOUBLE PRECISION) AS VRREALIZADO, CAST(NULL AS DATE) AS DTFERIADO FROM OPERADOR "
    "O "
    "JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR "
    "JOIN PROCESSO P ON P.CDPROCESSO = PO.CDPROCESSO "
    "WHERE O.CDEQUIPETRAB = :T AND PO.DTPLAMESEQUIPE = :M "
    "GROUP BY PO.CDPROCESSO, P.NMPROCESSO, P.CDARVPROCESS";
inline constexpr const char* kPlanEquipWorkedAndHolidays =
    " UNION ALL SELECT R.CDPROCESSO, P.NMPROCESSO, P.CDARVPROCESS, NULL, R.VRREALIZADO, NULL "
    "FROM RESUMOEQUIPE R JOIN PROCESSO P ON P.CDPROCESSO = R.CDPROCESSO "
    "WHERE R.CDEQUIPETRAB = :T AND R.DTMES = :M "
    "UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, F.DTFERIADO FROM FERIADO F "
    "WHERE F.DTFERIADO >= :M AND F.DTFERIADO < :N "
    "UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, F.DTFERIADO FROM EQUIPEPLANTA E "
    "JOIN FERIADOPLANTA F ON F.CDPLANTA = E.CDPLANTA WHERE E.CDEQUIPETRAB = :T "
    "AND F.DTFERIADO >= :M AND F.DTFERIADO < :N";

inline const std::string& PlanEquip(platform::SqlDialect d) {
  static const std::string summed =
      std::string(kPlanEquipPlannedSummed) + kPlanEquipWorkedAndHolidays;
  static const std::string live = std::string(kPlanEquipPlannedLive) + kPlanEquipWorkedAndHolidays;
  return d == platform::SqlDialect::SQLite ? summed : live;
}

// The parts of a team's month that make its operators' available hours
// (planning/available_hours.h), each a row of TIPO, CDOPERADOR, DTINICIO, DTFIM, TEXTO,
// VALOR and BASE (the operator's OPERADOR.VRHORASDIA); :T the team, :M the month's first
// day, :N the next month's. Each reads the team's operators from their index, then
// each one's rows from its own key: the cost follows the team, not the tables.
// 'F': a holiday of the month, national or of the team's plant (EQUIPEPLANTA) (DTINICIO).
inline constexpr const char* kCapacityHolidays =
    "SELECT 'F' AS TIPO, CAST(NULL AS VARCHAR(12)) AS CDOPERADOR, F.DTFERIADO AS DTINICIO, "
    "CAST(NULL AS DATE) AS DTFIM, CAST(NULL AS VARCHAR(12)) AS TEXTO, "
    "CAST(NULL AS DOUBLE PRECISION) AS VALOR, CAST(NULL AS DOUBLE PRECISION) AS BASE "
    "FROM FERIADO F WHERE F.DTFERIADO >= :M AND F.DTFERIADO < :N "
    "UNION ALL SELECT 'F', NULL, F.DTFERIADO, NULL, NULL, NULL, NULL FROM EQUIPEPLANTA E "
    "JOIN FERIADOPLANTA F ON F.CDPLANTA = E.CDPLANTA WHERE E.CDEQUIPETRAB = :T "
    "AND F.DTFERIADO >= :M AND F.DTFERIADO < :N UNION ALL ";
// 'A': an absence sharing a day with the month (TEXTO its kind, VALOR its hours a day or
// null), read along IX_AUSENCIA_FIM from the month's first day; 'J': a dated schedule
// starting before the month's end (VALOR its hours a day).
inline constexpr const char* kCapacityAway =
    "SELECT 'A' AS TIPO, A.CDOPERADOR, A.DTINICIO, A.DTFIM, A.TPAUSENCIA AS TEXTO, "
    "A.VRHORASDIA AS VALOR, O.VRHORASDIA AS BASE FROM OPERADOR O JOIN AUSENCIA A ON "
    "A.CDOPERADOR = O.CDOPERADOR WHERE O.CDEQUIPETRAB = :T AND A.DTFIM >= :M AND "
    "A.DTINICIO < :N "
    "UNION ALL SELECT 'J', J.CDOPERADOR, J.DTINICIO, NULL, NULL, J.VRHORASDIA, O.VRHORASDIA "
    "FROM OPERADOR O JOIN JORNADAOPER J ON J.CDOPERADOR = O.CDOPERADOR "
    "WHERE O.CDEQUIPETRAB = :T AND J.DTINICIO < :N";
// 'P': a plan line (DTINICIO its month, TEXTO its process, VALOR its percentage) of an
// operator of the team with an absence or a dated schedule that counts from :M to :N;
// asked for only when kCapacityAway found any, so a month nobody is away costs nothing
// of the plan rows. Each operator's lines are read from PLANOPER's key.
inline constexpr const char* kCapacityPlansOf =
    "SELECT 'P' AS TIPO, PO.CDOPERADOR, PO.DTPLAMESEQUIPE AS DTINICIO, CAST(NULL AS DATE) AS "
    "DTFIM, PO.CDPROCESSO AS TEXTO, PO.VRPERCTEMPOEST AS VALOR, O.VRHORASDIA AS BASE FROM "
    "OPERADOR O JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR AND ";
inline constexpr const char* kCapacityPlansAway =
    " WHERE O.CDEQUIPETRAB = :T AND (EXISTS (SELECT 1 FROM AUSENCIA A WHERE A.CDOPERADOR = "
    "O.CDOPERADOR AND A.DTFIM >= :M AND A.DTINICIO < :N) OR EXISTS (SELECT 1 FROM JORNADAOPER "
    "J WHERE J.CDOPERADOR = O.CDOPERADOR AND J.DTINICIO < :N))";
// The team plan's: the lines of the month :M.
inline const std::string& CapacityPlans() {
  static const std::string sql =
      std::string(kCapacityPlansOf) + "PO.DTPLAMESEQUIPE = :M" + kCapacityPlansAway;
  return sql;
}
// A process's trend: the lines of the process :P dated from :M, the first of its months,
// to :N, the month after the last (those off a month's first day count nowhere).
inline const std::string& CapacityProcessPlans() {
  static const std::string sql = std::string(kCapacityPlansOf) +
                                 "PO.DTPLAMESEQUIPE >= :M AND PO.DTPLAMESEQUIPE < :N AND "
                                 "PO.CDPROCESSO = :P" +
                                 kCapacityPlansAway;
  return sql;
}

// The operator list's: the holidays, absences and schedules of the team's month.
inline const std::string& TeamCapacity() {
  static const std::string sql = std::string(kCapacityHolidays) + kCapacityAway;
  return sql;
}

// :T the team, :M the month's first day. The whole team in one statement: each operator
// with each plan line of the month, or once with nulls when it has none.
inline constexpr const char* kPlanEquipOper =
    "SELECT O.CDOPERADOR, O.NMOPERADOR, O.VRHORASDIA, PO.CDPROCESSO, P.CDARVPROCESS, "
    "P.NMPROCESSO, PO.VRPERCTEMPOEST FROM OPERADOR O "
    "LEFT JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR AND PO.DTPLAMESEQUIPE = :M "
    "LEFT JOIN PROCESSO P ON P.CDPROCESSO = PO.CDPROCESSO WHERE O.CDEQUIPETRAB = :T";

// :OP the operator, :M the month's first day, :N the next month's. The operator's month
// as its available hours need it, in the rows of kCapacityAway: 'O' the operator (BASE
// its hours a day; no row for an unknown operator), 'F' the holidays, national and of
// its team's plant, 'A' its absences that share a day with the month (along
// IX_AUSENCIA_FIM), 'J' its dated schedules that start before the month's end.
inline constexpr const char* kOperatorMonth =
    "SELECT 'O' AS TIPO, O.CDOPERADOR, CAST(NULL AS DATE) AS DTINICIO, CAST(NULL AS DATE) AS "
    "DTFIM, CAST(NULL AS VARCHAR(12)) AS TEXTO, CAST(NULL AS DOUBLE PRECISION) AS VALOR, "
    "O.VRHORASDIA AS BASE FROM OPERADOR O WHERE O.CDOPERADOR = :OP "
    "UNION ALL SELECT 'F', NULL, F.DTFERIADO, NULL, NULL, NULL, NULL FROM FERIADO F "
    "WHERE F.DTFERIADO >= :M AND F.DTFERIADO < :N "
    "UNION ALL SELECT 'F', NULL, F.DTFERIADO, NULL, NULL, NULL, NULL FROM OPERADOR O "
    "JOIN EQUIPEPLANTA E ON E.CDEQUIPETRAB = O.CDEQUIPETRAB JOIN FERIADOPLANTA F ON "
    "F.CDPLANTA = E.CDPLANTA WHERE O.CDOPERADOR = :OP AND F.DTFERIADO >= :M AND "
    "F.DTFERIADO < :N "
    "UNION ALL SELECT 'A', A.CDOPERADOR, A.DTINICIO, A.DTFIM, A.TPAUSENCIA, A.VRHORASDIA, "
    "NULL FROM AUSENCIA A WHERE A.CDOPERADOR = :OP AND A.DTFIM >= :M AND A.DTINICIO < :N "
    "UNION ALL SELECT 'J', J.CDOPERADOR, J.DTINICIO, NULL, NULL, J.VRHORASDIA, NULL FROM "
    "JORNADAOPER J WHERE J.CDOPERADOR = :OP AND J.DTINICIO < :N";

// :OP the operator, :M the month's first day: the percentages a change's budget adds up.
inline constexpr const char* kMonthPercents =
    "SELECT VRPERCTEMPOEST FROM PLANOPER WHERE CDOPERADOR = :OP AND DTPLAMESEQUIPE = :M";

}  // namespace server::statements
