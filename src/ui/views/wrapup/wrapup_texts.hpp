#pragma once
// Every text of the weekly wrap-up screen, English and Persian.

#include <array>

#include "ui/app/app_texts.hpp"

namespace velto::ui::wrapup_texts {

inline constexpr TextPair kTitle = {"▥ Weekly Wrap-Up", "▥ جمع‌بندی هفته"};
inline constexpr TextPair kThisWeek = {"This Week", "این هفته"};
// The switcher's arrows point the way the week moves in each language.
inline constexpr TextPair kPrevArrow = {"←", "→"};
inline constexpr TextPair kNextArrow = {"→", "←"};
inline constexpr TextPair kTasksCompleted = {"tasks completed", "کار انجام شد"};
inline constexpr TextPair kUnfinishedHeading = {"Unfinished Tasks This Week",
                                                "کارهای باقی‌مانده این هفته"};
inline constexpr TextPair kCarryOver = {"Carry Over to Next Week ↷", "انتقال همه به هفته بعد ↷"};
inline constexpr TextPair kNothingUnfinished = {"Awesome! Zero unfinished tasks remaining this week ✓",
                                                "عالی! هیچ کار ناتمامی در این هفته باقی نمانده است ✓"};
inline constexpr TextPair kReflection = {"Weekly Reflection",
                                         "بازبینی و یادداشت‌های هفته"};
inline constexpr TextPair kMood = {"Week Mood:", "حال‌وهوای هفته:"};
inline constexpr TextPair kWins = {"Wins & Highlights", "دستاوردهای این هفته"};
inline constexpr TextPair kBlockers = {"Blockers", "موانع و چالش‌ها"};
inline constexpr TextPair kNextFocus = {"Next Week's Main Focus", "تمرکز اصلی هفته بعد"};
inline constexpr TextPair kSave = {"Save & Sync Wrap-Up",
                                   "ذخیره و همگام‌سازی جمع‌بندی"};
// The Persian labels carry Persian digits whatever the numeral preference says.
inline constexpr std::array<TextPair, 5> kMoods = {
    TextPair{"1 · Drained", "۱ · خسته"}, TextPair{"2 · Heavy", "۲ · شلوغ"},
    TextPair{"3 · Steady", "۳ · معمولی"}, TextPair{"4 · Good", "۴ · خوب"}, TextPair{"5 · Great", "۵ · عالی"}};

}  // namespace velto::ui::wrapup_texts
