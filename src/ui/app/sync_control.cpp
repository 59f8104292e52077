#include "ui/app/sync_control.hpp"

#include <algorithm>

#include "api/client/api_error.hpp"
#include "api/jobs/sync_job.hpp"
#include "storage/session_file.hpp"
#include "storage/snapshot.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/plan_saves.hpp"

namespace velto::ui {

std::optional<std::string> first_active_board(const std::vector<Board>& boards) {
  for (const auto& board : boards) {
    if (!board.is_archived) return board.id;
  }
  return std::nullopt;
}

namespace {

// Exchanges the plan's lists with a snapshot's, without copying a record; the plan's account
// is the snapshot's.
void swap_plan(VeltoApp& app, LocalSnapshot& snapshot) {
  using std::swap;
  for_each_plan_list([&](const auto& list, auto) { swap(app.*list.member, snapshot.*list.member); });
  swap(app.pending_outbox, snapshot.pending_outbox);
  swap(app.plan_link, snapshot.link);
  app.plan_account = snapshot.plan_account;
}

}  // namespace

void replace_plan(VeltoApp& app, LocalSnapshot&& snapshot) {
  swap_plan(app, snapshot);
  note_plan_change(app);
  take_stored_from(app.stored, app);
  show_pending_changes(app);
}

void take_saved_plan(VeltoApp& app, LocalSnapshot& snapshot) {
  swap_plan(app, snapshot);
  note_plan_change(app);
  // The lists are the store's own now: what is kept of the records pending saves show is too.
  take_stored_from(app.stored, app);
  show_pending_changes(app);
  keep_board_selection(app);
}

void keep_board_selection(VeltoApp& app) {
  const bool selection_shown =
      app.selected_board && std::any_of(app.boards.begin(), app.boards.end(), [&](const Board& b) {
        return b.id == *app.selected_board && !b.is_archived;
      });
  if (!selection_shown) {
    auto fallback = first_active_board(app.boards);
    if (fallback != app.selected_board) app.card_form_column.reset();
    app.selected_board = std::move(fallback);
  }
}

namespace {

// The session file in the data folder, written only while the run's generation is current.
SessionFileWriter session_file_writer(const VeltoApp& app) {
  return
      [dir = app.data_dir, protection = app.protection](
          const StoredCredentials& credentials, const std::function<bool()>& still_wanted) -> Result<bool> {
        if (!protection) return false;
        return save_credentials_if(dir, *protection, credentials, still_wanted);
      };
}

// Puts a session the run refreshed in place of the old one, in memory and in the session file.
void apply_refreshed_session(VeltoApp& app, StoredCredentials credentials, const SessionGuard& guard) {
  app.user = credentials.user;
  app.credentials = std::move(credentials);
  if (app.protection) {
    (void)save_credentials_if(app.data_dir, *app.protection, *app.credentials,
                              [&guard] { return guard.is_current(); });
  }
}

// The plan a run stored comes in from the writer lane, with the settings a pull may have
// written (the rest of the preferences are this window's), unless a preference was saved since,
// whose write follows that load.
void load_synced_plan(VeltoApp& app, AppContext& cx) {
  reload_plan(app, cx,
              [prefs_saves = app.prefs_saves](VeltoApp& a, AppContext&, const LocalSnapshot* loaded) {
                if (loaded == nullptr || a.prefs_saves != prefs_saves) return;
                a.prefs.calendar_system = loaded->prefs.calendar_system;
                a.prefs.daily_capacity_minutes = loaded->prefs.daily_capacity_minutes;
                a.prefs.week_start_day = loaded->prefs.week_start_day;
              });
}

void finish_sync(VeltoApp& app, AppContext& cx, const SessionGuard& guard, bool persian, SyncResult result) {
  app.sync_in_flight = false;
  if (guard.is_current()) {
    follow_today(app, cx.app().clock());
    auto& refreshed = result ? result->credentials : result.error().credentials;
    if (refreshed) apply_refreshed_session(app, std::move(*refreshed), guard);
    // What the run stored shows, also when it failed afterwards: the person works on the plan
    // the store holds.
    if (result || result.error().stored_changes) load_synced_plan(app, cx);
    if (result) {
      app.sync_status = SyncStatus::synced();
      app.last_sync_time = local_time_hhmm(cx.app().clock());
    } else {
      const ApiError& error = result.error().error;
      if (session_refused(error)) {
        note_session_ended(app, error, persian);
      } else if (!app.session_ended) {  // ended meanwhile by another call: nothing to retry
        app.sync_status =
            SyncStatus::failed(api_error_message(api_error_display_text(error, persian), persian));
      }
    }
    cx.notify();
  }
  if (app.full_sync_waiting) {
    app.full_sync_waiting = false;
    start_sync(app, cx, true);
  }
}

}  // namespace

bool session_refused(const ApiError& error) {
  const auto code = error.code();
  return code && (*code == "unauthorized" || *code == "refresh_token_invalid");
}

void note_session_ended(VeltoApp& app, const ApiError& error, bool persian) {
  app.session_ended = true;
  app.sync_status = SyncStatus::signed_out();
  // The sign-in form shows again: the message of the sign-in that opened this session is over.
  app.auth_message.reset();
  show_notice(app, api_error_message(*error.code(), persian), NoticeKind::SessionEnded);
}

void start_sync(VeltoApp& app, AppContext& cx, bool full) {
  follow_today(app, cx.app().clock());
  // Without a session the service takes, a run could only be refused.
  if (!app.credentials || app.session_ended) {
    app.sync_status = SyncStatus::signed_out();
    cx.notify();
    return;
  }
  if (app.user.id == kGuestUserId) {
    app.sync_status = SyncStatus::local_only();
    cx.notify();
    return;
  }
  if (app.sync_in_flight) {
    // One run at a time: a full sync waits for the running one; an incremental one is covered
    // by it or by the next.
    if (full) app.full_sync_waiting = true;
    return;
  }
  app.sync_status = SyncStatus::syncing();
  app.sync_in_flight = true;
  cx.notify();

  const SessionGuard guard(app.session_generation, app.session_generation->current());
  const bool persian = app.prefs.locale != Locale::En;
  // One whole run on a pool thread: push, pull, the schedule owed to the account, and for a
  // full sync the account's schedule.
  cx.spawn_background(sync_job(app.api, app.store, *app.credentials, full, guard, session_file_writer(app)),
                      [guard, persian](VeltoApp& later, SyncResult result, AppContext& later_cx) {
                        finish_sync(later, later_cx, guard, persian, std::move(result));
                      });
}

}  // namespace velto::ui
