/*
 * Fills a new plan with starter content at most once. `seed_demo_data` runs everything in one
 * store transaction: it returns early if the seeded mark is set, marks a plan that already has a
 * readable planner item as seeded without writing, and otherwise reads the preferences for
 * language and use case. It then calls `write_starter_records` and sets the mark. The records are
 * linked by id: a goal with its steps, two dated items tied to that goal, a board with three
 * columns, and an undated item placed in the board's first column.
 */
#include "storage/starter_content.hpp"

#include <string>
#include <vector>

#include "calendar/dates.hpp"
#include "calendar/schedule_presets.hpp"
#include "core/clock.hpp"
#include "records/plan_records.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/prefs_store.hpp"
#include "storage/starter_texts.hpp"

namespace velto {
namespace {

// Every saver below is given version 1, and the goal, the items and the subtasks also carry it in
// their own version field.
constexpr int64_t kVersion = 1;
// Passed as the last argument of every saver call below, including `replace_daily_blocks`.
constexpr bool kLocalOnly = false;

// Saves the records one by one and returns the first failing status. Because the only caller runs
// it inside one transaction, saves already made are rolled back with that failure.
Status write_starter_records(const LocalStore& store, bool english, UseCase use_case, StarterBlocks blocks) {
  auto text = [english](StarterText id) { return std::string(starter_text(id, english)); };
  const std::string today = today_ymd();
  const std::string tomorrow = add_days(today, 1);
  const int64_t now = now_unix_ms();

  // Only `StarterBlocks::Preset` replaces the daily blocks; with any other value the existing
  // blocks stay as they are.
  if (blocks == StarterBlocks::Preset) {
    if (auto s = replace_daily_blocks(store, preset_time_blocks(use_case, english), kLocalOnly); !s) return s;
  }

  Goal goal;
  goal.id = new_uuid_string();
  goal.title = text(StarterText::GoalTitle);
  goal.description = text(StarterText::GoalDescription);
  goal.period_type = GoalPeriod::Month;
  goal.target_date = add_days(today, 30);
  goal.status = GoalStatus::Active;
  goal.is_pinned_to_week = true;
  goal.color_token = "mint";
  // The creation time in Unix milliseconds serves as the goal's sort key.
  goal.sort_order = now;
  goal.version = kVersion;
  if (auto s = save_goal(store, goal.id, goal, kVersion, kLocalOnly); !s) return s;

  struct StepSpec {
    StarterText title;
    bool done;
  };
  // One finished step and two open ones; `position++` gives them sort orders 0, 1 and 2.
  const StepSpec steps[] = {{StarterText::StepFixedHours, true},
                            {StarterText::StepCaptureTasks, false},
                            {StarterText::StepWrapUp, false}};
  int64_t position = 0;
  for (const StepSpec& spec : steps) {
    GoalStep step;
    step.id = new_uuid_string();
    step.goal_id = goal.id;
    step.title = text(spec.title);
    step.is_done = spec.done;
    step.sort_order = position++;
    if (auto s = save_goal_step(store, step.id, step, kVersion, kLocalOnly); !s) return s;
  }

  // Sets the fields the three items share. Each caller then gives its copy its own id, title and
  // placement.
  auto base_item = [&] {
    PlannerItem item;
    item.kind = ItemKind::Task;
    item.status = ItemStatus::Todo;
    item.created_at = now;
    item.updated_at = now;
    item.version = kVersion;
    return item;
  };

  PlannerItem first = base_item();
  first.id = new_uuid_string();
  first.title = text(StarterText::ItemPriorities);
  first.notes = text(StarterText::ItemPrioritiesNotes);
  first.scheduled_date = today;
  // 16 * 60 = 960 minutes, the same units as `duration_minutes`.
  first.start_minute = 16 * 60;
  first.duration_minutes = 60;
  first.is_pinned = true;
  first.priority = 2;
  first.goal_id = goal.id;
  first.sort_order = 1;
  if (auto s = save_planner_item(store, first.id, first, kVersion, kLocalOnly); !s) return s;

  struct SubtaskSpec {
    StarterText title;
    bool done;
  };
  const SubtaskSpec subtasks[] = {{StarterText::SubtaskCheckBudget, true},
                                  {StarterText::SubtaskPickTasks, false},
                                  {StarterText::SubtaskStartFocus, false}};
  // Reset so the subtasks are numbered 0, 1, 2 like the steps.
  position = 0;
  for (const SubtaskSpec& spec : subtasks) {
    ItemSubtask subtask;
    subtask.id = new_uuid_string();
    subtask.item_id = first.id;
    subtask.title = text(spec.title);
    subtask.is_done = spec.done;
    subtask.sort_order = position++;
    subtask.updated_at = now;
    subtask.version = kVersion;
    if (auto s = save_item_subtask(store, subtask.id, subtask, kVersion, kLocalOnly); !s) return s;
  }

  PlannerItem second = base_item();
  second.id = new_uuid_string();
  second.title = text(StarterText::ItemDeepWork);
  second.scheduled_date = tomorrow;
  second.start_minute = 19 * 60;
  second.duration_minutes = 90;
  second.priority = 1;
  second.goal_id = goal.id;
  second.sort_order = 2;
  if (auto s = save_planner_item(store, second.id, second, kVersion, kLocalOnly); !s) return s;

  Board board;
  board.id = new_uuid_string();
  board.title = text(StarterText::BoardTitle);
  board.icon_key = "layers";
  board.color_token = "violet";
  board.view_mode = BoardViewMode::Kanban;
  board.is_archived = false;
  board.sort_order = 1;
  board.version = kVersion;
  if (auto s = save_board(store, board.id, board, kVersion, kLocalOnly); !s) return s;

  const StarterText columns[] = {StarterText::ColumnToDo, StarterText::ColumnInProgress, StarterText::ColumnDone};
  std::string first_column_id;
  position = 0;
  for (StarterText title : columns) {
    BoardColumn column;
    column.id = new_uuid_string();
    column.board_id = board.id;
    column.title = text(title);
    column.sort_order = position++;
    // Keeps the id of the first column saved, ColumnToDo, so the third item can be placed in it.
    if (first_column_id.empty()) first_column_id = column.id;
    if (auto s = save_board_column(store, column.id, column, kVersion, kLocalOnly); !s) return s;
  }

  // Has no scheduled date or start minute; it belongs to the board instead of the calendar.
  PlannerItem third = base_item();
  third.id = new_uuid_string();
  third.title = text(StarterText::ItemConnectCloud);
  third.duration_minutes = 30;
  third.priority = 1;
  third.board_id = board.id;
  third.board_column_id = first_column_id;
  third.sort_order = 1;
  return save_planner_item(store, third.id, third, kVersion, kLocalOnly);
}

}  // namespace

// Returns success without writing when the mark is already set or the plan has items, so calling
// it again is harmless.
Status seed_demo_data(const LocalStore& store, StarterBlocks blocks) {
  return store.transaction([&]() -> Status {
    auto mark = meta_get(store, kMetaSeeded);
    if (!mark) return std::unexpected(std::move(mark.error()));
    // Once the mark exists, nothing is seeded again, even if the plan has since been emptied.
    if (*mark) return {};

    // A plan with one readable item is not empty; rows that do not read are not items.
    bool has_items = false;
    // The callback returns false after the first item that parses, which stops the scan. Rows that
    // fail to parse leave `has_items` false and the scan goes on.
    auto scan = for_each_entity_text_while(store, entity_type::kPlannerItems, [&](std::string_view text) {
      has_items = planner_item_from_text(text).has_value();
      return !has_items;
    });
    if (!scan) return scan;
    // An existing plan is marked as seeded without any content being added, so later calls skip
    // the scan.
    if (has_items) return meta_set(store, kMetaSeeded, "1");

    auto prefs = load_prefs(store);
    if (!prefs) return std::unexpected(std::move(prefs.error()));
    const bool english = prefs->locale == Locale::En;
    // With no use case stored, the presets for `UseCase::Both` are used.
    const UseCase use_case = prefs->use_case.value_or(UseCase::Both);

    if (auto s = write_starter_records(store, english, use_case, blocks); !s) return s;
    return meta_set(store, kMetaSeeded, "1");
  });
}

}  // namespace velto
