#pragma once
// Every user-visible text of the calendar labels, in English and Persian.
//
// Persian texts use U+06CC for "ی" and U+06A9 for "ک", and a zero-width non-joiner (U+200C)
// inside compound words ("سه‌شنبه", "پنج‌شنبه"). Weekday tables are indexed by ISO weekday - 1
// (Monday first); month tables by month - 1.

#include <array>
#include <cstdint>
#include <string_view>

namespace velto::calendar_text {

using Names12 = std::array<std::string_view, 12>;
using Names7 = std::array<std::string_view, 7>;

inline constexpr Names12 kGregorianMonthsShortEn = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr Names12 kGregorianMonthsFullEn = {"January", "February", "March",     "April",
                                                    "May",     "June",     "July",      "August",
                                                    "September", "October", "November", "December"};
inline constexpr Names12 kGregorianMonthsFa = {"ژانویه", "فوریه", "مارس",    "آوریل", "مه",     "ژوئن",
                                               "ژوئیه", "اوت",   "سپتامبر", "اکتبر", "نوامبر", "دسامبر"};
inline constexpr Names12 kJalaliMonthsEn = {"Farvardin", "Ordibehesht", "Khordad", "Tir",
                                            "Mordad",    "Shahrivar",   "Mehr",    "Aban",
                                            "Azar",      "Dey",         "Bahman",  "Esfand"};
inline constexpr Names12 kJalaliMonthsFa = {"فروردین", "اردیبهشت", "خرداد", "تیر",  "مرداد", "شهریور",
                                            "مهر",     "آبان",     "آذر",   "دی",   "بهمن",  "اسفند"};

inline constexpr Names7 kWeekdaysShortEn = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
inline constexpr Names7 kWeekdaysShortFa = {"د", "س", "چ", "پ", "ج", "ش", "ی"};
inline constexpr Names7 kWeekdaysFullEn = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
inline constexpr Names7 kWeekdaysFullFa = {"دوشنبه", "سه\u200Cشنبه", "چهارشنبه", "پنج\u200Cشنبه",
                                           "جمعه",   "شنبه",             "یکشنبه"};

// A text in both interface languages.
struct Pair {
  std::string_view en;
  std::string_view fa;
  constexpr std::string_view pick(bool english) const { return english ? en : fa; }
};

// Clock suffixes of the 12-hour form.
inline constexpr Pair kBeforeNoon = {"AM", "ق.ظ"};
inline constexpr Pair kAfterNoon = {"PM", "ب.ظ"};

// Short durations: "45m" / "45 د", "1.5h" / "1.5 س".
inline constexpr Pair kShortMinutesUnit = {"m", " د"};
inline constexpr Pair kShortHoursUnit = {"h", " س"};

// Long durations: "1h 30m" / "1 ساعت و 30 دقیقه".
inline constexpr Pair kLongHoursUnit = {"h", " ساعت"};
inline constexpr Pair kLongMinutesUnit = {"m", " دقیقه"};
inline constexpr Pair kLongJoin = {" ", " و "};

// Week ranges: the en dash in English, "تا" in Persian.
inline constexpr std::string_view kRangeDashSpaced = " \u2013 ";
inline constexpr std::string_view kRangeDashTight = "\u2013";
inline constexpr std::string_view kRangeWordFa = " تا ";

// After a weekday in a day label: "Fri, " / "جمعه، " (Persian comma U+060C).
inline constexpr Pair kWeekdaySeparator = {", ", "\u060C "};

// Month names by calendar and table. A month outside 1..12 is clamped into 1..12.
std::string_view month_name(int64_t month, bool gregorian, bool english, bool full_english = false);
// Short weekday (English three letters, Persian one letter) and full weekday; an ISO weekday
// outside 1..7 is clamped into 1..7.
std::string_view weekday_short(int64_t iso_weekday, bool english);
std::string_view weekday_full(int64_t iso_weekday, bool english);

}  // namespace velto::calendar_text
