#pragma once
// Saving the task editor, the pin of an item row, stepping a day's busy level and saving the
// weekly wrap-up.

#include <string_view>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// Stores the open editor's item with its checklist in one go: the typed title (a blank title
// does nothing), notes, date and start time, a typed step not yet added, steps removed in the
// editor deleted. A date that is not a real "YYYY-MM-DD" day keeps the editor open with its
// message. Otherwise the editor closes and the item shows at once, and the change is stored
// beside the window; a store that refuses it takes the change back out and opens the editor
// again on the same draft with its message (unless another editor was opened meanwhile).
void save_item_editor(VeltoApp& app, AppContext& cx);

// Flips the pin of a listed item; an unknown id changes nothing.
void toggle_item_pinned(VeltoApp& app, AppContext& cx, std::string_view item_id);

// Moves `date` one step along normal -> reduced -> busy -> unavailable -> normal, starting
// from the date's last listed record (a date without one becomes reduced).
void cycle_busy_day(VeltoApp& app, AppContext& cx, std::string_view date);

// Stores the review of the wrap-up week (its notes, mood and the week's figures) beside the
// window and, once the store answered, tells in the notice whether it was stored.
void save_weekly_wrapup(VeltoApp& app, AppContext& cx);

}  // namespace velto::ui
