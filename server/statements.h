// The service's statements that read a month, written once: the service runs them with
// bound parameters, and the history bench asks the databases how they would run these
// very texts (the query plans in docs/server.md).
#pragma once

namespace server::statements {

// :OP the operator, :M the month's first day. One row per plan line of the month, or one
// row of nulls but OPTEAM when the operator has none; no row for an unknown operator.
inline constexpr const char* kPlanOper =
    "SELECT O.CDEQUIPETRAB AS OPTEAM, P.CDARVPROCESS, PO.CDOPERADOR, PO.CDPROCESSO, "
    "P.NMPROCESSO, PO.VRPERCTEMPOEST, PO.CDEQUIPETRAB, PO.DTPLAMESEQUIPE FROM OPERADOR O "
    "LEFT JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR AND PO.DTPLAMESEQUIPE = :M "
    "LEFT JOIN PROCESSO P ON P.CDPROCESSO = PO.CDPROCESSO WHERE O.CDOPERADOR = :OP";

// :T the team, :M the month's first day, :N the next month's. The team's plan rows of
// the month summed by process (a few rows an operator, read from two covering indexes:
// the team's operators with their hours, each one's plan of the month with its
// percentages), the month's worked hours summed by process from RESUMOEQUIPE, which the
// database keeps beside APONTAMENTO (server/schema.cpp) so that the month's thousands of
// worked-hours rows are never read here, both added up by process; then the month's
// holidays (CDPROCESSO null). A process planned but not worked, or worked but not
// planned, has a null on the other side.
inline constexpr const char* kPlanEquip =
    "SELECT X.CDPROCESSO, P.NMPROCESSO, P.CDARVPROCESS, SUM(X.PLANNED) AS VRESTIMADO, "
    "SUM(X.WORKED) AS VRREALIZADO, NULL AS DTFERIADO FROM ("
    "SELECT PO.CDPROCESSO, SUM(PO.VRPERCTEMPOEST * O.VRHORASDIA) AS PLANNED, "
    "CAST(NULL AS DOUBLE PRECISION) AS WORKED FROM OPERADOR O JOIN PLANOPER PO ON "
    "PO.CDOPERADOR = O.CDOPERADOR WHERE O.CDEQUIPETRAB = :T AND PO.DTPLAMESEQUIPE = :M "
    "GROUP BY PO.CDPROCESSO UNION ALL SELECT R.CDPROCESSO, NULL, R.VRREALIZADO FROM "
    "RESUMOEQUIPE R WHERE R.CDEQUIPETRAB = :T AND R.DTMES = :M"
    ") X JOIN PROCESSO P ON P.CDPROCESSO = X.CDPROCESSO "
    "GROUP BY X.CDPROCESSO, P.NMPROCESSO, P.CDARVPROCESS "
    "UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, F.DTFERIADO FROM FERIADO F "
    "WHERE F.DTFERIADO >= :M AND F.DTFERIADO < :N";

// :T the team, :M the month's first day. The whole team in one statement: each operator
// with each plan line of the month, or once with nulls when it has none.
inline constexpr const char* kPlanEquipOper =
    "SELECT O.CDOPERADOR, O.NMOPERADOR, O.VRHORASDIA, PO.CDPROCESSO, P.CDARVPROCESS, "
    "P.NMPROCESSO, PO.VRPERCTEMPOEST FROM OPERADOR O "
    "LEFT JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR AND PO.DTPLAMESEQUIPE = :M "
    "LEFT JOIN PROCESSO P ON P.CDPROCESSO = PO.CDPROCESSO WHERE O.CDEQUIPETRAB = :T";

// :OP the operator, :M the month's first day: the percentages a change's budget adds up.
inline constexpr const char* kMonthPercents =
    "SELECT VRPERCTEMPOEST FROM PLANOPER WHERE CDOPERADOR = :OP AND DTPLAMESEQUIPE = :M";

}  // namespace server::statements
