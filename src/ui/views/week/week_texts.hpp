#pragma once
// Every text of the week page and of the busy days dialog, English and Persian. Texts with a
// "{}" take one value, in the order given beside them.

#include <string>
#include <string_view>

#include "records/enums.hpp"

namespace velto::ui {

struct WeekTexts {
  // Header
  std::string_view this_week, week_plan;
  std::string_view greeting;  // "{}" name, "{}" week range
  std::string_view prev_arrow, next_arrow, today;
  std::string_view jalali, gregorian;
  std::string_view daily_hours, busy_days, add_task;
  // Celebration
  std::string_view celebrate_named;  // "{}" name
  std::string_view celebrate, celebrate_body;
  // Today card
  std::string_view blocks_title, edit_hours, no_blocks_hint;
  std::string_view use_work, use_study, use_both, use_goals, use_unset;
  std::string_view taken, open_window, assign;
  std::string_view budget_title, budget_fixed, budget_blocks, budget_free, ring_free;
  // Quick capture and summary
  std::string_view capture, pinned, kind_trip, kind_event, kind_routine;
  std::string_view your_time, free_word, done, due_soon, items_word;
  std::string_view sync_status, sync_lost, focus_today;
  // Grid
  std::string_view overloaded, more_subtasks;  // "{}" hidden count
  std::string_view show_less;
  // Goals
  std::string_view goals_title, all_goals, no_goals;
  // Busy days dialog
  std::string_view busy_title, busy_hint;
};

const WeekTexts& week_texts(Locale locale);

}  // namespace velto::ui
