/*
 * Holds every label of the task editor dialog as an English and Persian TextPair, so the dialog
 * picks each one by its language.
 */
#pragma once
// Every text of the task editor dialog, English and Persian side by side.

#include "ui/app/app_texts.hpp"

namespace velto::ui::task_modal_text {

inline constexpr TextPair kHeadingNew = {"Add to your day", "افزودن کار جدید"};
inline constexpr TextPair kHeadingEdit = {"Edit task", "ویرایش کار"};
// Starts with a space and a middle dot because it is appended directly after the day's label.
inline constexpr TextPair kTodaySuffix = {" · Today", " · امروز"};
inline constexpr TextPair kChangeDay = {"Change day", "تغییر روز"};
inline constexpr TextPair kHideDate = {"Hide date", "بستن تاریخ"};
inline constexpr TextPair kDateLabel = {"Date (YYYY-MM-DD)", "تاریخ میلادی (YYYY-MM-DD)"};
inline constexpr TextPair kDuration = {"Duration", "مدت زمان"};
// Shown while the item has a start time; kSetTime below is the button shown while it has none.
inline constexpr TextPair kClearClock = {"Clear clock", "حذف ساعت دقیق"};
inline constexpr TextPair kSetTime = {"+ Set time", "+ ساعت دقیق"};
inline constexpr TextPair kStartTimeLabel = {"Start time (HH:MM):", "ساعت شروع (HH:MM):"};
inline constexpr TextPair kOverlaps = {"Overlaps fixed block", "تداخل با زمان ثابت"};
inline constexpr TextPair kKindTask = {"Task", "کار"};
inline constexpr TextPair kKindEvent = {"Event", "رویداد"};
inline constexpr TextPair kKindRoutine = {"Routine", "روتین"};
inline constexpr TextPair kKindTrip = {"Trip", "سفر"};
inline constexpr TextPair kPin = {"★ Pin", "★ پین"};
inline constexpr TextPair kChecklist = {"Subtasks Checklist", "چک\u200cلیست زیرکارها"};
inline constexpr TextPair kAddStep = {"+ Add", "+ افزودن"};
inline constexpr TextPair kNotesToggle = {"Optional Notes", "یادداشت اختیاری"};
inline constexpr TextPair kDelete = {"Delete", "حذف کار"};
inline constexpr TextPair kCancel = {"Cancel", "انصراف"};
inline constexpr TextPair kSave = {"Save Task", "ذخیره کار"};

}  // namespace velto::ui::task_modal_text
