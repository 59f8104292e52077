#pragma once
// What the week page works out before it builds anything, afresh every frame: the shown week's
// days with their items, busy records and loads, the week's totals, today's time budget, the
// count of open items due within three days and the quick-capture preview.
//
// Items are not copied: the day lists point into `VeltoApp.items` and live as long as the frame.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calendar/quick_parser.hpp"
#include "calendar/time_blocks.hpp"
#include "calendar/week_strip.hpp"
#include "records/goal_board.hpp"
#include "ui/app/app_state.hpp"

namespace velto::ui {

struct WeekDayFigures {
  std::vector<const PlannerItem*> items;  // not cancelled, in row order; done ones included
  const BusyDay* busy = nullptr;          // the date's last record in the list
  int32_t planned_minutes = 0;
  int32_t base_capacity = 0;  // the busy record's available minutes, else the daily capacity
  int32_t capacity = 0;       // base capacity, cut to what the weekday's fixed blocks leave
  float load = 0;             // planned ÷ capacity, 0..1
  bool overloaded = false;    // planned > capacity
  bool weekend = false;       // highlighted as a weekend day
  DayCapacity blocks;         // the weekday's blocks (nothing planned)
};

struct WeekFrame {
  std::vector<WeekDayEntry> days;  // seven, first day first
  std::array<WeekDayFigures, 7> figures;
  // Subtasks of the shown week's items, in list order.
  std::unordered_map<std::string_view, std::vector<const ItemSubtask*>> subtasks;
  bool current_week = false;

  // The week's totals
  int32_t week_capacity = 0;  // sum of the base capacities
  int32_t busy_day_count = 0;
  int32_t scheduled_minutes = 0;
  int32_t done_count = 0;
  int32_t item_count = 0;
  int32_t free_minutes = 0;
  float load_ratio = 0;    // scheduled ÷ capacity, 0..1; 1 without capacity
  bool load_high = false;  // the load ratio is 0.9 or more

  // Today
  int32_t today_planned_minutes = 0;
  DayCapacity today;
  float share_fixed = 0, share_blocks = 0, share_free = 1;  // parts of a 14-hour day

  int32_t due_soon_count = 0;
  std::optional<QuickParse> preview;

  const std::vector<const ItemSubtask*>* subtasks_of(std::string_view item_id) const {
    auto it = subtasks.find(item_id);
    return it == subtasks.end() || it->second.empty() ? nullptr : &it->second;
  }
};

// `capture_text` is the quick-capture line as typed.
WeekFrame build_week_frame(const VeltoApp& app, std::string_view capture_text);

// Row order of a day: open before done, pinned first, by start minute (none last), by sort order;
// ties keep the list order.
bool row_before(const PlannerItem& a, const PlannerItem& b);

}  // namespace velto::ui
