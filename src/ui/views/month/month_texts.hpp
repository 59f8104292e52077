#pragma once
// Every text the month view shows, English and Persian side by side.

#include "ui/app/app_texts.hpp"

namespace velto::ui::month_text {

inline constexpr TextPair kJalaliSubtitle = {"Solar Hijri (Jalali)", "تقویم شمسی (جلالی)"};
inline constexpr TextPair kGregorianSubtitle = {"Gregorian Calendar", "تقویم میلادی"};
// The previous and next buttons point the way the months run in the language's reading order.
inline constexpr TextPair kPrev = {"←", "→"};
inline constexpr TextPair kNext = {"→", "←"};
inline constexpr TextPair kToday = {"Today", "امروز"};
// The calendar switch names the calendar it switches to.
inline constexpr TextPair kToJalali = {"Jalali", "شمسی"};
inline constexpr TextPair kToGregorian = {"Gregorian", "میلادی"};
inline constexpr TextPair kImportIcs = {"Import .ics", "ورود .ics"};
inline constexpr TextPair kExportIcs = {"Export .ics", "خروجی .ics"};
inline constexpr TextPair kAddForDay = {"+ Add", "+ افزودن"};
inline constexpr TextPair kDayCapacity = {"Day Capacity", "ظرفیت روز"};
inline constexpr TextPair kNoItems = {"No items scheduled for this day.",
                                      "برنامه\u200Cای برای این روز ثبت نشده است."};

}  // namespace velto::ui::month_text
