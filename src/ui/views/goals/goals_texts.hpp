/*
 * Holds the goals screen's fixed texts as English–Persian pairs that the view picks from with
 * pick(persian), plus the labels for the four goal periods shown on the period chips and card
 * pills.
 */
#pragma once
// Every text of the goals screen, English and Persian.

#include "records/enums.hpp"
#include "ui/app/app_texts.hpp"

namespace velto::ui::goals_texts {

inline constexpr TextPair kTitle = {"◎ Goals & Milestones", "◎ اهداف و گام‌های اجرایی"};
inline constexpr TextPair kCreateTitle = {"◎ Create New Goal", "◎ ساخت هدف جدید"};
inline constexpr TextPair kAddGoal = {"+ Add Goal", "+ افزودن هدف"};
inline constexpr TextPair kScheduleToday = {"+ Today", "+ امروز"};
inline constexpr TextPair kAddStep = {"Add Step", "افزودن گام"};
inline constexpr TextPair kOpenStepForm = {"+ Add Step", "+ افزودن گام جدید"};
inline constexpr TextPair kPin = {"☆ Pin to Week", "☆ پین به هفته"};
inline constexpr TextPair kPinned = {"★ Pinned to Week", "★ پین‌شده در هفته"};
inline constexpr TextPair kDelete = {"Delete", "حذف"};
// A single string rather than a pair, so the done mark looks the same in both languages.
inline constexpr std::string_view kDoneMark = "✓";

// Custom breaks out of the switch to reach the shared fallback, so Custom and any value outside
// the four listed cases read "Custom".
inline constexpr TextPair period_label(GoalPeriod period) {
  switch (period) {
    case GoalPeriod::Month:
      return {"Monthly", "ماهانه"};
    case GoalPeriod::Quarter:
      return {"Quarterly", "فصلی"};
    case GoalPeriod::Year:
      return {"Yearly", "سالانه"};
    case GoalPeriod::Custom:
      break;
  }
  return {"Custom", "دلخواه"};
}

}  // namespace velto::ui::goals_texts
