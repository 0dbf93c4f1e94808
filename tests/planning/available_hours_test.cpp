/*
 * Checks the working-hours arithmetic for one operator and month, and the lookup of absence kinds
 * by text. Working days are first built from a date and a holiday list, then passed with the hours
 * a day, the schedules and the absences to the calculation, whose totals, text and split by
 * absence are compared with figures worked out by hand. All dates turn on March 2024, and the
 * tests share no state, so their order does not matter.
 */
#include "planning/available_hours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using planning::Absence;
using planning::AbsenceKind;
using planning::Schedule;
using platform::TDateTime;

TDateTime Day(const char* iso) { return platform::FromIsoText(iso); }

// March 2024 starts on a Friday and has 21 weekdays; 29 March is a national holiday,
// which leaves 20 working days.
TEST(AvailableHours, MonthOfAnOperator) {
  struct Case {
    const char* name;
    double hours_a_day;
    // Each case has to list the national holiday itself: without 2024-03-29 the month would have
    // 21 working days, 168 h at 8 h a day.
    std::vector<const char*> holidays;
    // A start date and the hours a day from then on, in no required order. Days before the first
    // start use hours_a_day: 4 h from the 18th gives 11 × 8 + 9 × 4 = 124.
    std::vector<Schedule> schedules;
    // First and last day, both counted, then the kind and the hours lost a day; empty hours mean
    // whole days. 4 to 8 March at 2 h loses 5 × 2 = 10 h.
    std::vector<Absence> absences;
    double scheduled, available;
    // Empty when no hours are lost, even if a schedule changed the total. Otherwise it starts from
    // the scheduled hours and names each kind that took some.
    const char* text;
  } cases[] = {
      {"no absence", 8, {"2024-03-29"}, {}, {}, 160, 160, ""},
      {"the whole month away",
       8,
       {"2024-03-29"},
       {},
       {{Day("2024-03-01"), Day("2024-03-31"), AbsenceKind::Vacation, {}}},
       160,
       0,
       "160 h − 160 h de férias"},
      {"part of each day",
       8,
       {"2024-03-29"},
       {},
       {{Day("2024-03-04"), Day("2024-03-08"), AbsenceKind::Training, 2.0}},
       160,
       150,
       "160 h − 10 h de treinamento"},
      {"across the month's start: only March's days count",
       8,
       {"2024-03-29"},
       {},
       {{Day("2024-02-26"), Day("2024-03-08"), AbsenceKind::Vacation, {}}},
       160,
       112,
       "160 h − 48 h de férias"},
      {"across the month's end and the year's",
       8,
       {"2024-03-29"},
       {},
       {{Day("2024-03-28"), Day("2025-01-10"), AbsenceKind::Leave, {}}},
       160,
       152,
       "160 h − 8 h de licença"},
      // 4 to 6 and 5 to 7 March share two days, each counted once, under the first
      // kind; a part-day on a day lost whole adds nothing.
      {"overlapping absences",
       8,
       {"2024-03-29"},
       {},
       {{Day("2024-03-05"), Day("2024-03-07"), AbsenceKind::DayOff, {}},
        {Day("2024-03-04"), Day("2024-03-06"), AbsenceKind::SickNote, {}},
        {Day("2024-03-05"), Day("2024-03-05"), AbsenceKind::Training, 3.0}},
       160,
       128,
       "160 h − 24 h de atestado médico − 8 h de folga"},
      {"two part-days on one day: the larger",
       8,
       {"2024-03-29"},
       {},
       {{Day("2024-03-11"), Day("2024-03-11"), AbsenceKind::Training, 2.0},
        {Day("2024-03-11"), Day("2024-03-11"), AbsenceKind::Other, 3.5}},
       160,
       156.5,
       "160 h − 3,5 h de outro"},
      // 11 working days at 8 h before the 18th, 9 at 4 h from it.
      {"part-time from the 18th", 8, {"2024-03-29"}, {{Day("2024-03-18"), 4}}, {}, 124, 124, ""},
      {"a schedule from before the month, and one after it",
       8,
       {"2024-03-29"},
       {{Day("2024-04-01"), 8}, {Day("2023-11-06"), 6}},
       {},
       120,
       120,
       ""},
      {"a part-day above a shorter day's hours loses that day",
       8,
       {"2024-03-29"},
       {{Day("2024-03-01"), 6}},
       {{Day("2024-03-04"), Day("2024-03-04"), AbsenceKind::Other, 10.0}},
       120,
       114,
       "120 h − 6 h de outro"},
      // 25 to 31 March: 25 to 28 are working days, the 29th a holiday, then a weekend.
      {"a holiday inside an absence is not lost twice",
       8,
       {"2024-03-29"},
       {},
       {{Day("2024-03-25"), Day("2024-03-31"), AbsenceKind::Vacation, {}}},
       160,
       128,
       "160 h − 32 h de férias"},
      {"the plant's own holiday inside an absence",
       8,
       {"2024-03-29", "2024-03-19"},
       {},
       {{Day("2024-03-18"), Day("2024-03-19"), AbsenceKind::DayOff, {}}},
       152,
       144,
       "152 h − 8 h de folga"},
      {"an absence on a weekend only",
       8,
       {"2024-03-29"},
       {},
       {{Day("2024-03-09"), Day("2024-03-10"), AbsenceKind::DayOff, {}}},
       160,
       160,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TDateTime> holidays;
    for (const char* h : c.holidays) holidays.push_back(Day(h));
    // A date in the middle of the month still has to yield the whole month's working days, not
    // those from the 15th on.
    const auto days = planning::MonthWorkingDays(Day("2024-03-15"), holidays);
    const planning::MonthHours h =
        planning::AvailableHours(days, c.hours_a_day, c.schedules, c.absences);
    // Exact comparison of doubles works here because the hours in the table, halves included, have
    // exact binary forms.
    EXPECT_EQ(h.scheduled, c.scheduled);
    EXPECT_EQ(h.available, c.available);
    EXPECT_EQ(h.absent, c.scheduled - c.available);
    EXPECT_EQ(planning::AvailableHoursText(h), c.text);
    // A schedule alone sets the flag, though the text stays empty; an absence that falls only on a
    // weekend leaves it unset.
    EXPECT_EQ(h.adjusted, !c.schedules.empty() || std::string(c.text) != "");
    // Absences that lose nothing still have an entry. A wrong size ends the whole test, so later
    // cases do not run.
    ASSERT_EQ(h.absent_by_absence.size(), c.absences.size());
    double told = 0;
    for (double a : h.absent_by_absence) told += a;
    EXPECT_EQ(told, h.absent);
  }
}

// Each absence is told the days it counts: of two sharing days the first kind takes
// them, a part-day on a day lost whole takes nothing.
TEST(AvailableHours, EachAbsenceTellsTheDaysItCounts) {
  const auto days = planning::MonthWorkingDays(Day("2024-03-15"), {Day("2024-03-29")});
  const planning::MonthHours h =
      planning::AvailableHours(days, 8, {},
                               {{Day("2024-03-05"), Day("2024-03-07"), AbsenceKind::DayOff, {}},
                                {Day("2024-03-04"), Day("2024-03-06"), AbsenceKind::SickNote, {}},
                                {Day("2024-03-05"), Day("2024-03-05"), AbsenceKind::Training, 3.0},
                                {Day("2024-04-01"), Day("2024-04-05"), AbsenceKind::Vacation, {}}});
  // Results follow the order the absences were given in, not the order in which days are claimed.
  // The sick note, given second, takes the 4th to the 6th (24 h), leaving the day off only the 7th
  // (8 h); the April absence keeps its place with 0.
  EXPECT_EQ(h.absent_by_absence, (std::vector<double>{8, 24, 0, 0}));
}

// Without absences and schedules the figure is the working days times the hours a day
// as one product, to the last bit, whatever the hours a day.
TEST(AvailableHours, WithoutAbsencesTheProductItself) {
  const auto days = planning::MonthWorkingDays(Day("2024-03-01"), {Day("2024-03-29")});
  // Values such as 7.3 and 0.1 have no exact binary form, so adding them up day by day can differ
  // in the last bit from a single multiplication, and the exact comparison below would fail.
  for (double hours : {7.3, 8.0, 0.1, 6.15, 1e-9}) {
    SCOPED_TRACE(hours);
    const auto h = planning::AvailableHours(days, hours, {}, {});
    EXPECT_EQ(h.available, static_cast<double>(days.size()) * hours);
    EXPECT_FALSE(h.adjusted);
  }
}

// Case, accents and surrounding spaces are ignored, but the whole text must match: "férias extra"
// finds nothing. The last entry ends in the middle of a UTF-8 character and must also give null.
TEST(AbsenceKinds, FoundByCodeOrName) {
  struct Case {
    const char* text;
    const char* code;  // null: none
  } cases[] = {
      {"Férias", "ferias"},
      {"FÉRIAS", "ferias"},
      {"ferias", "ferias"},
      {" Atestado médico ", "atestado"},
      {"ATESTADO MEDICO", "atestado"},
      {"atestado", "atestado"},
      {"Licença", "licenca"},
      {"LICENCA", "licenca"},
      {"Treinamento", "treinamento"},
      {"folga", "folga"},
      {"Outro", "outro"},
      {"feriado", nullptr},
      {"", nullptr},
      {"férias extra", nullptr},
      {"f\xC3", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const planning::AbsenceKindInfo* k = planning::FindAbsenceKind(c.text);
    if (!c.code) {
      EXPECT_EQ(k, nullptr);
    } else {
      // Stops here on null, since the next line dereferences the pointer.
      ASSERT_NE(k, nullptr);
      EXPECT_EQ(std::string(k->code), c.code);
    }
  }
  // Two pairs are refused and one allowed; the allowed pair, sick note with day off, is the one
  // whose shared days are split in the tests above.
  EXPECT_FALSE(planning::MayOverlap(AbsenceKind::Vacation, AbsenceKind::SickNote));
  EXPECT_FALSE(planning::MayOverlap(AbsenceKind::Training, AbsenceKind::Leave));
  EXPECT_TRUE(planning::MayOverlap(AbsenceKind::SickNote, AbsenceKind::DayOff));
}

}  // namespace
