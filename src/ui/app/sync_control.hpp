#pragma once
// The controller's side of cloud sync and of reloading the plan from the store.

#include <optional>
#include <string>
#include <vector>

#include "records/goal_board.hpp"
#include "storage/snapshot.hpp"
#include "ui/app/app_state.hpp"

namespace velto::ui {

// The id of the first board that is not archived, in list order; none when there is none.
std::optional<std::string> first_active_board(const std::vector<Board>& boards);

// Takes the snapshot's nine record lists and pending-outbox count into the state (the only
// place that does; the preferences, device id and cursor of the snapshot are not taken).
void replace_plan(VeltoApp& app, LocalSnapshot&& snapshot);

// Loads the plan again and replaces the nine record lists and the pending-outbox count; the
// preferences and the device id stay. A selected board that is missing, gone or archived
// gives way to the first active one, and the card form of the old board closes. A load that
// fails changes nothing. Asks for a redraw.
void reload_snapshot(VeltoApp& app, AppContext& cx);

}  // namespace velto::ui
