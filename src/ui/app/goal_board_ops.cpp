#include "ui/app/goal_board_ops.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "calendar/dates.hpp"
#include "calendar/text_scan.hpp"
#include "core/uuid.hpp"
#include "records/plan_records.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/sync_control.hpp"

namespace velto::ui {

namespace {

int64_t goal_period_days(GoalPeriod period) {
  switch (period) {
    case GoalPeriod::Month:
      return 30;
    case GoalPeriod::Quarter:
      return 90;
    case GoalPeriod::Year:
      return 365;
    case GoalPeriod::Custom:
      break;
  }
  return 45;
}

// The input's text without surrounding white space; none when nothing is left.
std::optional<std::string> read_input(const Entity<TextInput>& input) {
  const std::string text = text_input_text(input.read());
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> owner_of_new_record(const VeltoApp& app) {
  if (is_signed_in(app)) return app.user.id;
  return std::nullopt;
}

// What every operation does after its write: the plan is read again, the inputs it read are
// emptied and a queued change goes out; a refused write keeps what was typed and says that
// nothing was saved.
void finish_change(VeltoApp& app, AppContext& cx, const Status& stored, bool queued,
                   std::initializer_list<const Entity<TextInput>*> read_inputs = {}) {
  reload_snapshot(app, cx);
  if (stored) {
    for (const Entity<TextInput>* input : read_inputs) clear_input(*input);
    if (queued) start_sync(app, cx, false);
  } else {
    show_notice(app, std::string(kCouldNotSaveNotice.pick(is_persian(app))), NoticeKind::Failure);
  }
  cx.notify();
}

}  // namespace

void add_goal(VeltoApp& app, AppContext& cx) {
  const std::optional<std::string> title = read_input(app.goal_title_input);
  if (!title) return;
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool queued = is_signed_in(app);

  Goal goal;
  goal.id = new_uuid_v7_at(now);
  goal.owner_id = owner_of_new_record(app);
  goal.title = *title;
  goal.description = read_input(app.goal_description_input);
  goal.period_type = app.new_goal_period;
  goal.target_date = add_days(app.today, goal_period_days(app.new_goal_period));
  goal.status = GoalStatus::Active;
  goal.is_pinned_to_week = true;
  goal.color_token = "mint";
  goal.sort_order = now;
  goal.version = 1;

  const Status stored = save_goal(app.store, goal.id, goal, 1, queued);
  // The new goal's card shows its step input at once.
  if (stored) app.goal_step_form = goal.id;
  finish_change(app, cx, stored, queued, {&app.goal_title_input, &app.goal_description_input});
}

void delete_goal(VeltoApp& app, AppContext& cx, std::string_view goal_id) {
  follow_today(app, cx.app().clock());
  const bool queued = is_signed_in(app);
  std::vector<std::string> step_ids;
  for (const GoalStep& step : app.goal_steps) {
    if (step.goal_id == goal_id) step_ids.push_back(step.id);
  }
  // The goal goes with all of its steps, or nothing goes.
  const Status stored = app.store.transaction([&]() -> Status {
    if (auto gone =
            delete_entity(app.store, kGoalsEntity, goal_id, deletion_marker(goal_id), queued, std::nullopt);
        !gone)
      return gone;
    for (const std::string& id : step_ids) {
      if (auto gone =
              delete_entity(app.store, kGoalStepsEntity, id, deletion_marker(id), queued, std::nullopt);
          !gone)
        return gone;
    }
    return {};
  });
  finish_change(app, cx, stored, queued);
}

void add_goal_step(VeltoApp& app, AppContext& cx, std::string_view goal_id) {
  const std::optional<std::string> title = read_input(app.goal_step_input);
  if (!title) return;
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool queued = is_signed_in(app);

  GoalStep step;
  step.id = new_uuid_v7_at(now);
  step.goal_id = std::string(goal_id);
  step.title = *title;
  step.is_done = false;
  step.sort_order = now;

  const Status stored = save_goal_step(app.store, step.id, step, 1, queued);
  finish_change(app, cx, stored, queued, {&app.goal_step_input});
}

void toggle_goal_pinned(VeltoApp& app, AppContext& cx, std::string_view goal_id) {
  const auto found =
      std::find_if(app.goals.begin(), app.goals.end(), [&](const Goal& g) { return g.id == goal_id; });
  if (found == app.goals.end()) return;
  follow_today(app, cx.app().clock());
  const bool queued = is_signed_in(app);
  Goal goal = *found;
  goal.is_pinned_to_week = !goal.is_pinned_to_week;
  const Status stored = save_goal(app.store, goal.id, goal, goal.version, queued);
  finish_change(app, cx, stored, queued);
}

void add_board(VeltoApp& app, AppContext& cx) {
  const std::optional<std::string> title = read_input(app.board_name_input);
  if (!title) return;
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool queued = is_signed_in(app);
  const bool persian = app.prefs.locale != Locale::En;

  Board board;
  board.id = new_uuid_v7_at(now);
  board.owner_id = owner_of_new_record(app);
  board.title = *title;
  board.icon_key = "layers";
  board.color_token = "violet";
  board.view_mode = BoardViewMode::Kanban;
  board.is_archived = false;
  board.sort_order = now;
  board.version = 1;

  std::vector<BoardColumn> columns;
  for (std::size_t i = 0; i < kDefaultBoardColumns.size(); ++i) {
    BoardColumn column;
    column.id = new_uuid_v7_at(now);
    column.board_id = board.id;
    column.title = std::string(kDefaultBoardColumns[i].pick(persian));
    column.sort_order = static_cast<int64_t>(i);
    columns.push_back(std::move(column));
  }

  // A board is never stored without its columns.
  const Status stored = app.store.transaction([&]() -> Status {
    if (auto saved = save_board(app.store, board.id, board, 1, queued); !saved) return saved;
    for (const BoardColumn& column : columns) {
      if (auto saved = save_board_column(app.store, column.id, column, 1, queued); !saved) return saved;
    }
    return {};
  });
  if (stored) app.selected_board = board.id;
  finish_change(app, cx, stored, queued, {&app.board_name_input});
}

void add_board_column(VeltoApp& app, AppContext& cx) {
  if (!app.selected_board) return;
  const std::optional<std::string> title = read_input(app.column_name_input);
  if (!title) return;
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool queued = is_signed_in(app);

  BoardColumn column;
  column.id = new_uuid_v7_at(now);
  column.board_id = *app.selected_board;
  column.title = *title;
  // A time in milliseconds: added columns sort after the ones a board starts with.
  column.sort_order = now;

  const Status stored = save_board_column(app.store, column.id, column, 1, queued);
  finish_change(app, cx, stored, queued, {&app.column_name_input});
}

void add_board_card(VeltoApp& app, AppContext& cx, std::string_view board_id, std::string_view column_id) {
  const std::optional<std::string> title = read_input(app.card_title_input);
  if (!title) return;
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool queued = is_signed_in(app);

  PlannerItem card;
  card.id = new_uuid_v7_at(now);
  card.owner_id = owner_of_new_record(app);
  card.title = *title;
  card.kind = ItemKind::Task;
  card.status = ItemStatus::Todo;
  card.scheduled_date = app.today;
  card.duration_minutes = app.prefs.default_task_duration_minutes;
  card.is_pinned = false;
  card.priority = 0;
  card.board_id = std::string(board_id);
  card.board_column_id = std::string(column_id);
  card.sort_order = now;
  card.created_at = now;
  card.updated_at = now;
  card.version = 1;

  const Status stored = save_planner_item(app.store, card.id, card, 1, queued);
  finish_change(app, cx, stored, queued, {&app.card_title_input});
}

void move_item_to_column(VeltoApp& app, AppContext& cx, std::string_view item_id,
                         std::string_view column_id) {
  const auto found =
      std::find_if(app.items.begin(), app.items.end(), [&](const PlannerItem& i) { return i.id == item_id; });
  if (found == app.items.end()) return;
  follow_today(app, cx.app().clock());
  const bool queued = is_signed_in(app);
  PlannerItem item = *found;
  item.board_column_id = std::string(column_id);
  item.updated_at = cx.app().clock().now_unix_ms();
  const Status stored = save_planner_item(app.store, item.id, item, item.version, queued);
  finish_change(app, cx, stored, queued);
}

}  // namespace velto::ui
