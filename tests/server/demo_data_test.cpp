/*
 * Fills an empty database with the demo set for a fixed day, 15 March 2024, then queries the
 * tables to check sizes, process levels, holidays, plan sums and worked hours. A final fill of the
 * same database must throw and leave the number of plan rows as it was.
 */
#include "server/demo_data.h"

#include <gtest/gtest.h>

#include <map>

#include "planning/percent.h"
#include "platform/core/exceptions.h"
#include "server/calendar.h"
#include "unit_db.h"

namespace server {
namespace {

// Runs a query that yields one number. The column must be named N, since the type hint refers to
// it by that name; with no row the result is 0, and with several the last one wins.
int64_t Count(platform::Database& db, const std::string& sql) {
  int64_t n = 0;
  db.Query(sql, {}, [&](const platform::SqlRow& r) { n = r.Integer(0); },
           {{"N", platform::FieldType::Integer}});
  return n;
}

TEST(DemoData, RealisticAndWithinTheRules) {
  UnitDb unit;
  auto db = platform::Database::Open(unit.url());
  const platform::TDateTime today = platform::EncodeDate(2024, 3, 15);
  const DemoCounts n = FillDemoData(*db, today);
  EXPECT_EQ(n.teams, 6);

  std::map<std::string, int64_t> sizes;
  db->Query("SELECT CDEQUIPETRAB, COUNT(*) AS N FROM OPERADOR GROUP BY CDEQUIPETRAB", {},
            [&](const platform::SqlRow& r) { sizes[r.Text(0)] = r.Integer(1); },
            {{"N", platform::FieldType::Integer}});
  // GROUP BY yields no row for a team without operators, so an empty team shows up here as a
  // missing entry, not as a size of 0.
  ASSERT_EQ(sizes.size(), 6u);
  for (const auto& [team, size] : sizes) {
    EXPECT_GE(size, 5) << team;
    EXPECT_LE(size, 40) << team;
  }
  EXPECT_EQ(Count(*db, "SELECT COUNT(DISTINCT CDNVPROCESSO) AS N FROM PROCESSO"), 3);
  const int64_t deepest = Count(*db, "SELECT COUNT(*) AS N FROM PROCESSO WHERE CDNVPROCESSO = 3");
  EXPECT_GE(deepest, 50);
  EXPECT_LE(deepest, 70);
  // Holidays of the year around today, Carnival and Tiradentes among them.
  EXPECT_EQ(Count(*db,
                  "SELECT COUNT(*) AS N FROM FERIADO WHERE DTFERIADO IN "
                  "('2024-02-12', '2024-02-13', '2024-04-21', '2024-11-20')"),
            4);
  // Plans only on deepest-level processes, and never above 100 rounded.
  EXPECT_EQ(Count(*db,
                  "SELECT COUNT(*) AS N FROM PLANOPER PO JOIN PROCESSO P ON "
                  "P.CDPROCESSO = PO.CDPROCESSO WHERE P.CDNVPROCESSO <> 3"),
            0);
  std::map<std::string, double> sums;
  db->Query("SELECT CDOPERADOR, DTPLAMESEQUIPE, VRPERCTEMPOEST FROM PLANOPER", {},
            [&](const platform::SqlRow& r) {
              // The key joins operator and month, so each sum covers one operator-month. Shares
              // are made whole before they are added, so the limit applies to the whole shares,
              // not to the raw sum.
              sums[r.Text(0) + r[1].DebugText()] += planning::WholePercent(r.Float(2));
            });
  for (const auto& [key, sum] : sums) EXPECT_LE(sum, 100) << key;
  EXPECT_EQ(Count(*db, "SELECT COUNT(DISTINCT DTPLAMESEQUIPE) AS N FROM PLANOPER"), 4);
  // Worked hours up to yesterday only, on working days.
  EXPECT_GT(n.worked, 1000);
  // The bound is today itself: a row dated 15 March already fails, one dated 14 March passes.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) AS N FROM APONTAMENTO WHERE DTAPONTAMENTO >= '2024-03-15'"),
            0);
  EXPECT_EQ(Count(*db,
                  "SELECT COUNT(*) AS N FROM APONTAMENTO A JOIN FERIADO F ON "
                  "F.DTFERIADO = A.DTAPONTAMENTO"),
            0);

  // A second fill refuses and writes nothing.
  const int64_t plans = Count(*db, "SELECT COUNT(*) AS N FROM PLANOPER");
  EXPECT_THROW(FillDemoData(*db, today), platform::Exception);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) AS N FROM PLANOPER"), plans);
}

}  // namespace
}  // namespace server
