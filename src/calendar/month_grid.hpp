#pragma once
// The month grid of the month view: whole weeks covering one month of the shown calendar.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/enums.hpp"

namespace velto {

// One cell of the month grid.
struct MonthCell {
  std::string date;       // the cell's day as date text
  std::string dayLabel;   // `day` in decimal, digit rule applied
  int32_t day = 0;        // day of the month in the shown calendar
  bool inMonth = false;   // false for the lead-in days of the previous month and the trailing days of the next
  bool isToday = false;   // `date` equals the today text
  uint8_t isoWeekday = 1; // 1 = Monday .. 7 = Sunday
  friend bool operator==(const MonthCell&, const MonthCell&) = default;
};

using MonthRow = std::array<MonthCell, 7>;

// The month (Gregorian or Jalali) that holds the date, as 4, 5 or 6 rows of seven cells,
// starting on the week start on or before the month's first day. A week start outside 1..7
// counts as 6 (Saturday); an unreadable date stands for today.
std::vector<MonthRow> build_month_grid(std::string_view date, bool gregorian, int64_t week_start_day, bool english,
                                       bool latin_digits, std::string_view today);

inline std::vector<MonthRow> build_month_grid(std::string_view date, CalendarSystem calendar, int64_t week_start_day,
                                              Locale locale, NumeralSystem numerals, std::string_view today) {
  return build_month_grid(date, calendar == CalendarSystem::Gregorian, week_start_day, locale == Locale::En,
                          numerals == NumeralSystem::Latin, today);
}

}  // namespace velto
