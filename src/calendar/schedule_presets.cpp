/*
 * Holds the built-in time-block rows of each use case in both languages and turns them into
 * DailyTimeBlock values. preset_time_blocks takes the rows of a use case and builds each block
 * through new_time_block_from_template, in the chosen language. localize_preset_blocks uses
 * untouched_row to find blocks that still match some row exactly, then rewrites only their title
 * and weekdays in the target language. weekdays_of maps a row's Days value and a language to an
 * ascending list of ISO weekdays, so rows never store weekday lists themselves.
 */
#include "calendar/schedule_presets.hpp"

#include <span>
#include <string_view>

#include "core/clock.hpp"
#include "core/uuid.hpp"

namespace velto {
namespace {

// A row's day set; the actual weekdays depend on the language.
enum class Days : uint8_t { FiveWorkdays, SixWorkdays, EveryDay };

// The work week of each language: Monday to Friday (or Saturday) in English, Saturday to
// Wednesday (or Thursday) in Persian, as every block keeps its weekdays (ascending).
std::vector<uint8_t> weekdays_of(Days days, bool english) {
  switch (days) {
    case Days::FiveWorkdays:
      // The Persian five-day list is Saturday to Wednesday in ISO numbers, sorted: 6, 7, 1, 2, 3
      // becomes {1, 2, 3, 6, 7}.
      return english ? std::vector<uint8_t>{1, 2, 3, 4, 5} : std::vector<uint8_t>{1, 2, 3, 6, 7};
    case Days::SixWorkdays:
      return english ? std::vector<uint8_t>{1, 2, 3, 4, 5, 6}
                     : std::vector<uint8_t>{1, 2, 3, 4, 6, 7};
    case Days::EveryDay:
      break;
  }
  // EveryDay lands here, as does any value outside the three cases.
  return {1, 2, 3, 4, 5, 6, 7};
}

// `start` and `end` are minutes of the day, so 540..1020 is 09:00 to 17:00; `color` is a colour
// token, compared as text.
struct PresetRow {
  std::string_view english;
  std::string_view persian;
  BlockKind kind;
  bool is_fixed;
  Days days;
  int32_t start;
  int32_t end;
  std::string_view color;
};

// Persian titles keep the zero-width non-joiner (U+200C) inside compound words.
constexpr PresetRow kWork[] = {
    {"Work Shift", "ساعت کاری ثابت", BlockKind::FixedWork, true, Days::FiveWorkdays, 540, 1020,
     "mango"},
    {"Side Project & Goal Sprint", "زمان پروژه و هدف شخصی", BlockKind::Goal, false,
     Days::SixWorkdays, 1140, 1230, "violet"},
};

constexpr PresetRow kStudy[] = {
    {"School / University", "مدرسه / دانشگاه", BlockKind::FixedSchool, true, Days::FiveWorkdays,
     480, 840, "mango"},
    {"Daily Study Session", "مطالعه روزانه", BlockKind::Study, false, Days::SixWorkdays, 960,
     1080, "mint"},
    {"Goal Project Time", "زمان هدف و تمرین", BlockKind::Goal, false, Days::FiveWorkdays, 1170,
     1260, "violet"},
};

constexpr PresetRow kBoth[] = {
    {"Work / School (Fixed)", "کار / دانشگاه (زمان ثابت)", BlockKind::FixedSchool, true,
     Days::FiveWorkdays, 480, 840, "mango"},
    {"Daily Study Block", "بازه مطالعه روزانه", BlockKind::Study, false, Days::SixWorkdays, 960,
     1080, "mint"},
    {"Remaining Project Goal", "پروژه\u200cها و اهداف باقی\u200cمانده", BlockKind::Goal, false,
     Days::FiveWorkdays, 1140, 1230, "violet"},
};

constexpr PresetRow kGeneralGoals[] = {
    {"Morning Planning Routine", "روتین صبحگاهی و برنامه\u200cریزی", BlockKind::Routine, false,
     Days::EveryDay, 540, 600, "sun"},
    {"Personal Goal Focus", "زمان تمرکز روی اهداف", BlockKind::Goal, false, Days::SixWorkdays,
     1020, 1140, "rose"},
};

// Every enumerator has a set; a value outside them falls back to kBoth.
std::span<const PresetRow> rows_of(UseCase use_case) {
  switch (use_case) {
    case UseCase::Work:
      return kWork;
    case UseCase::Study:
      return kStudy;
    case UseCase::Both:
      return kBoth;
    case UseCase::GeneralGoals:
      return kGeneralGoals;
  }
  return kBoth;
}

// The preset row `block` was made from, untouched, in either language; null when none.
const PresetRow* untouched_row(const DailyTimeBlock& block) {
  // A block counts only while it is still version 1, never updated since creation, without a goal
  // and enabled.
  if (block.version != 1 || block.created_at != block.updated_at || block.goal_id || !block.is_enabled) {
    return nullptr;
  }
  // A block does not record its use case, so rows of every set are tried and the first row
  // matching on every field wins. Study rows that share kind, hours and colour are told apart by
  // their titles.
  for (UseCase use_case : {UseCase::Work, UseCase::Study, UseCase::Both, UseCase::GeneralGoals}) {
    for (const PresetRow& row : rows_of(use_case)) {
      if (row.kind != block.kind || row.is_fixed != block.is_fixed || row.start != block.start_minute ||
          row.end != block.end_minute || row.color != block.color_token) {
        continue;
      }
      // The title and the weekdays of either language, also mixed: a block put into the other
      // language by an earlier version kept the days it was made with (in the order of the
      // week it was made for, before blocks kept them ascending).
      const bool titled = block.title == row.english || block.title == row.persian;
      const std::vector<uint8_t> weekdays = ascending_weekdays(block.weekdays);
      // The title of one language and the weekdays of the other is also accepted, which covers the
      // mixed case.
      const bool days = weekdays == weekdays_of(row.days, true) || weekdays == weekdays_of(row.days, false);
      if (titled && days) return &row;
    }
  }
  return nullptr;
}

}  // namespace

std::size_t localize_preset_blocks(std::vector<DailyTimeBlock>& blocks, bool english) {
  std::size_t changed = 0;
  for (DailyTimeBlock& block : blocks) {
    const PresetRow* row = untouched_row(block);
    if (!row) continue;
    const std::string_view title = english ? row->english : row->persian;
    std::vector<uint8_t> weekdays = weekdays_of(row->days, english);
    // A block already in the target language is not counted. For example, a Persian "Work Shift"
    // block switched to English gets "Work Shift" and {1..5}, and the call returns 1.
    if (block.title == title && block.weekdays == weekdays) continue;
    block.title = std::string(title);
    block.weekdays = std::move(weekdays);
    ++changed;
  }
  return changed;
}

std::vector<DailyTimeBlock> preset_time_blocks(UseCase use_case, bool english) {
  // Read once, so every block of the set shares one createdAt and updatedAt.
  const int64_t now = now_unix_ms();
  std::vector<DailyTimeBlock> blocks;
  // Gives the blocks sort orders 0, 1, 2 in row order.
  int64_t position = 0;
  for (const PresetRow& row : rows_of(use_case)) {
    blocks.push_back(new_time_block_from_template(
        now, std::string(english ? row.english : row.persian), row.kind, row.is_fixed,
        weekdays_of(row.days, english), row.start, row.end, std::string(row.color), position));
    ++position;
  }
  return blocks;
}

DailyTimeBlock new_time_block_from_template(int64_t now_ms, std::string title, BlockKind kind,
                                            bool is_fixed, std::vector<uint8_t> weekdays,
                                            int32_t start_minute, int32_t end_minute,
                                            std::string color_token, int64_t sort_order) {
  DailyTimeBlock b;
  b.id = new_uuid_v7();
  b.title = std::move(title);
  b.kind = kind;
  b.is_fixed = is_fixed;
  b.weekdays = ascending_weekdays(std::move(weekdays));
  b.start_minute = start_minute;
  b.end_minute = end_minute;
  b.goal_id = std::nullopt;
  b.color_token = std::move(color_token);
  b.is_enabled = true;
  b.sort_order = sort_order;
  // An equal createdAt and updatedAt, together with version 1, are what untouched_row checks to
  // treat the block as an unchanged preset.
  b.created_at = now_ms;
  b.updated_at = now_ms;
  b.version = 1;
  return b;
}

}  // namespace velto
