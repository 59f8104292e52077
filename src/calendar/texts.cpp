/*
 * Looks up month and weekday names in the header's constant tables, clamping out-of-range numbers
 * first so the index always falls inside the table.
 */
#include "calendar/texts.hpp"

#include <algorithm>

namespace velto::calendar_text {

std::string_view month_name(int64_t month, bool gregorian, bool english, bool full_english) {
  // Example: month 0 clamps to 1 and gives index 0, and month 13 gives index 11.
  const auto i = static_cast<std::size_t>(std::clamp<int64_t>(month, 1, 12) - 1);
  if (gregorian) {
    // The Persian Gregorian names have one table only, so full_english matters only for English.
    if (!english) return kGregorianMonthsFa[i];
    return full_english ? kGregorianMonthsFullEn[i] : kGregorianMonthsShortEn[i];
  }
  return english ? kJalaliMonthsEn[i] : kJalaliMonthsFa[i];
}

std::string_view weekday_short(int64_t iso_weekday, bool english) {
  const auto i = static_cast<std::size_t>(std::clamp<int64_t>(iso_weekday, 1, 7) - 1);
  return english ? kWeekdaysShortEn[i] : kWeekdaysShortFa[i];
}

std::string_view weekday_full(int64_t iso_weekday, bool english) {
  const auto i = static_cast<std::size_t>(std::clamp<int64_t>(iso_weekday, 1, 7) - 1);
  return english ? kWeekdaysFullEn[i] : kWeekdaysFullFa[i];
}

}  // namespace velto::calendar_text
