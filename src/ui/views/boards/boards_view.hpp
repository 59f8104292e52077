#pragma once
// The kanban boards screen: the board tabs and the new-board form, then the shown board's
// columns side by side in a row that scrolls sideways, each with its cards (items placed in
// the column) and the add-card form, and a last card that adds a column.

#include <optional>
#include <string>
#include <vector>

#include "records/goal_board.hpp"
#include "records/planner_item.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

// What the board screen shows, worked out afresh each frame.
struct BoardFigures {
  std::vector<const Board*> active_boards;  // not archived, in list order
  // The selected board while it is an active board, else the first active board.
  std::optional<std::string> shown_board;
  // The shown board's columns by sort order (equal orders keep their list order).
  std::vector<const BoardColumn*> columns;
};
BoardFigures board_figures(const VeltoApp& app);

// The cards of a column: items placed in it that are not cancelled, in list order.
std::vector<const PlannerItem*> column_cards(const VeltoApp& app, const std::string& column_id);

Element render_boards_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);

// The tab of one active board, "brd-<id>" (`board` one of `app`'s boards).
Element board_tabs_next(const VeltoApp& app, const Board& board, const std::optional<std::string>& shown_board,
                        const Palette& palette, const WeakEntity<VeltoApp>& self);

}  // namespace velto::ui
