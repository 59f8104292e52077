/*
 * Checks the text formatters for times of day, durations, week ranges, month titles and day
 * labels, and the name tables behind them. Most cases are tables of input and expected string, run
 * through the flag form of each formatter with a Lang pair. Each test then makes one call through
 * the Locale, NumeralSystem and CalendarSystem overload. Month titles and day labels inherit the
 * pinned clock, so an unreadable date falls back to 2024-01-04, 14 Dey 1402.
 */
#include "calendar/labels.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "calendar/dates/pinned_clock.hpp"
#include "calendar/texts.hpp"

namespace velto {
namespace {

using testing::PinnedClockTest;

// Flag sets: interface language and numeral preference.
struct Lang {
  bool english;
  // Matters only for Persian: English output keeps ASCII digits even with the Persian numeral
  // system.
  bool latin;
};
constexpr Lang kEn{true, false};
constexpr Lang kFa{false, false};
constexpr Lang kFaLatin{false, true};

TEST(TimeOfDay, TwentyFourAndTwelveHourInBothLanguages) {
  struct Case {
    std::optional<int64_t> minute;
    bool use24;
    Lang lang;
    std::optional<std::string> expected;
  };
  // Minutes since midnight; an absent or negative value gives no text, and larger values wrap
  // modulo 1440, so 1440 is 00:00 and 2000 is 560 minutes, 09:20. In twelve-hour form 0 shows as
  // 12 AM and 720 as 12 PM.
  const Case cases[] = {
      {std::nullopt, true, kEn, std::nullopt},
      {-1, false, kEn, std::nullopt},
      {545, true, kEn, "09:05"},
      {545, true, kFa, "۰۹:۰۵"},
      {545, true, kFaLatin, "09:05"},
      {545, false, kEn, "9:05 AM"},
      {545, false, kFa, "۹:۰۵ ق.ظ"},
      {545, false, kFaLatin, "9:05 ق.ظ"},
      {0, false, kEn, "12:00 AM"},
      {0, true, kEn, "00:00"},
      {720, false, kEn, "12:00 PM"},
      {719, false, kEn, "11:59 AM"},
      {780, false, kEn, "1:00 PM"},
      {1439, false, kFa, "۱۱:۵۹ ب.ظ"},
      {1439, true, kEn, "23:59"},
      {1440, true, kEn, "00:00"},  // the end of the day wraps to midnight
      {1440, false, kEn, "12:00 AM"},
      {2000, true, kEn, "09:20"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_time_of_day(c.minute, c.use24, c.lang.english, c.lang.latin), c.expected)
        << c.minute.value_or(-999) << " use24=" << c.use24 << " en=" << c.lang.english;
  }
  EXPECT_EQ(format_time_of_day(780, false, Locale::Fa, NumeralSystem::Latin), "1:00 ب.ظ");
  // Even the int64 maximum wraps into a five-character HH:MM.
  EXPECT_EQ(format_time_of_day(std::numeric_limits<int64_t>::max(), true, kEn.english, kEn.latin)->size(), 5u);
}

TEST(Durations, ShortRoundsToTenthsHalfUp) {
  struct Case {
    int64_t minutes;
    Lang lang;
    const char* expected;
  };
  // Negative counts as zero, and under an hour shows whole minutes. From an hour up, minutes / 60
  // is rounded to tenths half up and a trailing .0 dropped: 63 gives 1.05, so 1.1h; 62 gives
  // 1.033, so 1h; 117 gives 1.95, so 2h.
  const Case cases[] = {
      {-5, kEn, "0m"},       {0, kEn, "0m"},         {1, kEn, "1m"},         {45, kEn, "45m"},
      {59, kEn, "59m"},      {60, kEn, "1h"},        {61, kEn, "1h"},        {62, kEn, "1h"},
      {63, kEn, "1.1h"},     {90, kEn, "1.5h"},      {100, kEn, "1.7h"},     {116, kEn, "1.9h"},
      {117, kEn, "2h"},      {119, kEn, "2h"},       {120, kEn, "2h"},       {1440, kEn, "24h"},
      {90, kFa, "۱.۵ س"},    {45, kFa, "۴۵ د"},      {-5, kFa, "۰ د"},       {120, kFa, "۲ س"},
      {90, kFaLatin, "1.5 س"}, {45, kFaLatin, "45 د"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_duration_short(c.minutes, c.lang.english, c.lang.latin), c.expected) << c.minutes;
  }
  EXPECT_EQ(format_duration_short(90, Locale::En, NumeralSystem::Persian), "1.5h");
  // The int64 minimum still counts as negative.
  EXPECT_EQ(format_duration_short(std::numeric_limits<int64_t>::min(), true, false), "0m");
  // 9223372036854775807 / 60 is 153722867280912930 with remainder 7, and 7 / 60 = 0.117 rounds to
  // .1.
  EXPECT_EQ(format_duration_short(std::numeric_limits<int64_t>::max(), true, false), "153722867280912930.1h");
}

TEST(Durations, LongSpellsHoursAndMinutes) {
  struct Case {
    int64_t minutes;
    Lang lang;
    const char* expected;
  };
  // Whole hours and leftover minutes, each part left out when zero; zero or negative gives 0h, and
  // Persian joins the two parts with و.
  const Case cases[] = {
      {0, kEn, "0h"},
      {-30, kEn, "0h"},
      {0, kFa, "۰ ساعت"},
      {0, kFaLatin, "0 ساعت"},
      {1, kEn, "1m"},
      {45, kEn, "45m"},
      {45, kFa, "۴۵ دقیقه"},
      {60, kEn, "1h"},
      {61, kEn, "1h 1m"},
      {90, kEn, "1h 30m"},
      {90, kFa, "۱ ساعت و ۳۰ دقیقه"},
      {90, kFaLatin, "1 ساعت و 30 دقیقه"},
      {120, kEn, "2h"},
      {120, kFa, "۲ ساعت"},
      {1439, kEn, "23h 59m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_duration_long(c.minutes, c.lang.english, c.lang.latin), c.expected) << c.minutes;
  }
  EXPECT_EQ(format_duration_long(90, Locale::Fa, NumeralSystem::Persian), "۱ ساعت و ۳۰ دقیقه");
}

TEST(WeekRange, AllTemplates) {
  struct Case {
    const char* start;
    const char* end;
    bool gregorian;
    Lang lang;
    const char* expected;
  };
  // English Gregorian shows the end month again unless start and end share month and year, and
  // prints only the end year once. English Jalali puts the day before the month and joins days of
  // one month with an unspaced en dash. Persian writes تا between the ends and names a shared
  // month once.
  const Case cases[] = {
      {"2024-01-01", "2024-01-07", true, kEn, "Jan 1 – 7, 2024"},
      {"2024-01-29", "2024-02-04", true, kEn, "Jan 29 – Feb 4, 2024"},
      {"2024-12-30", "2025-01-05", true, kEn, "Dec 30 – Jan 5, 2025"},
      {"2023-01-01", "2024-01-07", true, kEn, "Jan 1 – Jan 7, 2024"},  // same month, not the same year
      {"2024-03-16", "2024-03-22", false, kEn, "26 Esfand – 3 Farvardin 1403"},
      {"2024-03-23", "2024-03-29", false, kEn, "4–10 Farvardin 1403"},
      {"2024-03-23", "2024-03-29", false, kFa, "۴ تا ۱۰ فروردین ۱۴۰۳"},
      {"2024-03-16", "2024-03-22", false, kFa, "۲۶ اسفند تا ۳ فروردین ۱۴۰۳"},
      {"2024-01-29", "2024-02-04", true, kFa, "۲۹ ژانویه تا ۴ فوریه ۲۰۲۴"},
      {"2024-01-01", "2024-01-07", true, kFaLatin, "1 تا 7 ژانویه 2024"},
      {"2024-03-16", "2024-03-22", false, kFaLatin, "26 اسفند تا 3 فروردین 1403"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_week_range(c.start, c.end, c.gregorian, c.lang.english, c.lang.latin), c.expected)
        << c.start << ".." << c.end;
  }
  EXPECT_EQ(format_week_range("2024-03-23", "2024-03-29", CalendarSystem::Jalali, Locale::En, NumeralSystem::Latin),
            "4–10 Farvardin 1403");
}

// Inherits the pinned clock so unreadable dates fall back to Thursday 2024-01-04.
class DateLabels : public PinnedClockTest {};

TEST_F(DateLabels, MonthTitles) {
  struct Case {
    const char* date;
    bool gregorian;
    Lang lang;
    const char* expected;
  };
  // Titles follow the chosen calendar: 2024-03-19 is still Esfand 1402 while 2024-03-20 starts
  // Farvardin 1403, and nonsense gives the pinned month, January 2024 or Dey 1402.
  const Case cases[] = {
      {"2024-01-15", true, kEn, "January 2024"},   {"2024-09-01", true, kEn, "September 2024"},
      {"2024-01-15", true, kFa, "ژانویه ۲۰۲۴"},    {"2024-03-20", false, kEn, "Farvardin 1403"},
      {"2024-04-19", false, kFa, "فروردین ۱۴۰۳"},  {"2024-03-19", false, kEn, "Esfand 1402"},
      {"2024-04-19", false, kFaLatin, "فروردین 1403"}, {"2025-03-20", false, kEn, "Esfand 1403"},
      {"nonsense", true, kEn, "January 2024"},      {"nonsense", false, kFa, "دی ۱۴۰۲"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_month_title(c.date, c.gregorian, c.lang.english, c.lang.latin), c.expected) << c.date;
  }
}

TEST_F(DateLabels, DayLabels) {
  struct Case {
    const char* date;
    bool gregorian;
    Lang lang;
    bool with_year;
    bool with_weekday;
    const char* expected;
  };
  // The weekday comes first only when asked, as Fri, in English and followed by the Persian comma
  // in Persian; the year is appended only with with_year. 2024-02-30 keeps its written day, and
  // garbage prints the pinned Thursday 2024-01-04.
  const Case cases[] = {
      {"2024-01-05", true, kEn, true, true, "Fri, Jan 5, 2024"},
      {"2024-01-05", true, kEn, false, false, "Jan 5"},
      {"2024-01-05", true, kEn, true, false, "Jan 5, 2024"},
      {"2024-01-05", true, kFa, true, true, "جمعه، ۵ ژانویه ۲۰۲۴"},
      {"2024-01-05", true, kFaLatin, true, false, "5 ژانویه 2024"},
      {"2024-01-05", false, kEn, true, true, "Fri, 15 Dey 1402"},
      {"2024-01-05", false, kFa, true, true, "جمعه، ۱۵ دی ۱۴۰۲"},
      {"2024-01-05", false, kEn, false, false, "15 Dey"},
      {"2024-01-02", true, kFa, false, true, "سه\u200Cشنبه، ۲ ژانویه"},
      {"2024-02-30", true, kEn, false, true, "Sat, Feb 30"},  // a non-existent day counts as Saturday
      {"garbage", true, kEn, true, true, "Thu, Jan 4, 2024"},
      {"garbage", false, kFa, true, true, "پنج\u200Cشنبه، ۱۴ دی ۱۴۰۲"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_day_label(c.date, c.gregorian, c.lang.english, c.lang.latin, c.with_year, c.with_weekday),
              c.expected)
        << c.date;
  }
  EXPECT_EQ(format_day_label("2024-03-20", CalendarSystem::Jalali, Locale::Fa, NumeralSystem::Persian, false, false),
            "۱ فروردین");
}

TEST(CalendarTexts, PersianSpellingAndClamping) {
  using namespace calendar_text;
  // Persian texts use Persian yeh and keheh, never the Arabic letters.
  for (const auto* table : {&kGregorianMonthsFa, &kJalaliMonthsFa}) {
    for (std::string_view name : *table) {
      EXPECT_EQ(name.find("\xD9\x8A"), std::string_view::npos) << name;  // U+064A
      EXPECT_EQ(name.find("\xD9\x83"), std::string_view::npos) << name;  // U+0643
    }
  }
  // Indexes 2 and 4 give the Tuesday and Thursday names, both with the non-joiner.
  EXPECT_EQ(weekday_full(2, false), "سه\u200Cشنبه");
  EXPECT_EQ(weekday_full(4, false), "پنج\u200Cشنبه");
  // Out-of-range month indexes clamp to the ends: 0 and -100 give the first month and 13 the last;
  // the fourth argument picks January over Jan. Weekday 99 gives Sun.
  EXPECT_EQ(month_name(0, true, true), "Jan");
  EXPECT_EQ(month_name(13, false, false), "اسفند");
  EXPECT_EQ(month_name(-100, true, true, true), "January");
  EXPECT_EQ(weekday_short(99, true), "Sun");
}

}  // namespace
}  // namespace velto
