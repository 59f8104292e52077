/*
 * Builds the seven WeekDayEntry values of the week that contains a date. It finds the week's first
 * day by day-number arithmetic on the Gregorian date. For each day it converts to Jalali when that
 * calendar is shown, then fills the labels from calendar_text and localized_number.
 */
#include "calendar/week_strip.hpp"

#include "calendar/dates.hpp"
#include "calendar/digits.hpp"
#include "calendar/texts.hpp"

namespace velto {

std::vector<WeekDayEntry> build_week_days(std::string_view date, int64_t week_start_day, bool gregorian,
                                          bool english, bool latin_digits, std::string_view today) {
  const CivilDate anchor = parse_ymd_or_today(date);
  // The number of days from the week start to the anchor, kept in 0..6 by the double modulo even
  // when the difference is negative. Example: a Monday anchor (1) with a Saturday start (6) gives
  // (1-6)%7 = -5, then +7 = 2, then %7 = 2, so the week begins two days earlier.
  const int64_t offset = ((weekday_iso(anchor) - normalize_week_start(week_start_day)) % 7 + 7) % 7;
  const int64_t start = day_number(anchor) - offset;

  std::vector<WeekDayEntry> days;
  days.reserve(7);
  for (int64_t i = 0; i < 7; ++i) {
    const CivilDate civil = gregorian_from_day_number(start + i);
    int32_t day = civil.day;
    int32_t month = civil.month;
    int32_t year = civil.year;
    if (!gregorian) {
      const JalaliDate j = gregorian_to_jalali(civil);
      day = j.day;
      month = j.month;
      year = j.year;
    }
    const int32_t weekday = weekday_iso(civil);
    WeekDayEntry entry;
    // The date stays Gregorian whichever calendar is shown, and isToday compares it byte for byte,
    // so today must be in the same format to match.
    entry.date = format_ymd(civil);
    entry.dayLabel = localized_number(day, english, latin_digits);
    entry.weekdayShort = calendar_text::weekday_short(weekday, english);
    entry.weekdayFull = calendar_text::weekday_full(weekday, english);
    // full_english is left false, so English Gregorian month names come from the short table.
    entry.monthName = calendar_text::month_name(month, gregorian, english);
    entry.day = day;
    entry.year = year;
    entry.isToday = entry.date == today;
    entry.isoWeekday = static_cast<uint8_t>(weekday);
    days.push_back(std::move(entry));
  }
  return days;
}

}  // namespace velto
