/*
 * Converts between "YYYY-MM-DD" text, Gregorian dates, day numbers and arithmetic Jalali dates,
 * and steps dates by days, weeks and months. Every conversion passes through a signed day number.
 * raw_day_number and raw_gregorian map Gregorian dates to and from that number. jalali_facts finds
 * the March day, in the Gregorian year 621 later, on which a Jalali year starts, and raw_jalali
 * and jalali_day_number build on it. Public entries clamp their inputs rather than reject them, so
 * years, months, days and step counts saturate at the edges of the readable range. parse_ymd reads
 * text strictly and read_ymd leniently; the stepping functions use read_ymd with today as the
 * fallback.
 */
#include "calendar/dates.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "core/clock.hpp"

namespace velto {
namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Keeps each input to the day-number formula within 32-bit values, so the multiplications inside
// stay far from the 64-bit limit.
constexpr int64_t clamp_to_int32(int64_t v) { return std::clamp(v, kInt32Min, kInt32Max); }

// Division rounded toward minus infinity and its non-negative remainder.
constexpr int64_t floor_div(int64_t a, int64_t b) {
  // C++ division truncates toward zero, so one is taken off when there is a remainder and the
  // signs differ: -7 / 2 gives -4 rather than -3.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
// With a positive divisor the result lies in 0..b-1, so floor_mod(-1, 7) is 6.
constexpr int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// The day-number formulas below use truncating division and remainders with the sign of the
// dividend, which is what C++ `/` and `%` do.
constexpr int64_t raw_day_number(int64_t gy, int64_t gm, int64_t gd) {
  // Gregorian year, month and day to a signed day number; it is the inverse of raw_gregorian over
  // the range in which they are used.
  int64_t d = (gy + (gm - 8) / 6 + 100100) * 1461 / 4 + (153 * ((gm + 9) % 12) + 2) / 5 + gd - 34840408;
  d = d - (gy + 100100 + (gm - 8) / 6) / 100 * 3 / 4 + 752;
  return d;
}

// Turns a day number back into a Gregorian date; the 32-bit casts are exact only because every
// caller clamps n first.
constexpr CivilDate raw_gregorian(int64_t n) {
  int64_t j = 4 * n + 139361631;
  j = j + (4 * n + 183187720) / 146097 * 3 / 4 * 4 - 3908;
  const int64_t i = (j % 1461) / 4 * 5 + 308;
  const int64_t day = (i % 153) / 5 + 1;
  const int64_t month = (i / 153) % 12 + 1;
  const int64_t year = j / 1461 - 100100 + (8 - month) / 6;
  return CivilDate{static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day)};
}

// The conversion works on the days of the years 1..99999 (far beyond any readable date, and
// small enough that every intermediate value stays positive and every year fits 32 bits).
constexpr int64_t kMinDayNumber = raw_day_number(1, 1, 1);
constexpr int64_t kMaxDayNumber = raw_day_number(99999, 12, 31);

constexpr int64_t kMinReadableDayNumber = raw_day_number(kMinReadableYear, 1, 1);
constexpr int64_t kMaxReadableDayNumber = raw_day_number(kMaxReadableYear, 12, 31);

// Every stepping function formats its result through here, so stepping past either end of the
// readable range stops at that end.
CivilDate readable_from_day_number(int64_t n) {
  return raw_gregorian(std::clamp(n, kMinReadableDayNumber, kMaxReadableDayNumber));
}

// Break years of the arithmetic Jalali calendar (the published table), followed by one
// far-away break of ours so that years past 3178 continue the last 33-year cycle.
constexpr std::array<int64_t, 21> kJalaliBreaks = {
    -61,  9,    38,   199,  426,  686,  756,  818,  1111, 1181,   1210,
    1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178, 1000000};
// The years jalali_facts handles, from the first break year up to one below the last, far-away
// break.
constexpr int64_t kMinJalaliYear = -61;
constexpr int64_t kMaxJalaliYear = 999999;

// gy is the Gregorian year in which the Jalali year starts, march is the day of March on which it
// starts, and leap counts years since the last leap year, with 0 meaning a leap year.
struct YearFacts {
  int64_t gy;
  int64_t march;
  int64_t leap;
};

constexpr YearFacts jalali_facts(int64_t jy) {
  jy = std::clamp(jy, kMinJalaliYear, kMaxJalaliYear);
  const int64_t gy = jy + 621;
  int64_t leap_j = -14;
  int64_t jp = kJalaliBreaks[0];
  int64_t jump = 0;
  // Walks the breaks, adding the leap years of each whole span it passes (8 per full 33 years plus
  // one per further 4), and stops at the span that contains jy, leaving jump as that span's
  // length.
  for (std::size_t i = 1; i < kJalaliBreaks.size(); ++i) {
    const int64_t jm = kJalaliBreaks[i];
    jump = jm - jp;
    if (jy < jm) break;
    leap_j = leap_j + jump / 33 * 8 + (jump % 33) / 4;
    jp = jm;
  }
  // The year's offset within its span.
  int64_t n = jy - jp;
  // Leap years from AD 621 to the start of this Jalali year, then the same in the Gregorian
  // calendar up to the year gy.
  leap_j = leap_j + n / 33 * 8 + (n % 33 + 3) / 4;
  if (jump % 33 == 4 && jump - n == 4) leap_j += 1;
  const int64_t leap_g = gy / 4 - (gy / 100 + 1) * 3 / 4 - 150;
  // The March start day is 20 plus the Jalali leap count minus the Gregorian one, both counted
  // from the same base.
  const int64_t march = 20 + leap_j - leap_g;
  // Years since the last leap year.
  if (jump - n < 6) n = n - jump + (jump + 4) / 33 * 33;
  // Position in the four-year rhythm; C++ remainders keep the sign, so the first year of a cycle
  // yields -1, which is mapped to 4.
  int64_t leap = ((n + 1) % 33 - 1) % 4;
  if (leap == -1) leap = 4;
  return YearFacts{gy, march, leap};
}

constexpr int64_t jalali_day_number(int64_t jy, int64_t jm, int64_t jd) {
  jy = std::clamp(jy, kMinJalaliYear, kMaxJalaliYear);
  jm = clamp_to_int32(jm);
  jd = clamp_to_int32(jd);
  const YearFacts f = jalali_facts(jy);
  // Months 1..6 have 31 days and months 7..12 have 30; the term jm / 7 * (jm - 7) is zero before
  // month 7 and takes off one day per month past it. For example, month 9 starts 8*31 - 2 = 246
  // days into the year.
  return raw_day_number(f.gy, 3, f.march) + (jm - 1) * 31 - jm / 7 * (jm - 7) + jd - 1;
}

constexpr int64_t kMinJalaliDayNumber = jalali_day_number(kMinJalaliYear, 1, 1);

constexpr JalaliDate raw_jalali(int64_t n) {
  // Clamped below to the first day of the earliest Jalali year handled and above to the largest
  // Gregorian day number.
  n = std::clamp(n, kMinJalaliDayNumber, kMaxDayNumber);
  const CivilDate g = raw_gregorian(n);
  // The Jalali year that starts in March of g.year; a day before that start belongs to the
  // previous Jalali year.
  int64_t jy = static_cast<int64_t>(g.year) - 621;
  const YearFacts f = jalali_facts(jy);
  int64_t k = n - raw_day_number(f.gy, 3, f.march);
  // k is the offset from the start of the year; offsets 0..185 fill the six 31-day months, so
  // offset 40 is month 2, day 10.
  if (k >= 0) {
    if (k <= 185) {
      return JalaliDate{static_cast<int32_t>(jy), static_cast<int32_t>(1 + k / 31),
                        static_cast<int32_t>(k % 31 + 1)};
    }
    k -= 186;
  } else {
    jy -= 1;
    k += 179;
    if (f.leap == 1) k += 1;
  }
  // From month 7 on, months have 30 days: 35 days past month 7's start is month 8, day 6.
  return JalaliDate{static_cast<int32_t>(jy), static_cast<int32_t>(7 + k / 30), static_cast<int32_t>(k % 30 + 1)};
}

// Reads a signed 32-bit decimal integer: an optional sign and one or more ASCII digits.
std::optional<int32_t> read_int32(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    i = 1;
  }
  // A lone sign or an empty string is not a number.
  if (i >= s.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Allowing kInt32Max + 1 lets the most negative int32 be read, and checking after each digit
    // stops an overlong string before it can overflow 64 bits.
    if (value > kInt32Max + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < kInt32Min || value > kInt32Max) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Zero-pads to the given width including a leading minus, so -5 at width 3 gives "-005".
void append_padded(std::string& out, int64_t value, int width) {
  if (value < 0) {
    out.push_back('-');
    // The sign takes one place of the width.
    --width;
    value = -value;
  }
  const std::string digits = std::to_string(value);
  for (int pad = width - static_cast<int>(digits.size()); pad > 0; --pad) out.push_back('0');
  out += digits;
}

int64_t clamp_steps(int64_t steps) {
  // Far more than the whole readable range, small enough never to overflow a sum.
  constexpr int64_t kLimit = int64_t{1} << 40;
  return std::clamp(steps, -kLimit, kLimit);
}

}  // namespace

// Lenient reader: it splits at the first three hyphens and ignores anything after a third. Each
// part may carry a sign and any number of digits, and only month 1..12, day 1..31 and the readable
// year range are checked.
std::optional<CivilDate> read_ymd(std::string_view text) {
  const std::size_t first = text.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::size_t third = text.find('-', second + 1);
  const auto year = read_int32(text.substr(0, first));
  const auto month = read_int32(text.substr(first + 1, second - first - 1));
  // Without a third hyphen the day runs to the end of the text, so single-digit months and days
  // are read as well as zero-padded ones.
  const auto day = read_int32(third == std::string_view::npos ? text.substr(second + 1)
                                                               : text.substr(second + 1, third - second - 1));
  if (!year || !month || !day) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  if (*year < kMinReadableYear || *year > kMaxReadableYear) return std::nullopt;
  return CivilDate{*year, *month, *day};
}

std::optional<CivilDate> parse_ymd(std::string_view text) {
  // Strict reader: exactly four, two and two ASCII digits at fixed places, with no sign or spaces.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int32_t parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      const char c = text[i];
      if (c < '0' || c > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  const CivilDate date{parts[0], parts[1], parts[2]};
  // Besides the readable lower bound on the year, the day must exist in its month.
  if (date.year < kMinReadableYear || !is_existing_date(date)) return std::nullopt;
  return date;
}

// Any text read_ymd rejects, including empty text, gives today.
CivilDate parse_ymd_or_today(std::string_view text) {
  if (auto date = read_ymd(text)) return *date;
  return today_civil();
}

std::string format_ymd(const CivilDate& date) {
  std::string out;
  out.reserve(10);
  append_padded(out, date.year, 4);
  out.push_back('-');
  append_padded(out, date.month, 2);
  out.push_back('-');
  append_padded(out, date.day, 2);
  return out;
}

// The clock's year is clamped into the readable range, so later stepping starts inside it.
CivilDate today_civil() {
  const CivilTime now = local_now();
  if (now.year < kMinReadableYear) return CivilDate{kMinReadableYear, 1, 1};
  if (now.year > kMaxReadableYear) return CivilDate{kMaxReadableYear, 12, 31};
  return CivilDate{static_cast<int32_t>(now.year), now.month, now.day};
}

std::string today_ymd() { return format_ymd(today_civil()); }

std::string now_hhmm() {
  const CivilTime now = local_now();
  std::string out;
  append_padded(out, now.hour, 2);
  out.push_back(':');
  append_padded(out, now.minute, 2);
  return out;
}

// Each part is clamped to 32 bits before the formula runs; a day past its month's end is not
// rejected and counts onward into the next month.
int64_t day_number_from_gregorian(int64_t year, int64_t month, int64_t day) {
  return raw_day_number(clamp_to_int32(year), clamp_to_int32(month), clamp_to_int32(day));
}

// Clamped to the years 1..99999, the range in which the formula's intermediate values stay
// positive.
CivilDate gregorian_from_day_number(int64_t n) { return raw_gregorian(std::clamp(n, kMinDayNumber, kMaxDayNumber)); }

bool is_gregorian_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// An out-of-range month is clamped first, so month 13 reports December's 31 days.
int32_t days_in_gregorian_month(int64_t year, int64_t month) {
  static constexpr int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  month = std::clamp<int64_t>(month, 1, 12);
  if (month == 2 && is_gregorian_leap_year(year)) return 29;
  return kLengths[month - 1];
}

bool is_existing_date(const CivilDate& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= days_in_gregorian_month(date.year, date.month);
}

// ISO numbering, Monday 1 through Sunday 7; floor_mod keeps negative day numbers in range.
int32_t weekday_iso(const CivilDate& date) {
  if (!is_existing_date(date)) return 6;
  // Day number 0 fell on a Monday.
  return static_cast<int32_t>(floor_mod(day_number(date), 7) + 1);
}

JalaliYearInfo jalali_year_info(int64_t jalali_year) {
  const YearFacts f = jalali_facts(jalali_year);
  return JalaliYearInfo{static_cast<int32_t>(f.gy), static_cast<int32_t>(f.march), static_cast<int32_t>(f.leap)};
}

// Leap exactly when no years have passed since the last leap year.
bool is_jalali_leap_year(int64_t jalali_year) { return jalali_facts(jalali_year).leap == 0; }

// Months outside 1..12 are clamped first; month 12 has 30 days only in a leap year.
int32_t days_in_jalali_month(int64_t jalali_year, int64_t jalali_month) {
  jalali_month = std::clamp<int64_t>(jalali_month, 1, 12);
  if (jalali_month <= 6) return 31;
  if (jalali_month <= 11) return 30;
  return is_jalali_leap_year(jalali_year) ? 30 : 29;
}

JalaliDate jalali_from_day_number(int64_t n) { return raw_jalali(n); }

CivilDate jalali_to_gregorian(int64_t jalali_year, int64_t jalali_month, int64_t jalali_day) {
  return gregorian_from_day_number(jalali_day_number(jalali_year, jalali_month, jalali_day));
}

JalaliDate gregorian_to_jalali(const CivilDate& date) { return raw_jalali(day_number(date)); }

int32_t normalize_week_start(int64_t week_start_day) {
  // Days 1..7 pass through unchanged, and any other value falls back to 6.
  if (week_start_day < 1 || week_start_day > 7) return 6;
  return static_cast<int32_t>(week_start_day);
}

std::string add_days(std::string_view date, int64_t days) {
  const CivilDate d = parse_ymd_or_today(date);
  // The step is capped at 2^40 days either way, and the result is clamped to the readable range
  // rather than wrapping.
  return format_ymd(readable_from_day_number(day_number(d) + clamp_steps(days)));
}

std::string week_start_date(std::string_view date, int64_t week_start_day) {
  const CivilDate d = parse_ymd_or_today(date);
  // Days back to the start of the week: a Wednesday (3) with weeks starting on Saturday (6) gives
  // floor_mod(3 - 6, 7) = 4.
  const int64_t offset = floor_mod(weekday_iso(d) - normalize_week_start(week_start_day), 7);
  return format_ymd(readable_from_day_number(day_number(d) - offset));
}

std::string add_months(std::string_view date, int64_t months, bool gregorian) {
  const CivilDate d = parse_ymd_or_today(date);
  months = clamp_steps(months);
  if (gregorian) {
    // Counts months as a single number so a step can cross years: month 1 of year Y plus 13 gives
    // month 2 of year Y+1.
    int64_t total = int64_t{d.year} * 12 + (d.month - 1) + months;
    total = std::clamp<int64_t>(total, int64_t{kMinReadableYear} * 12, int64_t{kMaxReadableYear} * 12 + 11);
    const int64_t year = floor_div(total, 12);
    const int64_t month = floor_mod(total, 12) + 1;
    // The day is cut to the new month's length, so the 31st stepped into a 30-day month becomes
    // the 30th.
    const int64_t day = std::min<int64_t>(d.day, days_in_gregorian_month(year, month));
    return format_ymd(CivilDate{static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day)});
  }
  // The ends of the readable range in Jalali terms, computed at compile time, bound the Jalali
  // month count.
  static constexpr JalaliDate kFirst = raw_jalali(kMinReadableDayNumber);
  static constexpr JalaliDate kLast = raw_jalali(kMaxReadableDayNumber);
  const JalaliDate j = raw_jalali(day_number(d));
  int64_t total = int64_t{j.year} * 12 + (j.month - 1) + months;
  total = std::clamp<int64_t>(total, int64_t{kFirst.year} * 12 + (kFirst.month - 1),
                              int64_t{kLast.year} * 12 + (kLast.month - 1));
  const int64_t jy = floor_div(total, 12);
  const int64_t jm = floor_mod(total, 12) + 1;
  // Month 12 has 29 days outside leap years, so the 30th stepped into it becomes the 29th.
  const int64_t jd = std::min<int64_t>(j.day, days_in_jalali_month(jy, jm));
  // The result is converted back to Gregorian and clamped to the readable range once more.
  return format_ymd(readable_from_day_number(jalali_day_number(jy, jm, jd)));
}

}  // namespace velto
