#pragma once
// Planner items from their rows and from the task editor: opening the editor on a new or an
// existing item, the editor's working-copy changes (chips, toggles, checklist steps), the done
// marks of items and of their stored steps, and deleting the edited item with its steps.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// The start time the editor offers when an item has none: 16:00.
inline constexpr int32_t kEditorDefaultStartMinute = 960;

// A clock time as the editor shows it: 1440 or more is "24:00", below 0 counts as 0,
// otherwise "HH:MM" with two digits each (545 gives "09:05").
std::string clock_time_text(int32_t minute);
// The time input's text for a start minute; no start minute gives "16:00".
std::string editor_time_text(std::optional<int32_t> start_minute);

// Opens the editor on a new task for `date` (owned by the plan's account, the default
// duration when none is given). The five editor inputs show the new draft; an editor already
// open is dropped.
void open_new_item_editor(VeltoApp& app, AppContext& cx, std::string_view date,
                          std::optional<int32_t> start_minute, std::optional<int32_t> duration_minutes);
// Opens the editor on a copy of a listed item with copies of its stored steps; a refused draft
// of the item kept (see drafts.hpp) comes back in its place, and so does the newest typing of a
// save of the item that the lists do not show (see waiting_draft_of).
void open_item_editor(VeltoApp& app, AppContext& cx, const PlannerItem& item);
// Closes the editor without storing anything; the inputs keep their text. A refused draft it
// showed is kept, as typed, for the item's editor; one waiting for it to close opens next.
void close_item_editor(VeltoApp& app, AppContext& cx);

// The five inputs are views of the open editor's draft: `show_editor_texts` sets them from
// it, `take_editor_texts` reads what was typed into it. Neither does anything without an
// editor.
void show_editor_texts(VeltoApp& app);
void take_editor_texts(VeltoApp& app);
// What the five inputs hold now.
EditorTexts editor_inputs(const VeltoApp& app);

// Appends the typed step (trimmed) to the open editor's checklist and clears the step input.
// A blank step changes nothing; with no editor open the input is only cleared.
void add_editor_subtask(VeltoApp& app, AppContext& cx);

// Changes of the open editor's working copy (nothing is stored before the save). Each does
// nothing when no editor is open.
void toggle_editor_date(VeltoApp& app, AppContext& cx);
void toggle_editor_clock(VeltoApp& app, AppContext& cx);
void toggle_editor_notes(VeltoApp& app, AppContext& cx);
void toggle_editor_pin(VeltoApp& app, AppContext& cx);
void set_editor_duration(VeltoApp& app, AppContext& cx, int32_t minutes);
void set_editor_kind(VeltoApp& app, AppContext& cx, ItemKind kind);
// The checklist step at `index` (from 0): its done mark flipped, or the step removed (the
// later steps move up and keep their sort order). An index past the end is ignored.
void toggle_editor_subtask(VeltoApp& app, AppContext& cx, int32_t index);
void remove_editor_subtask(VeltoApp& app, AppContext& cx, int32_t index);

// Done goes back to to-do; any other status becomes done (stamped with the time). Completing
// the last open item of today raises the all-done celebration; a refused save takes it down
// again. An unknown id changes nothing.
void toggle_item_done(VeltoApp& app, AppContext& cx, std::string_view item_id);
// Whether every item of today that is not cancelled is done, as the lists show them.
bool todays_items_all_done(const VeltoApp& app);
// Flips the done mark of a stored checklist step; the item is not touched.
void toggle_subtask_done(VeltoApp& app, AppContext& cx, std::string_view subtask_id);

// Closes the editor and deletes its item together with the item's stored steps (the item's
// deletion first). Steps added in the editor and never saved vanish with it.
void delete_item(VeltoApp& app, AppContext& cx);

}  // namespace velto::ui
