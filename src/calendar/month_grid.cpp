/*
 * Builds week rows of seven cells covering the month that holds the date, in the Gregorian or
 * Jalali calendar. Days from the neighbouring months fill the first and last rows so that each row
 * starts on the chosen week start day.
 */
#include "calendar/month_grid.hpp"

#include "calendar/dates.hpp"
#include "calendar/digits.hpp"

namespace velto {

std::vector<MonthRow> build_month_grid(std::string_view date, bool gregorian, int64_t week_start_day, bool english,
                                       bool latin_digits, std::string_view today) {
  const CivilDate anchor = parse_ymd_or_today(date);
  CivilDate first;
  int64_t length = 0;
  if (gregorian) {
    first = CivilDate{anchor.year, anchor.month, 1};
    length = days_in_gregorian_month(anchor.year, anchor.month);
  } else {
    const JalaliDate j = gregorian_to_jalali(anchor);
    first = jalali_to_gregorian(j.year, j.month, 1);
    length = days_in_jalali_month(j.year, j.month);
  }
  // Days before the first day in its row: weekday numbers 3 for the first and 1 for the week start
  // give a lead of 2; the double modulo keeps it in 0..6.
  const int64_t lead = ((weekday_iso(first) - normalize_week_start(week_start_day)) % 7 + 7) % 7;
  // Rounds up to whole weeks: a lead of 2 and a 31-day month give 33 days, so 35 cells and 5 rows.
  const int64_t cells = (lead + length + 6) / 7 * 7;
  const int64_t start = day_number(first) - lead;

  std::vector<MonthRow> rows(static_cast<std::size_t>(cells / 7));
  for (int64_t j = 0; j < cells; ++j) {
    const CivilDate civil = gregorian_from_day_number(start + j);
    MonthCell& cell = rows[static_cast<std::size_t>(j / 7)][static_cast<std::size_t>(j % 7)];
    cell.date = format_ymd(civil);
    cell.day = gregorian ? civil.day : gregorian_to_jalali(civil).day;
    cell.dayLabel = localized_number(cell.day, english, latin_digits);
    // Only cells from the lead to the month's last day belong to the month; the padding cells are
    // marked outside it.
    cell.inMonth = j >= lead && j < lead + length;
    cell.isToday = cell.date == today;
    cell.isoWeekday = static_cast<uint8_t>(weekday_iso(civil));
  }
  return rows;
}

}  // namespace velto
