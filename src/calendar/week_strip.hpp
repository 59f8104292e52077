#pragma once
// The seven-day strip of the week view (also the wrap-up week and the busy-day rows).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/enums.hpp"

namespace velto {

// One day of the week strip.
struct WeekDayEntry {
  std::string date;           // the day as date text (Gregorian, ASCII digits)
  std::string dayLabel;       // day of the month in the shown calendar, digit rule applied
  std::string weekdayShort;   // English three letters, Persian one letter
  std::string weekdayFull;    // full weekday name in the interface language
  std::string monthName;      // month of the day in the shown calendar
  int32_t day = 0;            // day of the month in the shown calendar
  int32_t year = 0;           // year in the shown calendar
  bool isToday = false;       // `date` equals the today text, byte for byte
  uint8_t isoWeekday = 1;     // 1 = Monday .. 7 = Sunday
  friend bool operator==(const WeekDayEntry&, const WeekDayEntry&) = default;
};

// The seven days of the week that holds the date, from the week start on. A week start
// outside 1..7 counts as 6 (Saturday); an unreadable date stands for today.
std::vector<WeekDayEntry> build_week_days(std::string_view date, int64_t week_start_day, bool gregorian,
                                          bool english, bool latin_digits, std::string_view today);

inline std::vector<WeekDayEntry> build_week_days(std::string_view date, int64_t week_start_day,
                                                 CalendarSystem calendar, Locale locale, NumeralSystem numerals,
                                                 std::string_view today) {
  return build_week_days(date, week_start_day, calendar == CalendarSystem::Gregorian, locale == Locale::En,
                         numerals == NumeralSystem::Latin, today);
}

}  // namespace velto
