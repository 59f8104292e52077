#pragma once
// The tasks that finish the calendar export and import once the file prompt answers, and the
// splash ticker. Each holds only a weak handle of the state and does nothing once it is gone
// (an export still writes its file).

#include <optional>
#include <string>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// Writes `text` to the chosen path and shows the path, or "ICS export error: …" with the
// system's text. A cancelled prompt or one that could not be shown is silent.
void export_calendar_ics_task(const WeakEntity<VeltoApp>& self, const std::string& text, PromptAnswer answer,
                              bool persian);

// Reads the chosen file (UTF-8 text holding a calendar) and stores its events as new planner
// items of `owner`, all in one transaction, queued for sync when signed in once the file was
// read; then loads the plan afresh on the writer lane (after the saves made meanwhile), shows
// the count with it and, when something was queued, starts an incremental sync. A failed read
// or save stores nothing and shows "ICS import error: …". A cancelled prompt is silent.
// Reading, parsing, saving and loading the plan afresh run on the background executor; the UI
// thread stays free meanwhile and only takes the loaded lists in. An import
// whose state is gone, or whose session changed, before it finished stores nothing. A close of
// the window waits for the import (window_close.hpp): one still reading is stopped, storing
// nothing; one whose commit began ends it and is loaded.
void import_ics_task(const WeakEntity<VeltoApp>& self, const std::optional<std::string>& owner,
                     PromptAnswer answer, bool persian);

// The splash's clock: every 33 ms (each tick waiting a full interval) the milliseconds since
// the start by the App's monotonic clock go to `splash_elapsed_ms`; from 1200 ms on the stage
// moves to main (onboarding completed) or onboarding. With `hold` the stage stays and the
// elapsed time stops at 600. Ends as soon as the stage is no longer the splash.
void splash_ticker_task(VeltoApp& app, AppContext& cx, bool hold);

}  // namespace velto::ui
