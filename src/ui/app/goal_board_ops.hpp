#pragma once
// Goals and kanban boards: adding and deleting goals, their steps and the pin to the week;
// adding boards (with their three starting columns), columns and cards, and moving a card to
// another column.
//
// Each add reads its form (trimmed; a blank title ends it at once, changing nothing but for
// bringing back a refused line waiting for the empty form), shows its records at once, empties
// the form and saves the records in one transaction beside the window (see plan_saves.hpp);
// once they are stored a signed-in account starts a sync. A write the store refuses takes the
// records back out, gives the typed line back to its form and record (see drafts.hpp)
// and shows the could-not-save notice. A step, card or column added under a record whose own
// save is still pending waits for it and is refused with it.

#include <string_view>

#include "ui/app/app_state.hpp"
#include "ui/app/drafts.hpp"

namespace velto::ui {

// A goal from the title and description inputs, for the new-goal period chip; its step form
// opens at once.
void add_goal(VeltoApp& app, AppContext& cx);
// Deletes the goal and its loaded steps together; items that name the goal stay.
void delete_goal(VeltoApp& app, AppContext& cx, std::string_view goal_id);
// A step from the goal-step input; the step form stays open for the next one.
void add_goal_step(VeltoApp& app, AppContext& cx, std::string_view goal_id);
// Flips a loaded goal's pin to the week; an unknown id changes nothing.
void toggle_goal_pinned(VeltoApp& app, AppContext& cx, std::string_view goal_id);

// A board from the board-name input with its three columns; it becomes the selected board.
void add_board(VeltoApp& app, AppContext& cx);
// A column from the column-name input for the selected board (none selected: nothing). It
// sorts after the columns a board starts with.
void add_board_column(VeltoApp& app, AppContext& cx);
// A task for today from the card-title input, placed in the board's column.
void add_board_card(VeltoApp& app, AppContext& cx, std::string_view board_id, std::string_view column_id);
// The adds above from a form line already read: from the form's fields (`from_fields`, which
// are emptied) or, for a line submitted again by a close, without them. The step's goal, the
// column's board and the card's column are the line's record.
void add_goal_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields);
void add_goal_step_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields);
void add_board_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields);
void add_board_column_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields);
void add_board_card_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields);

// Opening a form for a record: the step form of a goal, a board (with its column form), the
// card form of a column. A refused line typed there for that record comes back into it.
void open_goal_step_form(VeltoApp& app, AppContext& cx, std::string_view goal_id);
void select_board(VeltoApp& app, AppContext& cx, std::string_view board_id);
void open_card_form(VeltoApp& app, AppContext& cx, std::string_view column_id);

// Places a loaded item in another column of its board; an unknown id changes nothing.
void move_item_to_column(VeltoApp& app, AppContext& cx, std::string_view item_id, std::string_view column_id);

}  // namespace velto::ui
