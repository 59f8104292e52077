#pragma once
// The daily time blocks: the daily-hours dialog (a working copy stored on save) and the
// onboarding wizard's block editing (stored at once).

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "ui/app/app_state.hpp"
#include "ui/app/drafts.hpp"

namespace velto::ui {

// Opens the dialog with a fresh working copy of the daily blocks as the window lists them (an
// open one is closed as its × closes it), keeping what it opened with, and resets the block form
// to an empty title, 16:00 and 18:00. A change of the person's that the store refused and that
// was set aside comes back in it (see show_hours_draft).
void open_daily_hours_modal(VeltoApp& app, AppContext& cx);

// The dialog's ×, Cancel or a press on its backdrop: it closes, and a refused change it holds
// is set aside with what the person did there since (dropped where that undid it all), to come
// back in the next dialog opened (drafts.hpp).
void close_daily_hours_modal(VeltoApp& app, AppContext& cx);

// Closes the dialog and shows its use case and what the person changed of the blocks at once:
// the blocks removed, added or changed since the dialog opened, judged against the list it opened
// with; every other block stays as the store holds it (a pull may have changed it meanwhile). They
// are stored together on the writer lane, and for a signed-in account the block changes are
// queued and a sync starts. When the store refuses, the shown blocks go back, nothing is queued,
// and the change is a draft of the person's (drafts.hpp): a dialog open over it takes it, or the
// dialog opens again with it, and it stays until a save stores it or the person lets it go.
void save_daily_hours_modal(VeltoApp& app, AppContext& cx);

// ---- A Daily Hours change as a draft (drafts.hpp) ----

// What `dialog` holds, as a draft of the plan in force: the change its Save would store.
Draft hours_draft_of(const VeltoApp& app, const DailyHoursDraft& dialog);
// Shows `draft` in the dialog, which says the change was not saved: the open dialog takes it
// beside what the person did there (a block it lists as it listed it takes the change; one the
// person changed there keeps what the person did), or, with none open, the dialog opens over
// the blocks as the window lists them, with the draft's choices, and takes it. Its Save then
// stores the change with what the person does there.
void show_hours_draft(VeltoApp& app, const HoursDraft& draft);
// Stores `draft` as the dialog's Save would, over the blocks as the window lists them now (a
// close stores it again so).
void store_hours_draft(VeltoApp& app, AppContext& cx, const HoursDraft& draft);
// Whether the store holds what `draft` would store: each block it adds, changes or removes, and
// its use case.
bool hours_draft_stored(const VeltoApp& app, const HoursDraft& draft);
// Takes out of `draft` the blocks, and the use case, that `later` (a later change of the
// person's) carries: the newest the person left stands.
void give_up_hours_to(HoursDraft& draft, const HoursDraft& later);

// Adds a block from the form to the dialog's working copy: the typed times (16:00 and 18:00
// when unreadable), the kind's default title when none is typed. Nothing is added when the
// start is not before the end or no weekday is chosen; the title is cleared only after an add.
void add_daily_hours_block(VeltoApp& app, AppContext& cx);

// Onboarding: adds a block with the typed title (none typed: nothing) from the typed start
// (16:00 when unreadable) to the typed end (18:00 when unreadable), the end kept at least 15
// minutes after the start and at most 24:00; a start of 24:00 adds nothing. Stores the list.
void add_daily_block(VeltoApp& app, AppContext& cx);
// Adds the block `line` holds (the title field's text) with the form's times and kind; a line
// submitted again by a close comes without its field (`from_fields` false).
void add_daily_block_line(VeltoApp& app, AppContext& cx, Draft line, bool from_fields);
// The start and end minute onboarding's block line `line` would be added with; none when its
// start leaves no room before the end of the day (its add adds nothing then).
std::optional<std::pair<int32_t, int32_t>> block_line_times(const VeltoApp& app, const Draft& line);

// Onboarding: removes every block with that id and stores the list.
void remove_daily_block(VeltoApp& app, AppContext& cx, std::string_view block_id);

// Onboarding: takes the use case and its preset schedule in the interface language.
void apply_use_case_preset(VeltoApp& app, AppContext& cx, UseCase use_case);

// Onboarding: the preset blocks nobody edited take their titles and weekdays in the interface
// language; the list is stored when a block changed. Blocks the user named or edited keep theirs.
void localize_preset_blocks(VeltoApp& app, AppContext& cx);

// The daily blocks as onboarding leaves them: while it is shown, the untouched preset blocks
// with the titles and weekdays of the language in force; elsewhere the blocks as they are.
std::vector<DailyTimeBlock> blocks_at_onboarding_end(const VeltoApp& app);

// Onboarding's end: the untouched preset blocks take the titles and weekdays of the language in
// force, then
// it marks onboarding completed, seeds the starter content once and keeps the blocks
// chosen in onboarding over those the seeding writes, then shows the main stage. When the store
// refuses it, the window goes back to onboarding's last step with the could-not-save notice.
void finish_onboarding(VeltoApp& app, AppContext& cx);

}  // namespace velto::ui
