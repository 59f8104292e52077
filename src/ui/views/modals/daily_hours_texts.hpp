#pragma once
// Every text the daily hours dialog shows, English and Persian side by side. Weekday names come
// from the calendar's tables; the kind chips read as the kinds' default block titles.

#include <array>

#include "records/enums.hpp"
#include "ui/app/app_texts.hpp"

namespace velto::ui::daily_hours_text {

inline constexpr TextPair kTitle = {"◷ Daily Hours & Time-Blocks", "◷ مدیریت ساعات روزانه"};
inline constexpr TextPair kSmartPreset = {"Smart Preset:", "حالت آماده:"};
inline constexpr TextPair kFree = {"Free", "آزاد"};
inline constexpr TextPair kFreeForGoals = {"free for goals", "آزاد اهداف"};
inline constexpr TextPair kAddHeading = {"+ Add Daily Time-Block", "+ افزودن بازه جدید"};
inline constexpr TextPair kAddBlock = {"+ Add Block", "+ افزودن بازه"};
inline constexpr TextPair kCancel = {"Cancel", "انصراف"};
inline constexpr TextPair kSave = {"Save Schedule", "ذخیره ساعات روزانه"};

struct UseCaseChip {
  UseCase use_case;
  TextPair label;
};
// In chip order.
inline constexpr std::array<UseCaseChip, 4> kUseCaseChips = {{
    {UseCase::Work, {"Work", "کار و شغل"}},
    {UseCase::Study, {"Study", "درس و تحصیل"}},
    {UseCase::Both, {"Work + Study", "کار و تحصیل"}},
    {UseCase::GeneralGoals, {"Personal Goals", "اهداف شخصی"}},
}};

inline constexpr std::array<BlockKind, 6> kKindChips = {BlockKind::FixedWork, BlockKind::FixedSchool,
                                                        BlockKind::Study,     BlockKind::Goal,
                                                        BlockKind::Focus,     BlockKind::Routine};

// Weekday chips: Monday to Sunday in English, Saturday to Friday in Persian.
inline constexpr std::array<uint8_t, 7> kWeekdaysEn = {1, 2, 3, 4, 5, 6, 7};
inline constexpr std::array<uint8_t, 7> kWeekdaysFa = {6, 7, 1, 2, 3, 4, 5};

}  // namespace velto::ui::daily_hours_text
