#pragma once
// Saving the task editor, the pin of an item row, stepping a day's busy level and saving the
// weekly wrap-up.

#include <cstddef>
#include <string_view>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// Stores the open editor's item with its checklist in one go: the typed title (a blank title
// does nothing), notes, date and start time, a typed step not yet added, steps removed in the
// editor deleted. A date that is not a real "YYYY-MM-DD" day keeps the editor open with its
// message. Otherwise the editor closes and the item shows at once, and the change is stored
// beside the window; a store that refuses it takes the change back out and keeps the draft
// for its own item's editor (see drafts.hpp). A refused draft waiting for this editor to close
// opens next.
void save_item_editor(VeltoApp& app, AppContext& cx);
// Stores an editor's draft as Save does (its typed texts, not the inputs'); `from_editor`: the
// open editor's Save, false for a draft stored again without it (by a close).
void store_editor_draft(VeltoApp& app, AppContext& cx, ItemEditor draft, bool from_editor = false);

// Flips the pin of a listed item; an unknown id changes nothing.
void toggle_item_pinned(VeltoApp& app, AppContext& cx, std::string_view item_id);

// Moves `date` one step along normal -> reduced -> busy -> unavailable -> normal, starting
// from the date's last listed record (a date without one becomes reduced).
void cycle_busy_day(VeltoApp& app, AppContext& cx, std::string_view date);

// Stores the review of the wrap-up week (its notes, mood and the week's figures) beside the
// window and, once the store answered, tells in the notice whether it was stored. A refusal
// keeps the notes and mood for that week's wrap-up (see drafts.hpp).
void save_weekly_wrapup(VeltoApp& app, AppContext& cx);
// Stores a wrap-up draft as Save does, for its own week; `from_form`: the form's Save.
void store_wrapup_draft(VeltoApp& app, AppContext& cx, WrapUpDraft draft, bool from_form = false);

}  // namespace velto::ui
