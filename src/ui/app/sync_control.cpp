#include "ui/app/sync_control.hpp"

#include <algorithm>

#include "storage/snapshot.hpp"

namespace velto::ui {

std::optional<std::string> first_active_board(const std::vector<Board>& boards) {
  for (const auto& board : boards) {
    if (!board.is_archived) return board.id;
  }
  return std::nullopt;
}

void replace_plan(VeltoApp& app, LocalSnapshot&& snapshot) {
  app.items = std::move(snapshot.items);
  app.subtasks = std::move(snapshot.subtasks);
  app.goals = std::move(snapshot.goals);
  app.goal_steps = std::move(snapshot.goal_steps);
  app.boards = std::move(snapshot.boards);
  app.board_columns = std::move(snapshot.board_columns);
  app.busy_days = std::move(snapshot.busy_days);
  app.daily_blocks = std::move(snapshot.daily_blocks);
  app.wrap_ups = std::move(snapshot.wrap_ups);
  app.pending_outbox = snapshot.pending_outbox;
}

void reload_snapshot(VeltoApp& app, AppContext& cx) {
  follow_today(app, cx.app().clock());
  auto snapshot = load_snapshot(app.store);
  if (!snapshot) return;
  replace_plan(app, std::move(*snapshot));

  const bool selection_shown =
      app.selected_board && std::any_of(app.boards.begin(), app.boards.end(), [&](const Board& b) {
        return b.id == *app.selected_board && !b.is_archived;
      });
  if (!selection_shown) {
    auto fallback = first_active_board(app.boards);
    if (fallback != app.selected_board) app.card_form_column.reset();
    app.selected_board = std::move(fallback);
  }
  cx.notify();
}

}  // namespace velto::ui
