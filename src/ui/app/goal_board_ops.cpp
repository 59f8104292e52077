/*
 * Goal and board edits, each built the same way: an add reads its form line, builds new records
 * with ids and sort orders taken from the same clock reading, and hands save_plan_change three
 * closures. The write stores every record, the show puts them in the app's lists, and the
 * take_back undoes the show. Updates and deletes copy the loaded record first so take_back can
 * restore it. The shared state is the loaded lists and the open form markers (goal_step_form,
 * selected_board, card_form_column). Each add of a parent then calls offer_lines, so a child line
 * waiting for that parent returns.
 */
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
#include "ui/app/plan_saves.hpp"

namespace velto::ui {

namespace {

// Days from today to a new goal's target date. Custom, and any value the switch does not name,
// fall through to 45; a Quarter goal, for example, targets today plus 90 days.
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

// A line's field `index` without surrounding white space; none when nothing is left.
std::optional<std::string> line_text(const Draft& line, std::size_t index) {
  // Both a missing field and a field of only white space give none; a line holding just a title
  // therefore has no description.
  if (index >= line.texts.size()) return std::nullopt;
  const std::string_view trimmed = trim_white_space(line.texts[index].second);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// A submit of a form with a blank title stores nothing; into an empty form it brings back the
// line waiting for it.
void blank_submit(VeltoApp& app, AppContext& cx, TypedForm form, bool from_fields) {
  // A line submitted again without its fields (from_fields false) is simply dropped here.
  if (from_fields) offer_lines(app, cx, form);
}

// A record by id in the lists; none when it is not there.
template <class T>
std::optional<T> shown_record(const std::vector<T>& list, std::string_view id) {
  // Returns a copy, so a take_back can still put the record back after show has erased it from the
  // list.
  const auto found = std::find_if(list.begin(), list.end(), [&](const T& r) { return r.id == id; });
  if (found == list.end()) return std::nullopt;
  return *found;
}

}  // namespace

void add_goal(VeltoApp& app, AppContext& cx) {
  add_goal_line(app, cx, read_form(app, TypedForm::Goal, {}), true);
}

void add_goal_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields) {
  const std::optional<std::string> title = line_text(line, 0);
  // A blank title returns before the clock is read, so no list, form marker or store is touched.
  if (!title) return blank_submit(app, cx, TypedForm::Goal, from_fields);
  // Runs before app.today is read for the target date below.
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  // Changes are queued for sync only when the plan has an owner; the same flag goes to every save
  // call.
  const bool queued = plan_owner(app).has_value();

  Goal goal;
  goal.id = new_uuid_v7_at(now);
  goal.owner_id = plan_owner(app);
  goal.title = *title;
  goal.description = line_text(line, 1);
  goal.period_type = app.new_goal_period;
  // For example, with the Month chip chosen, target_date is app.today plus 30 days.
  goal.target_date = add_days(app.today, goal_period_days(app.new_goal_period));
  goal.status = GoalStatus::Active;
  goal.is_pinned_to_week = true;
  goal.color_token = "mint";
  goal.sort_order = now;
  // Version 1 matches the version passed to save_goal in the write.
  goal.version = 1;

  // Kept so a refused save can restore the step form. It is restored only if the form still points
  // at this goal, which leaves a form the user opened since untouched.
  const std::optional<std::string> form_before = app.goal_step_form;
  // The new goal's card shows its step input at once.
  app.goal_step_form = goal.id;
  // The ids created from this line; the board add lists its columns here too.
  line.made = {goal.id};
  save_plan_change(
      app, cx,
      {.write = [goal,
                 queued](const LocalStore& store) { return save_goal(store, goal.id, goal, 1, queued); },
       .show = [goal](VeltoApp& a) { put_shown(a.goals, goal); },
       .take_back =
           [goal, form_before](VeltoApp& a) {
             erase_shown(a.goals, goal.id);
             if (a.goal_step_form == goal.id) a.goal_step_form = form_before;
           },
       .typed = std::move(line),
       .from_fields = from_fields,
       .queued = queued});
  // A step line that waited for this goal's first save comes back under it.
  offer_lines(app, cx, TypedForm::GoalStep);
}

void delete_goal(VeltoApp& app, AppContext& cx, std::string_view goal_id) {
  follow_today(app, cx.app().clock());
  const bool queued = plan_owner(app).has_value();
  // May be none; take_back then restores only the steps. Only steps loaded at this moment are
  // deleted and restored.
  const std::optional<Goal> goal = shown_record(app.goals, goal_id);
  std::vector<GoalStep> steps;
  for (const GoalStep& step : app.goal_steps) {
    if (step.goal_id == goal_id) steps.push_back(step);
  }
  // The goal goes with all of its steps, or nothing goes.
  auto write = [id = std::string(goal_id), steps, queued](const LocalStore& store) -> Status {
    // Each deletion returns at the first refusal and passes that error on, so the transaction
    // around the write can drop everything.
    if (auto gone = delete_entity(store, kGoalsEntity, id, deletion_marker(id), queued, std::nullopt); !gone)
      return gone;
    for (const GoalStep& step : steps) {
      if (auto gone =
              delete_entity(store, kGoalStepsEntity, step.id, deletion_marker(step.id), queued, std::nullopt);
          !gone)
        return gone;
    }
    return {};
  };
  auto show = [id = std::string(goal_id), steps](VeltoApp& a) {
    erase_shown(a.goals, id);
    for (const GoalStep& step : steps) erase_shown(a.goal_steps, step.id);
  };
  auto take_back = [goal, steps](VeltoApp& a) {
    if (goal) put_shown(a.goals, *goal);
    for (const GoalStep& step : steps) put_shown(a.goal_steps, step);
  };
  // No typed line is passed, so a refusal gives nothing back to a form.
  save_plan_change(app, cx, {.write = write, .show = show, .take_back = take_back, .queued = queued});
}

void add_goal_step(VeltoApp& app, AppContext& cx, std::string_view goal_id) {
  add_goal_step_line(app, cx, read_form(app, TypedForm::GoalStep, std::string(goal_id)), true);
}

void add_goal_step_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields) {
  const std::optional<std::string> title = line_text(line, 0);
  if (!title) return blank_submit(app, cx, TypedForm::GoalStep, from_fields);
  // The step's goal comes from the line's record, not from an open form, so a resubmitted line
  // still lands under its goal.
  const std::string goal_id = line.record;
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool queued = plan_owner(app).has_value();

  GoalStep step;
  step.id = new_uuid_v7_at(now);
  step.goal_id = goal_id;
  step.title = *title;
  step.is_done = false;
  step.sort_order = now;

  // The step is filed under its goal's shown key, so it waits for a goal whose first save is still
  // pending.
  save_plan_change(
      app, cx,
      {.write = [step,
                 queued](const LocalStore& store) { return save_goal_step(store, step.id, step, 1, queued); },
       .show = [step](VeltoApp& a) { put_shown(a.goal_steps, step); },
       .take_back = [id = step.id](VeltoApp& a) { erase_shown(a.goal_steps, id); },
       .typed = std::move(line),
       .from_fields = from_fields,
       .under = {shown_key<Goal>(goal_id)},
       .queued = queued});
}

void toggle_goal_pinned(VeltoApp& app, AppContext& cx, std::string_view goal_id) {
  const auto found =
      std::find_if(app.goals.begin(), app.goals.end(), [&](const Goal& g) { return g.id == goal_id; });
  // An unknown id returns before the clock is read.
  if (found == app.goals.end()) return;
  follow_today(app, cx.app().clock());
  const bool queued = plan_owner(app).has_value();
  // The whole loaded goal is kept, so take_back restores every field, not just the pin.
  const Goal before = *found;
  Goal goal = before;
  goal.is_pinned_to_week = !goal.is_pinned_to_week;
  save_plan_change(app, cx,
                   {.write =
                        [goal, queued](const LocalStore& store) {
                          // Saved with the goal's loaded version, whereas new records are always
                          // written with version 1.
                          return save_goal(store, goal.id, goal, goal.version, queued);
                        },
                    .show = [goal](VeltoApp& a) { put_shown(a.goals, goal); },
                    .take_back = [before](VeltoApp& a) { put_shown(a.goals, before); },
                    .queued = queued});
}

void add_board(VeltoApp& app, AppContext& cx) {
  add_board_line(app, cx, read_form(app, TypedForm::Board, {}), true);
}

void add_board_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields) {
  const std::optional<std::string> title = line_text(line, 0);
  if (!title) return blank_submit(app, cx, TypedForm::Board, from_fields);
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool queued = plan_owner(app).has_value();
  // Any locale other than English takes the Persian column titles.
  const bool persian = app.prefs.locale != Locale::En;

  Board board;
  board.id = new_uuid_v7_at(now);
  board.owner_id = plan_owner(app);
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
    // Starting columns sort by position 0, 1, 2…, while a column added later takes a millisecond
    // time as its order and so sorts after them.
    column.sort_order = static_cast<int64_t>(i);
    columns.push_back(std::move(column));
  }

  const std::optional<std::string> selected_before = app.selected_board;
  // The new board is selected at once; take_back restores the earlier selection only if this board
  // is still the selected one.
  app.selected_board = board.id;
  line.made = {board.id};
  for (const BoardColumn& column : columns) line.made.push_back(column.id);
  // A board is never stored without its columns.
  auto write = [board, columns, queued](const LocalStore& store) -> Status {
    // The board is stored first, then each column; the first refusal returns its error.
    if (auto saved = save_board(store, board.id, board, 1, queued); !saved) return saved;
    for (const BoardColumn& column : columns) {
      if (auto saved = save_board_column(store, column.id, column, 1, queued); !saved) return saved;
    }
    return {};
  };
  auto show = [board, columns](VeltoApp& a) {
    put_shown(a.boards, board);
    for (const BoardColumn& column : columns) put_shown(a.board_columns, column);
  };
  auto take_back = [board, columns, selected_before](VeltoApp& a) {
    erase_shown(a.boards, board.id);
    for (const BoardColumn& column : columns) erase_shown(a.board_columns, column.id);
    if (a.selected_board == board.id) a.selected_board = selected_before;
  };
  save_plan_change(app, cx,
                   {.write = write,
                    .show = show,
                    .take_back = take_back,
                    .typed = std::move(line),
                    .from_fields = from_fields,
                    .queued = queued});
  // A column line that waited for this board's first save comes back under it.
  offer_lines(app, cx, TypedForm::BoardColumn);
}

void add_board_column(VeltoApp& app, AppContext& cx) {
  // With no board selected the form is not read, so its text stays.
  if (!app.selected_board) return;
  add_board_column_line(app, cx, read_form(app, TypedForm::BoardColumn, *app.selected_board), true);
}

void add_board_column_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields) {
  const std::optional<std::string> title = line_text(line, 0);
  if (!title) return blank_submit(app, cx, TypedForm::BoardColumn, from_fields);
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool queued = plan_owner(app).has_value();

  BoardColumn column;
  column.id = new_uuid_v7_at(now);
  // The column's board is the line's record, and its id is recorded as made before the save.
  column.board_id = line.record;
  line.made = {column.id};
  column.title = *title;
  // A time in milliseconds: added columns sort after the ones a board starts with.
  column.sort_order = now;

  save_plan_change(app, cx,
                   {.write =
                        [column, queued](const LocalStore& store) {
                          return save_board_column(store, column.id, column, 1, queued);
                        },
                    .show = [column](VeltoApp& a) { put_shown(a.board_columns, column); },
                    .take_back = [id = column.id](VeltoApp& a) { erase_shown(a.board_columns, id); },
                    .typed = std::move(line),
                    .from_fields = from_fields,
                    .under = {shown_key<Board>(column.board_id)},
                    .queued = queued});
}

namespace {

// The board id is passed separately because the line's record holds the column id.
void add_card(VeltoApp& app, AppContext& cx, std::string board_id, Draft line, bool from_fields) {
  const std::optional<std::string> title = line_text(line, 0);
  if (!title) return blank_submit(app, cx, TypedForm::BoardCard, from_fields);
  const std::string column_id = line.record;
  follow_today(app, cx.app().clock());
  const int64_t now = cx.app().clock().now_unix_ms();
  const bool queued = plan_owner(app).has_value();

  PlannerItem card;
  card.id = new_uuid_v7_at(now);
  card.owner_id = plan_owner(app);
  card.title = *title;
  card.kind = ItemKind::Task;
  card.status = ItemStatus::Todo;
  // A card is a to-do task scheduled for today, with the default task duration from the
  // preferences.
  card.scheduled_date = app.today;
  card.duration_minutes = app.prefs.default_task_duration_minutes;
  card.is_pinned = false;
  card.priority = 0;
  card.board_id = board_id;
  card.board_column_id = column_id;
  card.sort_order = now;
  card.created_at = now;
  card.updated_at = now;
  card.version = 1;

  save_plan_change(
      app, cx,
      {.write = [card, queued](
                    const LocalStore& store) { return save_planner_item(store, card.id, card, 1, queued); },
       .show = [card](VeltoApp& a) { put_shown(a.items, card); },
       .take_back = [id = card.id](VeltoApp& a) { erase_shown(a.items, id); },
       .typed = std::move(line),
       .from_fields = from_fields,
       .under = {shown_key<BoardColumn>(column_id)},
       .queued = queued});
}

}  // namespace

void add_board_card(VeltoApp& app, AppContext& cx, std::string_view board_id, std::string_view column_id) {
  add_card(app, cx, std::string(board_id), read_form(app, TypedForm::BoardCard, std::string(column_id)),
           true);
}

void add_board_card_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields) {
  const auto column = std::find_if(app.board_columns.begin(), app.board_columns.end(),
                                   [&](const BoardColumn& c) { return c.id == line.record; });
  // A column that is not loaded drops the line without changing anything; otherwise the board
  // comes from the column.
  if (column == app.board_columns.end()) return;
  add_card(app, cx, column->board_id, std::move(line), from_fields);
}

void open_goal_step_form(VeltoApp& app, AppContext& cx, std::string_view goal_id) {
  // The form marker is set before offer_lines, so a line waiting for this goal returns into the
  // form now open.
  app.goal_step_form = std::string(goal_id);
  offer_lines(app, cx, TypedForm::GoalStep);
  cx.notify();
}

void select_board(VeltoApp& app, AppContext& cx, std::string_view board_id) {
  app.selected_board = std::string(board_id);
  // The card form closes, since its column belonged to the board selected before.
  app.card_form_column.reset();
  offer_lines(app, cx, TypedForm::BoardColumn);
  offer_lines(app, cx, TypedForm::BoardCard);
  cx.notify();
}

void open_card_form(VeltoApp& app, AppContext& cx, std::string_view column_id) {
  app.card_form_column = std::string(column_id);
  offer_lines(app, cx, TypedForm::BoardCard);
  cx.notify();
}

void move_item_to_column(VeltoApp& app, AppContext& cx, std::string_view item_id,
                         std::string_view column_id) {
  const auto found =
      std::find_if(app.items.begin(), app.items.end(), [&](const PlannerItem& i) { return i.id == item_id; });
  if (found == app.items.end()) return;
  follow_today(app, cx.app().clock());
  const bool queued = plan_owner(app).has_value();
  const PlannerItem before = *found;
  PlannerItem item = before;
  item.board_column_id = std::string(column_id);
  // updated_at is refreshed, but the version stays the loaded one, which is passed to
  // save_planner_item.
  item.updated_at = cx.app().clock().now_unix_ms();
  save_plan_change(app, cx,
                   {.write =
                        [item, queued](const LocalStore& store) {
                          return save_planner_item(store, item.id, item, item.version, queued);
                        },
                    .show = [item](VeltoApp& a) { put_shown(a.items, item); },
                    .take_back = [before](VeltoApp& a) { put_shown(a.items, before); },
                    .queued = queued});
}

}  // namespace velto::ui
