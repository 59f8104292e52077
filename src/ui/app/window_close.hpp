#pragma once
// Closing the window while work it began still runs: the store jobs queued on the writer lane
// (saves, preference writes, a sign-in's store step, a backup), the calendar imports, and the
// typed text of refused changes still waiting for its form.
//
// A close first stores what the person typed and submitted but that is still kept (the drafts
// of refused changes, waiting or back in their forms, see drafts.hpp), as its form would. It
// goes at once when nothing runs then.
// Otherwise it waits, and the shell's banner says so (`VeltoApp::close`); meanwhile:
// - each store job and import answers as it ends; once none is left the window closes;
// - a refusal, or a failure the window must tell (a backup that could not be written, a
//   sign-in whose store step failed), ends the wait at once and keeps the window open with its
//   notice; where refused drafts are kept, the notice counts them and offers to close without
//   them (that press is the person's choice: another close tries to store them again);
// - an import still reading is told to stop, storing nothing; one in its commit is waited for;
// - anything the person gives the window (a press, a key, typed text) calls the close off with
//   a notice that says so, so the window never goes away under work begun after the close was
//   asked for; the waiting work goes on as before.
// A close asked for by the system (SIGTERM, SIGINT, SIGHUP) waits the same way, but nothing
// calls it off: the window takes no new work meanwhile, and refusals end in the program's end
// like a stored change, once every waiting job has answered; typed changes still kept then are
// written to a file in the data folder (see drafts_at_exit.hpp).

#include "ui/app/app_state.hpp"

namespace velto::ui {

// The window's ✕ or the desktop's close (see above).
void request_close(VeltoApp& app, AppContext& cx);

// The person chose to close without the refused drafts kept (the notice's offer): they are
// dropped, and the window closes as request_close does.
void close_without_drafts(VeltoApp& app, AppContext& cx);

// The system asked the program to end (see above). A close already waiting becomes one.
void request_close_by_signal(VeltoApp& app, AppContext& cx);

// Whether any store job or calendar import has not answered yet.
bool close_waits_for_work(const VeltoApp& app);

// A store job or an import answered (each counts itself off before): ends a close that waited
// for the last of them.
void close_work_answered(VeltoApp& app, AppContext& cx);

// A failure the window shows in its notice was met (a refused save, a failed backup or store
// step): a close the person asked for stops waiting and the window stays open; a close asked
// for by the system goes on.
void keep_window_open(VeltoApp& app, AppContext& cx);

// The person gave the window something (a press, a key, typed text) while a close waits: a
// close of the window is called off, with a notice that says so. Whether the input may go on:
// a close asked for by the system takes none.
bool input_while_closing(VeltoApp& app, AppContext& cx);

}  // namespace velto::ui
