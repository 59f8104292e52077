#include "calendar/dates.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "calendar/dates/pinned_clock.hpp"

namespace velto {
namespace {

using testing::PinnedClockTest;
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();

const CivilDate kToday{2024, 1, 4};

// ---- Reading date text ----

class ReadDates : public PinnedClockTest {};

TEST_F(ReadDates, LenientReadingAndTodayFallback) {
  struct Case {
    const char* text;
    CivilDate expected;
  };
  const Case cases[] = {
      {"2024-01-05", {2024, 1, 5}},
      {"2024-1-5", {2024, 1, 5}},
      {"2024-01-05-extra", {2024, 1, 5}},
      {"+2024-01-+5", {2024, 1, 5}},
      {"2024-02-30", {2024, 2, 30}},  // the day is not checked against its month
      {"1000-01-01", {1000, 1, 1}},
      {"9999-12-31", {9999, 12, 31}},
      // Everything below does not read and stands for today's local date.
      {"2024-13-01", kToday},
      {"2024-00-10", kToday},
      {"2024-01-32", kToday},
      {"2024-01-00", kToday},
      {"abc", kToday},
      {"2024-01", kToday},
      {"", kToday},
      {"--", kToday},
      {" 2024-01-05", kToday},
      {"2024-01-05 ", kToday},
      {"2024-01-05T10:00", kToday},
      {"2024--1-05", kToday},
      {"-2024-01-05", kToday},
      {"2024-+-05", kToday},
      {"0999-12-31", kToday},  // years outside 1000..9999 are unreadable
      {"10000-01-01", kToday},
      {"-5-01-01", kToday},
      {"2147483648-01-01", kToday},
      {"2024-99999999999999999999-01", kToday},
      {"\xDB\xB2\xDB\xB0\xDB\xB2\xDB\xB4-01-05", kToday},  // Persian digits are the caller's to map
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_ymd_or_today(c.text), c.expected) << '"' << c.text << '"';
    const bool readable = !(c.expected == kToday);
    EXPECT_EQ(read_ymd(c.text).has_value(), readable) << '"' << c.text << '"';
  }
}

TEST(StrictDates, AcceptsOnlyRealFourTwoTwoDates) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"2024-02-29", true},  {"2023-02-28", true},  {"1000-01-01", true},  {"9999-12-31", true},
      {"2000-02-29", true},  {"2023-02-29", false}, {"1900-02-29", false}, {"2024-02-30", false},
      {"2024-04-31", false}, {"2024-1-05", false},  {"2024-01-5", false},  {"0999-12-31", false},
      {"2024-00-10", false}, {"2024-13-10", false}, {"2024-01-00", false}, {"+024-01-05", false},
      {"2024/01/05", false}, {"2024-01-05 ", false}, {"", false},          {"2024-01-05-1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_ymd(c.text), c.valid) << c.text;
  EXPECT_EQ(parse_ymd("2024-03-20"), (CivilDate{2024, 3, 20}));
}

TEST(DateText, IsZeroPadded) {
  EXPECT_EQ(format_ymd({2024, 1, 5}), "2024-01-05");
  EXPECT_EQ(format_ymd({999, 12, 3}), "0999-12-03");
  EXPECT_EQ(format_ymd({12345, 10, 31}), "12345-10-31");
}

// ---- The clock ----

TEST_F(ReadDates, TodayAndNowReadTheLocalClock) {
  EXPECT_EQ(today_ymd(), "2024-01-04");  // UTC is still on 2024-01-03
  EXPECT_EQ(now_hhmm(), "00:15");
  {
    ScopedTimeZone utc("UTC");
    EXPECT_EQ(today_ymd(), "2024-01-03");
    EXPECT_EQ(now_hhmm(), "20:45");
  }
  clock_.advance_ms(13 * 60 * 60 * 1000 + 44 * 60 * 1000);
  EXPECT_EQ(now_hhmm(), "13:59");
}

TEST_F(ReadDates, TodayOutsideTheReadableYearsIsClamped) {
  clock_.set(253'436'774'400'000);  // in the year 10001
  EXPECT_EQ(today_ymd(), "9999-12-31");
  clock_.set(-46'388'678'400'000);  // in the year 500
  EXPECT_EQ(today_ymd(), "1000-01-01");
}

// ---- Day numbers and the two calendars ----

TEST(DayNumbers, KnownValues) {
  EXPECT_EQ(day_number_from_gregorian(2000, 1, 1), 2451545);
  EXPECT_EQ(gregorian_from_day_number(2451545), (CivilDate{2000, 1, 1}));
  EXPECT_EQ(day_number_from_gregorian(2024, 3, 20), day_number(jalali_to_gregorian(1403, 1, 1)));
  // A day past the month's end is carried forward.
  EXPECT_EQ(day_number_from_gregorian(2024, 2, 30), day_number_from_gregorian(2024, 3, 1));
}

TEST(JalaliCalendar, KnownConversions) {
  struct Case {
    CivilDate gregorian;
    JalaliDate jalali;
  };
  const Case cases[] = {
      {{2024, 3, 20}, {1403, 1, 1}},  {{2024, 3, 19}, {1402, 12, 29}}, {{2025, 3, 20}, {1403, 12, 30}},
      {{2025, 3, 21}, {1404, 1, 1}},  {{2024, 9, 21}, {1403, 6, 31}},  {{2024, 9, 22}, {1403, 7, 1}},
      {{2024, 1, 5}, {1402, 10, 15}}, {{1979, 2, 11}, {1357, 11, 22}}, {{1970, 1, 1}, {1348, 10, 11}},
      {{2021, 3, 20}, {1399, 12, 30}}, {{2021, 3, 21}, {1400, 1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gregorian_to_jalali(c.gregorian), c.jalali) << format_ymd(c.gregorian);
    EXPECT_EQ(jalali_to_gregorian(c.jalali), c.gregorian) << format_ymd(c.gregorian);
  }
  const JalaliYearInfo y1403 = jalali_year_info(1403);
  EXPECT_EQ(y1403.gregorian_year, 2024);
  EXPECT_EQ(y1403.march_day, 20);
  EXPECT_EQ(y1403.leap, 0);
  const JalaliYearInfo y1404 = jalali_year_info(1404);
  EXPECT_EQ(y1404.march_day, 21);
  EXPECT_EQ(y1404.leap, 1);
  for (int64_t leap : {1370, 1375, 1379, 1383, 1387, 1391, 1395, 1399, 1403, 1408, 1412}) {
    EXPECT_TRUE(is_jalali_leap_year(leap)) << leap;
  }
  for (int64_t common : {1396, 1400, 1402, 1404, 1405, 1406, 1407}) EXPECT_FALSE(is_jalali_leap_year(common)) << common;
}

// Walks every day of 1900..2100 against a plain day-by-day Gregorian counter and checks both
// calendars: Gregorian <-> day number, Gregorian -> Jalali -> Gregorian, weekdays, and that
// Jalali days run 1..length of their month with Esfand's length matching the leap indicator.
TEST(CalendarWalk, EveryDayFrom1900To2100) {
  CivilDate g{1900, 1, 1};
  int64_t n = day_number(g);
  int32_t weekday = 1;  // 1900-01-01 was a Monday
  JalaliDate previous = gregorian_to_jalali(g);
  ASSERT_EQ(previous, (JalaliDate{1278, 10, 11}));
  int64_t jalali_year_length = 0;
  int checked_years = 0;
  while (g.year <= 2100) {
    ASSERT_EQ(day_number(g), n) << format_ymd(g);
    ASSERT_EQ(gregorian_from_day_number(n), g);
    ASSERT_EQ(weekday_iso(g), weekday) << format_ymd(g);
    const JalaliDate j = jalali_from_day_number(n);
    ASSERT_EQ(gregorian_to_jalali(g), j);
    ASSERT_EQ(jalali_to_gregorian(j), g) << format_ymd(g);
    ASSERT_GE(j.month, 1);
    ASSERT_LE(j.month, 12);
    ASSERT_GE(j.day, 1);
    ASSERT_LE(j.day, days_in_jalali_month(j.year, j.month));
    if (n > day_number_from_gregorian(1900, 1, 1)) {
      if (j.day == 1) {
        // The previous day closed its month at the month's full length.
        ASSERT_EQ(previous.day, days_in_jalali_month(previous.year, previous.month)) << format_ymd(g);
        ASSERT_EQ(j.month, previous.month % 12 + 1);
        ASSERT_EQ(j.year, previous.year + (j.month == 1 ? 1 : 0));
      } else {
        ASSERT_EQ(j.day, previous.day + 1);
        ASSERT_EQ(j.month, previous.month);
      }
    }
    ++jalali_year_length;
    if (j.month == 12 && j.day == days_in_jalali_month(j.year, 12)) {
      if (j.year > 1278) {
        // A whole Jalali year: 366 days exactly when it is a leap year.
        ASSERT_EQ(jalali_year_length, is_jalali_leap_year(j.year) ? 366 : 365) << j.year;
        ASSERT_EQ(jalali_year_info(j.year + 1).gregorian_year, j.year + 622);
        ++checked_years;
      }
      jalali_year_length = 0;
    }
    previous = j;
    // Next day by plain counting.
    ++n;
    weekday = weekday % 7 + 1;
    if (++g.day > days_in_gregorian_month(g.year, g.month)) {
      g.day = 1;
      if (++g.month > 12) {
        g.month = 1;
        ++g.year;
      }
    }
  }
  EXPECT_EQ(checked_years, 200);
}

TEST(CalendarWalk, RoundTripOverEveryReadableDay) {
  const int64_t first = day_number_from_gregorian(1000, 1, 1);
  const int64_t last = day_number_from_gregorian(9999, 12, 31);
  for (int64_t n = first; n <= last; ++n) {
    const JalaliDate j = jalali_from_day_number(n);
    ASSERT_EQ(day_number(jalali_to_gregorian(j)), n);
    ASSERT_LE(j.day, days_in_jalali_month(j.year, j.month));
    ASSERT_EQ(day_number(gregorian_from_day_number(n)), n);
  }
}

TEST(Weekdays, NonExistentDatesCountAsSaturday) {
  EXPECT_EQ(weekday_iso({2024, 1, 3}), 3);
  EXPECT_EQ(weekday_iso({2024, 1, 7}), 7);
  EXPECT_EQ(weekday_iso({2024, 2, 30}), 6);
  EXPECT_EQ(weekday_iso({2023, 2, 29}), 6);
  EXPECT_EQ(weekday_iso({2024, 13, 1}), 6);
  EXPECT_EQ(weekday_iso({2024, 1, 0}), 6);
}

TEST(MonthLengths, GregorianAndJalali) {
  EXPECT_EQ(days_in_gregorian_month(2024, 2), 29);
  EXPECT_EQ(days_in_gregorian_month(1900, 2), 28);
  EXPECT_EQ(days_in_gregorian_month(2000, 2), 29);
  EXPECT_EQ(days_in_gregorian_month(2023, 4), 30);
  EXPECT_EQ(days_in_jalali_month(1403, 6), 31);
  EXPECT_EQ(days_in_jalali_month(1403, 7), 30);
  EXPECT_EQ(days_in_jalali_month(1403, 12), 30);
  EXPECT_EQ(days_in_jalali_month(1404, 12), 29);
}

// ---- Stepping ----

class Stepping : public PinnedClockTest {};

TEST_F(Stepping, AddDays) {
  struct Case {
    const char* date;
    int64_t days;
    const char* expected;
  };
  const Case cases[] = {
      {"2024-1-5", 0, "2024-01-05"},    {"2023-12-31", 1, "2024-01-01"},   {"2024-03-01", -1, "2024-02-29"},
      {"2024-02-30", 0, "2024-03-01"},  {"2024-01-01", 366, "2025-01-01"}, {"garbage", 1, "2024-01-05"},
      {"9999-12-31", 1, "9999-12-31"},  {"1000-01-01", -1, "1000-01-01"},  {"2024-01-01", kI64Max, "9999-12-31"},
      {"2024-01-01", kI64Min, "1000-01-01"}, {"2024-01-01", kI32Max, "9999-12-31"},
  };
  for (const auto& c : cases) EXPECT_EQ(add_days(c.date, c.days), c.expected) << c.date << " + " << c.days;
}

TEST_F(Stepping, WeekStart) {
  struct Case {
    const char* date;
    int64_t week_start;
    const char* expected;
  };
  const Case cases[] = {
      {"2024-01-03", 6, "2023-12-30"}, {"2024-01-03", 1, "2024-01-01"}, {"2024-01-07", 1, "2024-01-01"},
      {"2024-01-06", 6, "2024-01-06"}, {"2024-01-03", 7, "2023-12-31"}, {"2024-01-03", 3, "2024-01-03"},
      // A week start outside 1..7 counts as Saturday.
      {"2024-01-03", 0, "2023-12-30"}, {"2024-01-03", 8, "2023-12-30"}, {"2024-01-03", -1, "2023-12-30"},
      {"2024-01-03", 255, "2023-12-30"}, {"2024-01-03", kI64Min, "2023-12-30"},
      // A non-existent date counts as a Saturday but is carried forward by the day arithmetic.
      {"2024-02-30", 6, "2024-03-01"},
      {"bad", 1, "2024-01-01"},
      {"1000-01-01", 6, "1000-01-01"},  // would be 0999-12-28: clamped into readable dates
  };
  for (const auto& c : cases) EXPECT_EQ(week_start_date(c.date, c.week_start), c.expected) << c.date << " / " << c.week_start;
}

TEST_F(Stepping, AddMonthsGregorian) {
  struct Case {
    const char* date;
    int64_t months;
    const char* expected;
  };
  const Case cases[] = {
      {"2024-01-31", 1, "2024-02-29"},   {"2023-01-31", 1, "2023-02-28"},   {"2024-03-31", -1, "2024-02-29"},
      {"2024-12-15", 1, "2025-01-15"},   {"2024-01-15", -1, "2023-12-15"},  {"2024-01-15", -13, "2022-12-15"},
      {"2024-01-15", 24, "2026-01-15"},  {"2024-02-30", 0, "2024-02-29"},   {"bad", 1, "2024-02-04"},
      {"9999-12-15", 1, "9999-12-15"},   {"1000-01-15", -1, "1000-01-15"},  {"2024-01-31", kI64Max, "9999-12-31"},
      {"2024-01-31", kI64Min, "1000-01-31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add_months(c.date, c.months, true), c.expected) << c.date << " + " << c.months;
    EXPECT_EQ(add_months(c.date, c.months, CalendarSystem::Gregorian), c.expected);
  }
}

TEST_F(Stepping, AddMonthsJalali) {
  struct Case {
    const char* date;
    int64_t months;
    const char* expected;
  };
  const Case cases[] = {
      {"2025-03-20", 12, "2026-03-20"},   // 1403-12-30 -> 1404-12-29 (1404 is not a leap year)
      {"2024-09-21", 1, "2024-10-21"},    // 1403-06-31 -> 1403-07-30
      {"2024-03-20", -1, "2024-02-20"},   // 1403-01-01 -> 1402-12-01
      {"2024-04-19", -1, "2024-03-19"},   // 1403-01-31 -> 1402-12-29
      {"2024-03-20", -12, "2023-03-21"},  // 1403-01-01 -> 1402-01-01
      {"2024-03-20", 0, "2024-03-20"},
      {"9999-12-31", 1, "9999-12-31"},
      {"1000-01-01", -1, "1000-01-01"},
      {"2024-01-01", kI64Max, "9999-12-31"},
      {"2024-01-01", kI64Min, "1000-01-01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add_months(c.date, c.months, false), c.expected) << c.date << " + " << c.months;
    EXPECT_EQ(add_months(c.date, c.months, CalendarSystem::Jalali), c.expected);
  }
}

TEST(HostileArguments, ConversionsStayInTheirDomain) {
  EXPECT_EQ(gregorian_from_day_number(kI64Min), (CivilDate{1, 1, 1}));
  EXPECT_EQ(gregorian_from_day_number(kI64Max), (CivilDate{99999, 12, 31}));
  const CivilDate extremes[] = {{static_cast<int32_t>(kI32Min), 1, 1},
                                {static_cast<int32_t>(kI32Max), 12, 31},
                                {2024, static_cast<int32_t>(kI32Min), static_cast<int32_t>(kI32Max)}};
  for (const auto& d : extremes) {
    const int64_t n = day_number(d);
    const CivilDate back = gregorian_from_day_number(n);
    EXPECT_GE(back.year, 1);
    EXPECT_LE(back.year, 99999);
    const JalaliDate j = gregorian_to_jalali(d);
    EXPECT_GE(j.month, 1);
    EXPECT_LE(j.month, 12);
    EXPECT_GE(j.day, 1);
    EXPECT_LE(j.day, 31);
    EXPECT_GE(weekday_iso(d), 1);
    EXPECT_LE(weekday_iso(d), 7);
  }
  for (int64_t v : {kI64Min, kI64Max, kI32Min, kI32Max, int64_t{0}}) {
    const CivilDate g = jalali_to_gregorian(v, v, v);
    EXPECT_GE(g.year, 1);
    EXPECT_LE(g.year, 99999);
    const JalaliDate j = jalali_from_day_number(v);
    EXPECT_GE(j.month, 1);
    EXPECT_LE(j.month, 12);
    EXPECT_GE(days_in_jalali_month(v, v), 29);
    EXPECT_GE(days_in_gregorian_month(v, v), 28);
  }
}

}  // namespace
}  // namespace velto
