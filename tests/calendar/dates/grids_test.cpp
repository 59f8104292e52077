/*
 * Checks the seven-day week strip and the month grid builders under the pinned clock, in Gregorian
 * and Jalali, English and Persian, with odd inputs and at the edges of the readable years. Helpers
 * flatten grid rows into one cell list and turn each cell's date text into a day number. With
 * those, expect_well_formed can check continuity, column weekdays and the run of in-month days for
 * any grid. Both builders are called with flag arguments and with the enum overloads. The fixtures
 * inherit the pinned clock, so a path that reads today sees 2024-01-04.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "calendar/dates.hpp"
#include "calendar/dates/pinned_clock.hpp"
#include "calendar/month_grid.hpp"
#include "calendar/week_strip.hpp"

namespace velto {
namespace {

using testing::PinnedClockTest;

// Keeps only the ISO date text of each strip entry, in order, so a whole week compares as one
// vector.
std::vector<std::string> dates_of(const std::vector<WeekDayEntry>& days) {
  std::vector<std::string> out;
  for (const auto& d : days) out.push_back(d.date);
  return out;
}

// Day number of a date text, also for years the date readers refuse (grid cells just
// outside the readable years).
int64_t day_number_of(const std::string& text) {
  // Reads year, month and day with sscanf instead of the date readers, so a cell such as
  // 10000-01-02 still yields a day number; a failed read reports the text, and fields it did not
  // read stay zero.
  int year = 0, month = 0, day = 0;
  EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day), 3) << text;
  return day_number_from_gregorian(year, month, day);
}

// Concatenates the rows in order, so with seven cells per row index i sits in row i / 7, column i
// % 7.
std::vector<MonthCell> cells_of(const std::vector<MonthRow>& rows) {
  std::vector<MonthCell> out;
  for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

// Checks what holds for every grid: consecutive days, columns in week order from the week
// start, one unbroken run of days of the month numbered 1..length.
void expect_well_formed(const std::vector<MonthRow>& rows, int32_t week_start, int32_t length) {
  // A month of 28 to 31 days needs at least four and at most six rows of seven.
  ASSERT_GE(rows.size(), 4u);
  ASSERT_LE(rows.size(), 6u);
  const auto cells = cells_of(rows);
  int32_t in_month = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // With week_start 6 the expected value is (5 + i % 7) % 7 + 1, giving 6, 7, 1, 2, ... across a
    // row, so column 0 is Saturday and column 1 Sunday in ISO numbering.
    EXPECT_EQ(cells[i].isoWeekday, (week_start - 1 + static_cast<int32_t>(i % 7)) % 7 + 1) << cells[i].date;
    if (i > 0) {
      // Every cell is the day after the one before, also across a row break.
      EXPECT_EQ(day_number_of(cells[i].date), day_number_of(cells[i - 1].date) + 1) << cells[i].date;
    }
    // In-month cells are numbered 1, 2, ... in order, and each one after the first follows another
    // in-month cell, so the month forms one unbroken run.
    if (cells[i].inMonth) {
      ++in_month;
      EXPECT_EQ(cells[i].day, in_month) << cells[i].date;
      if (i > 0 && in_month > 1) {
        EXPECT_TRUE(cells[i - 1].inMonth);
      }
    }
  }
  // The run must cover the whole month, e.g. 29 cells for February 2024.
  EXPECT_EQ(in_month, length);
  // No whole row lies outside the month.
  EXPECT_TRUE(rows.front().back().inMonth);
  EXPECT_TRUE(rows.back().front().inMonth);
}

// Inherits the pinned clock and time zone, so any path that reads today sees 2024-01-04.
class WeekStrip : public PinnedClockTest {};

TEST_F(WeekStrip, GregorianEnglishFromSaturday) {
  // Arguments are date, week start (6 is Saturday in ISO numbering), Gregorian, English, Latin
  // digits and today; 2024-01-03 is a Wednesday, so the Saturday-started week begins 2023-12-30.
  const auto days = build_week_days("2024-01-03", 6, true, true, false, "2024-01-04");
  EXPECT_EQ(dates_of(days), (std::vector<std::string>{"2023-12-30", "2023-12-31", "2024-01-01", "2024-01-02",
                                                      "2024-01-03", "2024-01-04", "2024-01-05"}));
  // Fields in order: date, day label, short and full weekday, month name, day, year, isToday, ISO
  // weekday.
  const WeekDayEntry first{"2023-12-30", "30", "Sat", "Saturday", "Dec", 30, 2023, false, 6};
  EXPECT_EQ(days[0], first);
  const WeekDayEntry today{"2024-01-04", "4", "Thu", "Thursday", "Jan", 4, 2024, true, 4};
  EXPECT_EQ(days[5], today);
  int today_count = 0;
  // Exactly one entry matches the given today, and a today in another week marks none.
  for (const auto& d : days) today_count += d.isToday ? 1 : 0;
  EXPECT_EQ(today_count, 1);
  for (const auto& d : build_week_days("2024-01-03", 6, true, true, false, "2024-02-01")) EXPECT_FALSE(d.isToday);
}

TEST_F(WeekStrip, JalaliPersianDigitsAndNames) {
  // Same week in Jalali with Persian names and digits, where 2023-12-30 is 9 Dey 1402.
  const auto days = build_week_days("2024-01-03", 6, false, false, false, "2024-01-04");
  const WeekDayEntry first{"2023-12-30", "۹", "ش", "شنبه", "دی", 9, 1402, false, 6};
  EXPECT_EQ(days[0], first);
  // Two-part weekday names keep the zero-width non-joiner U+200C between their parts.
  EXPECT_EQ(days[3].weekdayFull, "سه\u200Cشنبه");
  EXPECT_EQ(days[3].weekdayShort, "س");
  EXPECT_EQ(days[5].weekdayFull, "پنج\u200Cشنبه");
  EXPECT_EQ(days[5].dayLabel, "۱۴");
  // The numeral preference latin keeps Persian words with ASCII digits.
  EXPECT_EQ(build_week_days("2024-01-03", 6, false, false, true, "")[5].dayLabel, "14");
  // Across the Jalali new year.
  const auto nowruz = build_week_days("2024-03-20", 6, CalendarSystem::Jalali, Locale::En, NumeralSystem::Persian, "");
  // 2024-03-20 is a Wednesday, so the Saturday week starts 2024-03-16 in Esfand 1402, and entry 4
  // is 1 Farvardin 1403.
  EXPECT_EQ(nowruz[0].date, "2024-03-16");
  EXPECT_EQ(nowruz[0].monthName, "Esfand");
  EXPECT_EQ(nowruz[0].year, 1402);
  EXPECT_EQ(nowruz[4].monthName, "Farvardin");
  EXPECT_EQ(nowruz[4].day, 1);
  EXPECT_EQ(nowruz[4].year, 1403);
}

TEST_F(WeekStrip, WeekStartsAndOddInput) {
  // A Monday start (1) puts Sunday 2024-01-07 at the end of a week from 2024-01-01; a Sunday start
  // (7) makes it the first day.
  EXPECT_EQ(build_week_days("2024-01-07", 1, true, true, false, "")[0].date, "2024-01-01");
  EXPECT_EQ(build_week_days("2024-01-07", 7, true, true, false, "")[0].date, "2024-01-07");
  // Week starts outside 1..7, up to the int64 maximum, give the same strip as 6, Saturday.
  for (int64_t odd : {int64_t{0}, int64_t{8}, int64_t{-3}, std::numeric_limits<int64_t>::max()}) {
    EXPECT_EQ(build_week_days("2024-01-03", odd, true, true, false, "")[0].date, "2023-12-30") << odd;
  }
  // An unreadable date shows the week of today.
  const auto fallback = build_week_days("not a date", 6, true, true, false, testing::kPinnedToday);
  // The pinned today is a Thursday, so its Saturday week begins 2023-12-30 with today at index 5.
  EXPECT_EQ(fallback[0].date, "2023-12-30");
  EXPECT_TRUE(fallback[5].isToday);
  // At the edge of the readable years the strip still holds seven consecutive days.
  const auto edge = build_week_days("1000-01-01", 6, true, true, false, "");
  ASSERT_EQ(edge.size(), 7u);
  EXPECT_EQ(edge[0].date, "0999-12-28");
  EXPECT_EQ(edge[0].isoWeekday, 6);
  EXPECT_EQ(edge[4].date, "1000-01-01");
  // With a Monday start the week of 9999-12-31 runs to 10000-01-02, a five-digit year.
  EXPECT_EQ(build_week_days("9999-12-31", 1, false, false, false, "")[6].date, "10000-01-02");
}

class MonthGrid : public PinnedClockTest {};

TEST_F(MonthGrid, GregorianRowCounts) {
  struct Case {
    const char* date;
    int64_t week_start;
    std::size_t rows;
    const char* first_cell;
    int32_t length;
  };
  // Rows follow from lead-in plus length: February 2024 starts on a Thursday, five days after
  // Saturday, so 5 + 29 = 34 cells fill five rows, and September 2024 starts on a Sunday, so a
  // Monday start gives 6 + 30 = 36 cells and six rows.
  const Case cases[] = {
      {"2024-02-10", 6, 5, "2024-01-27", 29},  // lead 5
      {"2024-09-15", 1, 6, "2024-08-26", 30},  // starts on a Sunday
      {"2021-02-01", 1, 4, "2021-02-01", 28},  // exactly four weeks
      {"2024-12-31", 6, 5, "2024-11-30", 31},
      {"2024-02-30", 1, 5, "2024-01-29", 29},  // a non-existent day still names February
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    // Arguments are date, Gregorian, week start, English, Latin digits and today.
    const auto rows = build_month_grid(c.date, true, c.week_start, true, false, "");
    EXPECT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows[0][0].date, c.first_cell);
    expect_well_formed(rows, static_cast<int32_t>(c.week_start), c.length);
  }
  // From Saturday, February 2024 has January lead-in at indices 0..4, February 1 at index 5, and
  // 2024-03-01 as the single trailing cell at index 34.
  const auto feb = cells_of(build_month_grid("2024-02-10", true, 6, true, false, ""));
  EXPECT_FALSE(feb[0].inMonth);
  EXPECT_EQ(feb[0].day, 27);
  EXPECT_EQ(feb[5].date, "2024-02-01");
  EXPECT_TRUE(feb[5].inMonth);
  EXPECT_EQ(feb[34].date, "2024-03-01");
  EXPECT_FALSE(feb[34].inMonth);
  // February 2021 starts on a Monday and has 28 days, so its four Monday rows hold no outside
  // cell.
  for (const auto& cell : cells_of(build_month_grid("2021-02-01", true, 1, true, false, ""))) EXPECT_TRUE(cell.inMonth);
}

TEST_F(MonthGrid, JalaliMonths) {
  // Farvardin 1403 runs from 2024-03-20 to 2024-04-19.
  for (const char* date : {"2024-03-20", "2024-04-05", "2024-04-19"}) {
    SCOPED_TRACE(date);
    // Any date inside Farvardin 1403 gives the same month: four lead-in days from Saturday
    // 2024-03-16, then 31 in-month days.
    const auto rows = build_month_grid(date, false, 6, false, false, "");
    expect_well_formed(rows, 6, 31);
    std::vector<MonthCell> in_month;
    for (const auto& cell : cells_of(rows)) {
      if (cell.inMonth) in_month.push_back(cell);
    }
    EXPECT_EQ(in_month.front().date, "2024-03-20");
    EXPECT_EQ(in_month.front().dayLabel, "۱");
    EXPECT_EQ(in_month.back().date, "2024-04-19");
    EXPECT_EQ(in_month.back().day, 31);
    EXPECT_EQ(in_month.back().dayLabel, "۳۱");
    const MonthCell lead_in = rows[0][0];
    EXPECT_EQ(lead_in.date, "2024-03-16");  // 26 Esfand 1402
    EXPECT_EQ(lead_in.day, 26);
    EXPECT_FALSE(lead_in.inMonth);
  }
  // Esfand: 30 days in the leap year 1403, 29 in 1402.
  expect_well_formed(build_month_grid("2025-03-20", false, 6, true, true, ""), 6, 30);
  // The enum overload with a Monday start must give the same 29-day Esfand 1402.
  expect_well_formed(build_month_grid("2024-03-19", CalendarSystem::Jalali, 1, Locale::En, NumeralSystem::Latin, ""),
                     1, 29);
  // Mehr 1403 (30 days) from a Saturday start.
  expect_well_formed(build_month_grid("2024-10-01", false, 6, true, true, ""), 6, 30);
}

TEST_F(MonthGrid, TodayDigitsAndOddInput) {
  // Only the cell whose date equals the given today is marked, and its label follows the digit
  // choice.
  const auto cells = cells_of(build_month_grid("2024-02-10", true, 6, false, false, "2024-02-14"));
  int today_count = 0;
  for (const auto& cell : cells) {
    if (cell.isToday) {
      ++today_count;
      EXPECT_EQ(cell.date, "2024-02-14");
      EXPECT_EQ(cell.dayLabel, "۱۴");
    }
  }
  EXPECT_EQ(today_count, 1);
  // Index 18 is 2024-02-14: five lead-in cells put February 1 at index 5, so day 14 lands at 5 +
  // 13.
  EXPECT_EQ(cells_of(build_month_grid("2024-02-10", true, 6, false, true, ""))[18].dayLabel, "14");
  // An odd week start counts as Saturday; an unreadable date shows today's month.
  EXPECT_EQ(build_month_grid("2024-02-10", true, 0, true, false, ""), build_month_grid("2024-02-10", true, 6, true, false, ""));
  EXPECT_EQ(build_month_grid("2024-02-10", true, 200, true, false, ""), build_month_grid("2024-02-10", true, 6, true, false, ""));
  // Compared with the grid of the pinned today, so the fallback is checked against whatever month
  // the clock fixture gives.
  EXPECT_EQ(build_month_grid("??", false, 6, true, false, ""), build_month_grid(testing::kPinnedToday, false, 6, true, false, ""));
  // At the edges of the readable years the grid is still whole.
  expect_well_formed(build_month_grid("1000-01-01", true, 6, true, false, ""), 6, 31);
  expect_well_formed(build_month_grid("9999-12-31", true, 1, true, false, ""), 1, 31);
  expect_well_formed(build_month_grid("9999-12-31", false, 1, true, false, ""), 1, 30);
}

}  // namespace
}  // namespace velto
