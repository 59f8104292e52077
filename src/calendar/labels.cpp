/*
 * Formats clock times, durations, week ranges, month titles and day captions. Each date is read
 * with parse_ymd_or_today and passed to `shown`, which gives the Jalali day, month and year unless
 * Gregorian is asked for. Numbers go through localized_number or apply_digit_rule, and words come
 * from the calendar_text constants picked by language.
 */
#include "calendar/labels.hpp"

#include <algorithm>

#include "calendar/dates.hpp"
#include "calendar/digits.hpp"
#include "calendar/texts.hpp"

namespace velto {
namespace {

namespace text = calendar_text;

// Pads a single digit with a leading zero; values of 100 or more stay unchanged.
std::string two_digits(int64_t v) {
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s;
}

// Day, month and year of a date in the shown calendar.
struct ShownDate {
  int64_t year;
  int64_t month;
  int64_t day;
};

ShownDate shown(const CivilDate& d, bool gregorian) {
  if (gregorian) return ShownDate{d.year, d.month, d.day};
  const JalaliDate j = gregorian_to_jalali(d);
  return ShownDate{j.year, j.month, j.day};
}

}  // namespace

std::optional<std::string> format_time_of_day(std::optional<int64_t> minute_of_day, bool use_24_hour, bool english,
                                              bool latin_digits) {
  if (!minute_of_day || *minute_of_day < 0) return std::nullopt;
  // The hour wraps at 24, so 1500 gives hour 1 and minute 0, which shows as "01:00".
  const int64_t hour = (*minute_of_day / 60) % 24;
  const int64_t minute = *minute_of_day % 60;
  if (use_24_hour) return apply_digit_rule(two_digits(hour) + ":" + two_digits(minute), english, latin_digits);
  // Hours 0 and 12 both show as 12; the hour is not padded but the minute is, and the digit rule
  // is applied before the suffix is added.
  const int64_t h12 = hour % 12 == 0 ? 12 : hour % 12;
  std::string out = apply_digit_rule(std::to_string(h12) + ":" + two_digits(minute), english, latin_digits);
  out += ' ';
  out += (hour < 12 ? text::kBeforeNoon : text::kAfterNoon).pick(english);
  return out;
}

std::string format_duration_short(int64_t minutes, bool english, bool latin_digits) {
  const int64_t m = std::max<int64_t>(minutes, 0);
  if (m < 60) return localized_number(m, english, latin_digits) + std::string(text::kShortMinutesUnit.pick(english));
  const int64_t hours = m / 60;
  const int64_t rest = m % 60;
  std::string number;
  // Rounds the leftover minutes to tenths of an hour, with 3 minutes or more rounding up: 90 gives
  // 5 tenths, "1.5"; 117 gives 10, which becomes "2"; 62 gives 0, "1".
  const int64_t tenths = (rest + 3) / 6;
  if (tenths == 10) {
    number = std::to_string(hours + 1);
  } else if (tenths >= 1) {
    number = std::to_string(hours) + "." + std::to_string(tenths);
  } else {
    number = std::to_string(hours);
  }
  return apply_digit_rule(number, english, latin_digits) + std::string(text::kShortHoursUnit.pick(english));
}

std::string format_duration_long(int64_t minutes, bool english, bool latin_digits) {
  const int64_t m = std::max<int64_t>(minutes, 0);
  const int64_t hours = m / 60;
  const int64_t rest = m % 60;
  const std::string hours_text = localized_number(hours, english, latin_digits) + std::string(text::kLongHoursUnit.pick(english));
  const std::string rest_text = localized_number(rest, english, latin_digits) + std::string(text::kLongMinutesUnit.pick(english));
  // Whole hours drop the minutes; zero minutes fall through to the hours text, "0h".
  if (m >= 60) {
    if (rest == 0) return hours_text;
    return hours_text + std::string(text::kLongJoin.pick(english)) + rest_text;
  }
  if (m > 0) return rest_text;
  return hours_text;  // "0h" / "۰ ساعت"
}

std::string format_week_range(std::string_view start_date, std::string_view end_date, bool gregorian,
                              bool english, bool latin_digits) {
  const ShownDate s = shown(parse_ymd_or_today(start_date), gregorian);
  const ShownDate e = shown(parse_ymd_or_today(end_date), gregorian);
  const std::string start_day = localized_number(s.day, english, latin_digits);
  const std::string end_day = localized_number(e.day, english, latin_digits);
  const std::string end_year = localized_number(e.year, english, latin_digits);
  const std::string start_month(text::month_name(s.month, gregorian, english));
  const std::string end_month(text::month_name(e.month, gregorian, english));
  // Same month needs the same year too, and only the end date's year is shown, so a week spanning
  // two years shows only the later year.
  const bool same_month = s.month == e.month && s.year == e.year;
  const std::string dash(text::kRangeDashSpaced);

  // Persian puts the day first with the range word; English Gregorian puts the month first with a
  // comma before the year; English Jalali puts the day first, with a tight dash within one month.
  if (!english) {
    const std::string word(text::kRangeWordFa);
    if (same_month) return start_day + word + end_day + " " + end_month + " " + end_year;
    return start_day + " " + start_month + word + end_day + " " + end_month + " " + end_year;
  }
  if (gregorian) {
    if (same_month) return start_month + " " + start_day + dash + end_day + ", " + end_year;
    return start_month + " " + start_day + dash + end_month + " " + end_day + ", " + end_year;
  }
  if (same_month) return start_day + std::string(text::kRangeDashTight) + end_day + " " + end_month + " " + end_year;
  return start_day + " " + start_month + dash + end_day + " " + end_month + " " + end_year;
}

std::string format_month_title(std::string_view date, bool gregorian, bool english, bool latin_digits) {
  const ShownDate d = shown(parse_ymd_or_today(date), gregorian);
  // full_english asks for the full English month name rather than the short one.
  return std::string(text::month_name(d.month, gregorian, english, /*full_english=*/true)) + " " +
         localized_number(d.year, english, latin_digits);
}

std::string format_day_label(std::string_view date, bool gregorian, bool english, bool latin_digits,
                             bool with_year, bool with_weekday) {
  const CivilDate civil = parse_ymd_or_today(date);
  const ShownDate d = shown(civil, gregorian);
  std::string out;
  if (with_weekday) {
    // The weekday comes from the Gregorian date whatever calendar is shown; English uses the short
    // name and Persian the full one.
    const int32_t weekday = weekday_iso(civil);
    out += english ? text::weekday_short(weekday, true) : text::weekday_full(weekday, false);
    out += text::kWeekdaySeparator.pick(english);
  }
  const std::string day = localized_number(d.day, english, latin_digits);
  const std::string month(text::month_name(d.month, gregorian, english));
  if (gregorian && english) {
    out += month + " " + day;
    if (with_year) out += ", " + localized_number(d.year, english, latin_digits);
  } else {
    out += day + " " + month;
    if (with_year) out += " " + localized_number(d.year, english, latin_digits);
  }
  return out;
}

}  // namespace velto
