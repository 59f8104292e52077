#pragma once
// Date, time and duration labels in English or Persian, in the Gregorian or Jalali calendar,
// with ASCII or Persian digits.
//
// Flags: `gregorian` (else Jalali), `english` (interface language, else Persian) and
// `latin_digits` (numeral preference latin). Every number follows the digit rule: ASCII
// digits when english or latin_digits, Persian digits otherwise. Dates are read with
// `parse_ymd_or_today`, so an unreadable date shows as today. Nothing here fails.
//
// Each function also has a form taking the preference enumerations.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/enums.hpp"

namespace velto {

// A minute of the day as a clock time: "09:05" / "۰۹:۰۵" (24-hour) or "9:05 AM" / "۹:۰۵ ق.ظ"
// (12-hour). The hour wraps (1440 is midnight). None when the minute is absent or negative.
std::optional<std::string> format_time_of_day(std::optional<int64_t> minute_of_day, bool use_24_hour, bool english,
                                              bool latin_digits);

// A compact duration: "45m", "1h", "1.5h" / "۴۵ د", "۱.۵ س" (tenths of an hour, halves up).
// A negative duration counts as 0.
std::string format_duration_short(int64_t minutes, bool english, bool latin_digits);

// A spelled-out duration: "1h 30m", "2h", "45m", "0h" / "۱ ساعت و ۳۰ دقیقه", "۲ ساعت",
// "۴۵ دقیقه", "۰ ساعت". A negative duration counts as 0.
std::string format_duration_long(int64_t minutes, bool english, bool latin_digits);

// The caption of a week from its first to its last date: "Jan 1 – 7, 2024",
// "Jan 29 – Feb 4, 2024", "4–10 Farvardin 1403", "۴ تا ۱۰ فروردین ۱۴۰۳".
std::string format_week_range(std::string_view start_date, std::string_view end_date, bool gregorian,
                              bool english, bool latin_digits);

// Month name and year: "January 2024", "فروردین ۱۴۰۳".
std::string format_month_title(std::string_view date, bool gregorian, bool english, bool latin_digits);

// A day caption: "Fri, Jan 5, 2024", "Jan 5", "جمعه، ۵ ژانویه ۲۰۲۴", "Fri, 15 Dey 1402".
std::string format_day_label(std::string_view date, bool gregorian, bool english, bool latin_digits,
                             bool with_year, bool with_weekday);

// ---- The same, from the preferences ----

inline std::optional<std::string> format_time_of_day(std::optional<int64_t> minute_of_day, bool use_24_hour,
                                                     Locale locale, NumeralSystem numerals) {
  return format_time_of_day(minute_of_day, use_24_hour, locale == Locale::En, numerals == NumeralSystem::Latin);
}
inline std::string format_duration_short(int64_t minutes, Locale locale, NumeralSystem numerals) {
  return format_duration_short(minutes, locale == Locale::En, numerals == NumeralSystem::Latin);
}
inline std::string format_duration_long(int64_t minutes, Locale locale, NumeralSystem numerals) {
  return format_duration_long(minutes, locale == Locale::En, numerals == NumeralSystem::Latin);
}
inline std::string format_week_range(std::string_view start_date, std::string_view end_date,
                                     CalendarSystem calendar, Locale locale, NumeralSystem numerals) {
  return format_week_range(start_date, end_date, calendar == CalendarSystem::Gregorian, locale == Locale::En,
                           numerals == NumeralSystem::Latin);
}
inline std::string format_month_title(std::string_view date, CalendarSystem calendar, Locale locale,
                                      NumeralSystem numerals) {
  return format_month_title(date, calendar == CalendarSystem::Gregorian, locale == Locale::En,
                            numerals == NumeralSystem::Latin);
}
inline std::string format_day_label(std::string_view date, CalendarSystem calendar, Locale locale,
                                    NumeralSystem numerals, bool with_year, bool with_weekday) {
  return format_day_label(date, calendar == CalendarSystem::Gregorian, locale == Locale::En,
                          numerals == NumeralSystem::Latin, with_year, with_weekday);
}

}  // namespace velto
