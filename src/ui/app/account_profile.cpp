/*
 * Implements the account actions behind the forms and profile card. Each entry point checks its
 * precondition (a stored session, a non-blank input, no matching operation already running),
 * updates the visible state at once, hands network or store work to a task function and asks for a
 * redraw. Session changes go through begin_new_session, which bumps the generation shared with
 * tasks and resets the busy flags those tasks would otherwise leave set. Sign-out does this first,
 * then drops the session state and puts the local guest in its place.
 */
#include "ui/app/account_profile.hpp"

#include <string>
#include <utility>

#include "api/jobs/api_jobs.hpp"
#include "calendar/text_scan.hpp"
#include "storage/session_file.hpp"
#include "ui/app/account_texts.hpp"
#include "ui/app/assistant_conversation.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/profile_tasks.hpp"
#include "ui/app/sign_in.hpp"

namespace velto::ui {

void clear_session_work(VeltoApp& app) {
  app.name_saving = false;
  app.sessions_loading = false;
  app.assistant_busy = false;
}

void begin_new_session(VeltoApp& app) {
  app.session_generation->bump();
  clear_session_work(app);
}

void save_display_name(VeltoApp& app, AppContext& cx) {
  const bool persian = is_persian(app);
  const std::string typed = input_text(app.display_name_input);
  // Trimmed before the blank check, so a field holding only spaces counts as empty; the field
  // itself keeps what was typed.
  const std::string name(trim_white_space(typed));
  if (name.empty()) {
    show_profile_message(app, std::string(kEnterDisplayName.pick(persian)), MessageTone::Failure);
    cx.notify();
    return;
  }
  if (!is_signed_in(app)) {
    // The name shows at once; it is told saved only once the store took it. A refusal takes it
    // back and leaves it typed in the field.
    std::optional<std::string> before = app.prefs.guest_display_name;
    app.prefs.guest_display_name = name;
    app.profile_message.reset();
    save_preferences(app, cx, [name, before = std::move(before)](VeltoApp& a, AppContext&, bool stored) {
      const bool in_persian = is_persian(a);
      if (!stored) {
        // Restores only if the stored name is still this one, so a newer name saved in the
        // meantime is not overwritten by the older value.
        if (a.prefs.guest_display_name == name) a.prefs.guest_display_name = before;
        show_profile_message(a, std::string(kCouldNotSaveNotice.pick(in_persian)), MessageTone::Failure);
        return;
      }
      const std::string message = fill_text(kGuestNameSaved.pick(in_persian), isolated(name));
      show_profile_message(a, message, MessageTone::Plain);
      show_notice(a, message, NoticeKind::Profile);
    });
    cx.notify();
    return;
  }
  ++app.profile_call;
  app.name_saving = true;
  app.profile_message.reset();
  save_display_name_task(app, cx, name, persian);
  cx.notify();
}

void submit_email_auth(VeltoApp& app, AppContext& cx, bool register_account) {
  // A second submit while one runs returns before reading the inputs, so a repeated Enter sends
  // one request.
  if (app.auth_busy) return;
  const bool persian = is_persian(app);
  const std::string email(trim_white_space(input_text(app.email_input)));
  // The password is not trimmed, so its leading and trailing spaces count; the e-mail and sign-up
  // name are trimmed.
  const std::string password = input_text(app.password_input);
  const std::string display_name(trim_white_space(input_text(app.signup_name_input)));
  if (email.empty() || password.empty()) {
    show_auth_message(app, std::string(kEnterEmailAndPassword.pick(persian)), MessageTone::Failure);
    cx.notify();
    return;
  }
  app.auth_busy = true;
  app.auth_message.reset();
  // A new account takes this device's daily blocks as onboarding leaves them (a registration
  // ends it); a sign-in keeps the account's schedule.
  submit_email_auth_task(
      app, cx, register_account, email, password, display_name, app.prefs.theme_style, app.prefs.use_case,
      register_account ? blocks_at_onboarding_end(app) : std::vector<DailyTimeBlock>{}, persian);
  cx.notify();
}

void push_profile_settings(VeltoApp& app, AppContext& cx, std::optional<UseCase> use_case,
                           std::optional<ThemeStyle> theme_style,
                           std::optional<std::vector<DailyTimeBlock>> daily_blocks) {
  // Without stored credentials the change stays local and nothing is sent.
  if (!app.credentials) return;
  push_profile_settings_task(app, cx, use_case, theme_style, std::move(daily_blocks));
}

void push_daily_hours_settings(VeltoApp& app, AppContext& cx, UseCase use_case) {
  if (!app.credentials) return;
  push_owed_schedule_task(app, cx, use_case);
}

void load_active_sessions(VeltoApp& app, AppContext& cx) {
  if (!app.credentials) return;
  ++app.sessions_call;
  app.sessions_loading = true;
  load_active_sessions_task(app, cx);
  cx.notify();
}

void revoke_active_session(VeltoApp& app, AppContext& cx, std::string_view session_id) {
  if (!app.credentials) return;
  revoke_active_session_task(app, cx, std::string(session_id));
  cx.notify();
}

void fetch_avatar(VeltoApp& app, AppContext& cx, std::string_view address) {
  // The trimmed view points into the caller's text, so it is copied into a std::string before the
  // task takes it.
  const std::string_view trimmed = trim_white_space(address);
  if (trimmed.empty()) return;
  fetch_avatar_task(app, cx, std::string(trimmed));
}

void choose_profile_photo(VeltoApp& app, AppContext& cx) {
  // The picker stays closed while a name save runs or when no prompt service was supplied.
  if (app.name_saving || !app.prompts) return;
  const bool persian = is_persian(app);
  // The guard records the generation current when the picker opens. The callback runs only after
  // the person answers, possibly after a sign-out. So it captures a weak handle and its own copies
  // of the session and client rather than `app`.
  const SessionGuard guard(app.session_generation, app.session_generation->current());
  app.prompts->open_file(std::string(kChooseProfilePhotoTitle.pick(persian)),
                         [self = cx.weak_entity(), session = app.credentials, client = app.api, persian,
                          guard](PromptAnswer answer) mutable {
                           choose_profile_photo_task(self, std::move(answer), std::move(session),
                                                     std::move(client), persian, guard);
                         });
}

void load_user_profile(VeltoApp& app, AppContext& cx) {
  if (!app.credentials) return;
  load_user_profile_task(app, cx);
}

void sign_out(VeltoApp& app, AppContext& cx) {
  // The plan and its queued changes stay the account's: a later sign-in into it keeps them and
  // sends the changes. A store that never noted the plan's account learns it here.
  // A failure of that step is told: the plan stays the account's in this run, but the store
  // does not know it.
  if (is_signed_in(app) && app.plan_account != app.user.id) {
    // The in-memory note changes at once, before the store job runs. The completion callback only
    // reports a failure and does not undo it.
    app.plan_account = app.user.id;
    queue_store_job<Status>(
        app, cx,
        [account = app.user.id](StoreLane::Turn& turn, const LocalStore& store) {
          return store.transaction_waiting(turn.busy_wait(),
                                           [&] { return meta_set(store, kMetaPlanAccount, account); });
        },
        [](VeltoApp& a, AppContext& acx, Status noted) {
          if (noted) return;
          show_notice(a, fill_text(kSignedOutAccountNotNoted.pick(is_persian(a)), noted.error().full_text()),
                      NoticeKind::Failure);
          keep_window_open(a, acx);
          acx.notify();
        });
  }
  begin_new_session(app);
  // std::exchange empties the credentials and hands the old value to the logout job only when one
  // existed. The job is detached, so sign-out does not wait on the network.
  if (auto session = std::exchange(app.credentials, std::nullopt)) {
    cx.app().spawn_detached(logout_job(app.api, session->refresh_token));
  }
  (void)delete_credentials(app.data_dir);
  delete_cached_photo(app);
  app.user = local_guest_user();
  app.session_ended = false;
  app.avatar_image.reset();
  app.sync_status = SyncStatus::signed_out();
  app.active_sessions.clear();
  app.max_sessions = 2;
  app.profile_message.reset();
  app.auth_message.reset();
  // News of the account that is gone goes with it, and so does the backup its sign-in wrote.
  if (app.notice_kind == NoticeKind::SessionEnded || app.notice_kind == NoticeKind::Profile ||
      app.notice_kind == NoticeKind::SignInBackup) {
    app.notice.reset();
  }
  // Refills the name field with the stored guest name, or empties it when none is stored, so the
  // account's name no longer shows.
  const std::string guest_name = app.prefs.guest_display_name.value_or("");
  app.display_name_input.update(
      [&](TextInput& input, TextInputContext& icx) { text_input_set_text(input, icx, guest_name); });
  refresh_assistant_status(app, cx);
  cx.notify();
}

}  // namespace velto::ui
