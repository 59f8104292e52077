#pragma once
// The controller's side of cloud sync and of reloading the plan from the store.

#include <optional>
#include <string>
#include <vector>

#include "api/sync/sync_run.hpp"
#include "records/goal_board.hpp"
#include "storage/snapshot.hpp"
#include "ui/app/app_state.hpp"

namespace velto::ui {

// The id of the first board that is not archived, in list order; none when there is none.
std::optional<std::string> first_active_board(const std::vector<Board>& boards);

// Takes the snapshot's nine record lists, pending-outbox count and plan account into the state
// (the preferences, device id and cursor of the snapshot are not taken); the saves still
// pending for the store are shown in them again.
void replace_plan(VeltoApp& app, LocalSnapshot&& snapshot);
// The same for a plan loaded on the writer lane (the snapshot gets the lists it replaces); a
// selected board that is gone gives way to the first active one.
void take_saved_plan(VeltoApp& app, LocalSnapshot& snapshot);

// A selected board that is missing, gone or archived gives way to the first active one, and
// the card form of the old board closes.
void keep_board_selection(VeltoApp& app);

// Whether a failed call says that the service no longer takes this device's session (signed
// out from another device, or expired): "unauthorized" or "refresh_token_invalid".
bool session_refused(const ApiError& error);

// The service ended this device's session (`error` is its refusal): the device stops acting
// signed in (no sync runs, the sign-in forms show), the status is signed out and the banner
// says that the session expired. The plan, the queued changes and the credentials stay, so
// that changes made from now on are still queued for the account.
void note_session_ended(VeltoApp& app, const ApiError& error, bool persian);

// Starts a sync run unless none may start: without a session, or with one the service ended,
// the status becomes signed out,
// for the local guest local only (each with a redraw). While a run is in flight an incremental
// start does nothing at all, and a full one waits and runs when that run ends. Otherwise the
// status becomes syncing and one run goes to the background under the current session
// generation. Its completion, when the generation is still current, applies a refreshed session
// (also after a failure) to the state and the session file, then loads the plan on the writer
// lane, taking the pulled calendar, capacity and week-start settings into the preferences with
// it (after a failure too, where the run stored what the service answered before it failed), and
// on success marks the time; on failure it shows the error's text, unless the service refused
// the session, which ends it (note_session_ended). A completion from an older generation only
// ends the in-flight state.
void start_sync(VeltoApp& app, AppContext& cx, bool full);

}  // namespace velto::ui
