#pragma once
// Calendar dates: "YYYY-MM-DD" date text, the Gregorian and Jalali calendars, day numbers,
// weekdays, day and month stepping, and the two readings of the local clock.
//
// Dates travel as Gregorian date text; the Jalali calendar is only computed for display and
// for month stepping. Nothing here fails: a date that does not read stands for today.
//
// Readable dates have a year in 1000..9999. Day numbers and month steps are computed in
// 64-bit arithmetic; the functions that return date text clamp their result into
// 1000-01-01..9999-12-31, so what they write always reads back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/enums.hpp"

namespace velto {

// A Gregorian date. A date read by `parse_ymd_or_today` has month 1..12 and day 1..31, but
// the day is not checked against the month (the 30th of February reads and is carried
// forward by the day arithmetic).
struct CivilDate {
  int32_t year = 1970;
  int32_t month = 1;
  int32_t day = 1;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// A date in the Jalali (Persian solar) calendar.
struct JalaliDate {
  int32_t year = 1348;
  int32_t month = 10;
  int32_t day = 11;
  friend bool operator==(const JalaliDate&, const JalaliDate&) = default;
};

// Facts of one Jalali year: the Gregorian year in which it begins (jy + 621), the March day
// of its first day (Farvardin 1), and the leap indicator: 0 for a leap year (Esfand has 30
// days), otherwise the number of years since the last leap year.
struct JalaliYearInfo {
  int32_t gregorian_year = 0;
  int32_t march_day = 0;
  int32_t leap = 0;
};

inline constexpr int32_t kMinReadableYear = 1000;
inline constexpr int32_t kMaxReadableYear = 9999;

// ---- Reading and writing date text ----

// The lenient reading of date text used everywhere a stored or edited date is read: the text
// is split at "-" (anything from a third "-" on is ignored); year, month and day are signed
// decimal integers (optional "+" or "-", ASCII digits only, no spaces); month 1..12, day
// 1..31, year 1000..9999. The day is not compared with the month's length. No fallback.
std::optional<CivilDate> read_ymd(std::string_view text);

// The strict check: the text is exactly "YYYY-MM-DD" (ten ASCII characters, four-digit year
// 1000..9999, two-digit month and day) and names a day that exists in the Gregorian calendar
// (no 30th of February). Callers map typed Persian digits with `digits_to_ascii` first.
std::optional<CivilDate> parse_ymd(std::string_view text);
inline bool is_valid_ymd(std::string_view text) { return parse_ymd(text).has_value(); }

// `read_ymd`, or today's local date when the text does not read.
CivilDate parse_ymd_or_today(std::string_view text);

// Date text "{:04}-{:02}-{:02}" of a civil date (ASCII digits).
std::string format_ymd(const CivilDate& date);

// ---- The local clock (through the injectable clock and the process time zone) ----

// Today's local date, clamped into the readable range.
CivilDate today_civil();
// Today's local date as date text.
std::string today_ymd();
// The local clock time as "HH:MM" (00..23, two-digit minutes, ASCII digits).
std::string now_hhmm();

// ---- Day numbers (Julian Day Numbers) ----

// Day number of a Gregorian date. Any arguments are accepted; a day beyond its month's
// length is carried forward (2024-02-30 is the day number of 2024-03-01).
int64_t day_number_from_gregorian(int64_t year, int64_t month, int64_t day);
// Gregorian date of a day number; the day number is clamped into the days of the years
// 1..99999.
CivilDate gregorian_from_day_number(int64_t day_number);
// Day number of a civil date.
inline int64_t day_number(const CivilDate& d) { return day_number_from_gregorian(d.year, d.month, d.day); }

// ---- Gregorian calendar ----

bool is_gregorian_leap_year(int64_t year);
// Days in a Gregorian month; a month outside 1..12 is clamped into 1..12.
int32_t days_in_gregorian_month(int64_t year, int64_t month);
// True when month is 1..12 and day lies within that month's length.
bool is_existing_date(const CivilDate& date);

// ISO weekday (1 = Monday .. 7 = Sunday). A date that does not exist counts as 6 (Saturday).
int32_t weekday_iso(const CivilDate& date);

// ---- Jalali calendar ----

// Year facts by the arithmetic Jalali algorithm and its table of break years. Years past the
// table's last break continue its 33-year cycle; years before its first break are clamped.
JalaliYearInfo jalali_year_info(int64_t jalali_year);
bool is_jalali_leap_year(int64_t jalali_year);
// 31 for months 1..6, 30 for 7..11, 30 or 29 for month 12; month clamped into 1..12.
int32_t days_in_jalali_month(int64_t jalali_year, int64_t jalali_month);

JalaliDate jalali_from_day_number(int64_t day_number);
// Gregorian date of a Jalali date; month and day are taken as arithmetic offsets, so a day
// beyond the month's length is carried forward.
CivilDate jalali_to_gregorian(int64_t jalali_year, int64_t jalali_month, int64_t jalali_day);
inline CivilDate jalali_to_gregorian(const JalaliDate& j) { return jalali_to_gregorian(j.year, j.month, j.day); }
JalaliDate gregorian_to_jalali(const CivilDate& date);

// ---- Stepping ----

// The first day of a week start (ISO weekday); anything outside 1..7 counts as 6 (Saturday).
int32_t normalize_week_start(int64_t week_start_day);

// The date plus a number of days (negative steps back).
std::string add_days(std::string_view date, int64_t days);
// The first day of the week that holds the date, for weeks beginning on `week_start_day`.
std::string week_start_date(std::string_view date, int64_t week_start_day);
// The date moved by a number of months in the Gregorian calendar (gregorian true) or the
// Jalali calendar, the day capped at the length of the new month.
std::string add_months(std::string_view date, int64_t months, bool gregorian);
inline std::string add_months(std::string_view date, int64_t months, CalendarSystem calendar) {
  return add_months(date, months, calendar == CalendarSystem::Gregorian);
}

}  // namespace velto
