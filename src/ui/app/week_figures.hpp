#pragma once
// The shown week's figures: its days with their items, busy records and loads, the week's
// totals, today's time budget and the count of open items due within three days.
//
// They are derived data of the controller: worked out from the plan lists, the preferences
// that name and size the days, the shown week and today, and kept in `VeltoApp` until one of
// these changes (see `week_figures`). The figures hold copies of the shown week's items, their
// subtasks and busy records, and the day lists point into these copies: whatever the plan lists
// do later, what the figures point to lives as long as the figures.
//
// A long title is not copied: its item is held without it and the title is the plan's shared
// buffer of it (plan_texts.hpp), handed on across changes of the lists while its letters stay
// the same, so that a change of the plan or of the language costs what the week's short records
// do, not the length of its titles.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calendar/time_blocks.hpp"
#include "calendar/week_strip.hpp"
#include "records/app_preferences.hpp"
#include "records/planner_item.hpp"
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

// Everything the figures are worked out from besides the lists' contents.
struct WeekFiguresBasis {
  uint64_t plan_changes = 0;  // VeltoApp::plan_changes
  std::string week_anchor;
  std::string today;
  uint8_t week_start_day = 0;
  CalendarSystem calendar_system{};
  Locale locale{};
  NumeralSystem numeral_system{};
  int32_t daily_capacity_minutes = 0;
  bool highlight_weekends = false;
  friend bool operator==(const WeekFiguresBasis&, const WeekFiguresBasis&) = default;
};

struct WeekFigures {
  WeekFigures() = default;
  WeekFigures(WeekFigures&&) = default;
  WeekFigures& operator=(WeekFigures&&) = default;
  // A copy's day lists would point into the original's records.
  WeekFigures(const WeekFigures&) = delete;
  WeekFigures& operator=(const WeekFigures&) = delete;

  WeekFiguresBasis basis;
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

  // The records the lists above point to. An item whose title is long holds an empty one: its
  // title is `held_titles` at the item's index (null where the item holds its own); read a held
  // item's title through title_of.
  std::vector<PlannerItem> held_items;
  std::vector<std::shared_ptr<const std::string>> held_titles;
  std::vector<ItemSubtask> held_subtasks;
  std::vector<BusyDay> held_busy_days;

  // The title of `item`, one of the held items.
  const std::string& title_of(const PlannerItem& item) const {
    const std::shared_ptr<const std::string>& shared = shared_title_of(item);
    return shared ? *shared : item.title;
  }
  // The shared buffer of a held item's long title; null for a title the item holds.
  const std::shared_ptr<const std::string>& shared_title_of(const PlannerItem& item) const {
    static const std::shared_ptr<const std::string> none;
    if (held_items.empty() || &item < held_items.data() || &item >= held_items.data() + held_items.size()) {
      return none;
    }
    return held_titles[static_cast<size_t>(&item - held_items.data())];
  }

  const std::vector<const ItemSubtask*>* subtasks_of(std::string_view item_id) const {
    auto it = subtasks.find(item_id);
    return it == subtasks.end() || it->second.empty() ? nullptr : &it->second;
  }
};

// What the figures of `app` are worked out from now.
WeekFiguresBasis week_figures_basis(const VeltoApp& app);

// The figures worked out afresh.
WeekFigures compute_week_figures(const VeltoApp& app);

// Whether two held items (of these figures or others) are the same record with the same title:
// a shared title compares at once when both share one buffer.
bool same_held_item(const WeekFigures& a, const PlannerItem& x, const WeekFigures& b, const PlannerItem& y);

// The figures of `app`: the kept ones while their basis is the app's, else worked out afresh
// and kept in `app` in their place.
std::shared_ptr<const WeekFigures> week_figures(const VeltoApp& app);

// Row order of a day: open before done, pinned first, by start minute (none last), by sort order;
// ties keep the list order.
bool row_before(const PlannerItem& a, const PlannerItem& b);

}  // namespace velto::ui
